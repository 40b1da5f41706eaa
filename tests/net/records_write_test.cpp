// Writing records as JSON text: field order, null for missing values, numbers, date-times and escaping,
// and the exact request texts the server receives.

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace pavonex::net;

// Checks the wire text of the records by building them in memory, passing them to writeRecord and
// comparing the complete output with a literal, so a changed key, order or space fails a test.
// Requests come from makeRequest, which writes a payload record to JSON first and stores that text
// as a string in Data; the quotes of the payload are therefore escaped in the envelope. The number
// and text tests also pass the output to readRecord, which ties the writer to the reader. The
// tests share no state and can run in any order.
TEST(RecordsWrite, RequestEnvelopes)
{
    struct Case
    {
        const char *name;
        ClientRequest request;
        const char *json;
    };
    // With a payload, Data is a JSON string and not a nested object: IntegerMessageData(42)
    // becomes {"Value":42}, and its quotes turn into \" inside the envelope. Without a payload
    // Data is null, not an empty string. The operation goes out by name, while the enum values
    // inside a payload, such as GameType and TimeType, go out as numbers.
    const Case cases[] = {
        {"no payload", makeRequest(OperationCode::SURRENDER),
         R"({"OperationCode":"SURRENDER","Data":null,"Code":"","Version":9})"},
        {"text payload", makeRequest(OperationCode::SEARCH_USER, StringMessageData("abc")),
         R"({"OperationCode":"SEARCH_USER","Data":"{\"Text\":\"abc\"}","Code":"","Version":9})"},
        {"number payload", makeRequest(OperationCode::WATCH_MATCH, IntegerMessageData(42)),
         R"({"OperationCode":"WATCH_MATCH","Data":"{\"Value\":42}","Code":"","Version":9})"},
        {"stake choice",
         makeRequest(OperationCode::FIND_GAME, FindGameRequestData(GameTypes::CO_TUONG, TimeType::CAO_THU)),
         R"({"OperationCode":"FIND_GAME","Data":"{\"GameType\":1,\"TimeType\":2}","Code":"","Version":9})"},
        {"daily counter", makeRequest(OperationCode::DAILY_COUNTER, StringMessageData("BANNER_NEWS")),
         R"({"OperationCode":"DAILY_COUNTER","Data":"{\"Text\":\"BANNER_NEWS\"}","Code":"","Version":9})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeRecord(c.request), c.json);
    }
}

TEST(RecordsWrite, PayloadsInDeclaredOrder)
{
    struct Case
    {
        const char *name;
        // Holds finished text, because the rows use different record types and one table could not
        // hold the records themselves. Each row calls writeRecord while the table is being built.
        std::string written;
        const char *json;
    };
    // Token and Wheel are left unset on purpose: the expected text shows them as null and 0, so
    // unset fields are written and not left out.
    DomainUser user;
    user.Id = 12;
    user.DisplayName = "Kỳ Thủ";
    // Larger than 32 bits can hold, so a narrower Gold field would change the digits.
    user.Gold = 5'000'000'000;
    user.Gem = 3;
    user.AvatarId = 4;
    user.BoardThemeId = 9;
    user.Status = PlayerStatus::Offline;
    user.Elo = 1500;
    user.NewUser = true;

    DomainMatch match;
    match.Id = 77;
    match.Player1Name = "A";
    // The fraction must come out as .25 again, neither padded with zeros nor cut to whole seconds.
    match.CreateDate = *DateTime::parse("2024-05-01T12:30:45.25Z");
    match.MoveRecord = std::vector<std::string>{"m1", "m2"};
    match.TotalRedTime = 600000;
    match.TotalBlackTime = 599876.5;
    match.GameType = 0;
    match.TimeType = 4;

    // The record's own X and Y share their names with those of the listed positions, so the
    // expected text also shows that the two levels stay apart.
    ValidMoves moves;
    moves.ListMoves = std::vector<BoardPosition>{{1, 2}, {3, 4}};
    moves.X = 5;
    moves.Y = 6;

    // The rows cover the different kinds of absence: an unset array or record is null, whereas an
    // array that is set but empty is []. Keys keep each record's own spelling, as in isMaintenance
    // and error_code. The ChessCoordinate row uses both ends of a signed byte, which must appear
    // as digits and not as characters.
    const Case cases[] = {
        {"user", writeRecord(user),
         R"({"Id":12,"DisplayName":"Kỳ Thủ","Gold":5000000000,"Gem":3,"Wheel":0,"AvatarId":4,"BoardThemeId":9,)"
         R"("Token":null,"Status":-1,"Elo":1500,"NewUser":true})"},
        {"config defaults", writeRecord(ClientConfig{}),
         R"({"WheelMode":0,"WheelPrice":200,"CTMode00":true,"CTMode01":true,"CTMode02":true,"CTMode03":true,)"
         R"("CTMode04":true,"CUMode00":true,"CUMode01":true,"CUMode02":true,"CUMode03":true,"CUMode04":true,)"
         R"("isMaintenance":false,"MaintenanceMessage":"","ShowMiniGame":true,"ItemPrices":null,"IapOn":true,)"
         R"("ExchangePrices":null,"WheelGemPrice":0,"WheelFreeLeft":-1,"ReliefGold":0,"ReliefBelow":0,)"
         R"("ReliefLeft":0,"IsGuest":true,"GemToGoldRate":0,"XPoints":-1,"Levels":false,"Missions":false,"Rematch":false})"},
        {"match", writeRecord(match),
         R"({"Id":77,"Player1Id":0,"Player2Id":0,"Player1Name":"A","Player2Name":null,"Player1Avatar":0,)"
         R"("Player2Avatar":0,"Player1Board":0,"Player2Board":0,"CreateDate":"2024-05-01T12:30:45.25Z",)"
         R"("RedPlayerId":0,"TurnIndex":0,"MoveRecord":["m1","m2"],"TotalRedTime":600000,)"
         R"("TotalBlackTime":599876.5,"TurnTimeRemaining":0,"GameType":0,"TimeType":4,"GoldCost":0})"},
        {"nested array", writeRecord(moves), R"({"ListMoves":[{"X":1,"Y":2},{"X":3,"Y":4}],"X":5,"Y":6})"},
        {"empty array", writeRecord(GetImportantGamesData{std::vector<SimpleDomainMatch>{}}),
         R"({"Games":[]})"},
        {"no nested record", writeRecord(MatchmakingDoneData{}), R"({"MatchInfo":null})"},
        {"move", writeRecord(ChessMoveRequestData(1, 9, 2, 7)), R"({"FromX":1,"FromY":9,"ToX":2,"ToY":7})"},
        {"friend answer", writeRecord(AcceptFriendData(31, false)), R"({"FriendId":31,"Accept":false})"},
        {"lower-case keys", writeRecord(XRegisterData{"success", 0, std::nullopt, "h"}),
         R"({"status":"success","error_code":0,"message":null,"user_hash":"h"})"},
        {"signed bytes as numbers", writeRecord(ChessCoordinate(-128, 127)), R"({"X":-128,"Y":127})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.json);
    }
}

TEST(RecordsWrite, Numbers)
{
    struct Case
    {
        double value;
        const char *json;
    };
    // Whole numbers up to 9007199254740991, which is 2^53 - 1, are written digit by digit. The
    // literal ending in 993 has no double of its own and rounds to ...992, just past that limit,
    // so it is expected in exponent form. At the small end 1e-7 is still written out, but 1.5e-8
    // gets an exponent. NaN and infinities become null because JSON has no numbers for them.
    const Case cases[] = {
        {0.0, "0"},
        {600000.0, "600000"},
        {0.1, "0.1"},
        {-1234.5, "-1234.5"},
        {599999.999, "599999.999"},
        {9007199254740991.0, "9007199254740991"},
        {-9007199254740991.0, "-9007199254740991"},
        {9007199254740993.0, "9.007199254740992e+15"},
        {4503599627370495.5, "4503599627370495.5"},
        {9223372036854775807.0, "9.223372036854776e+18"},
        {33333327823222294482.2, "3.3333327823222292e+19"},
        {1e20, "1e+20"},
        {1e21, "1e+21"},
        {1e-7, "0.0000001"},
        {1.5e-8, "1.5e-08"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const std::string written = writeRecord(NotifyUpdateClockInfo{c.value, 0, 0});
        // Clock fields other than RedClock are zero, so the text around the tested number stays
        // fixed.
        EXPECT_EQ(written, std::string(R"({"RedClock":)") + c.json + R"(,"BlackClock":0,"TurnTime":0})");
        // What we write we can read: the same double comes back (NaN and infinities as the default 0).
        const std::optional<NotifyUpdateClockInfo> back = readRecord<NotifyUpdateClockInfo>(written);
        // Stops here if reading failed, since the next line dereferences the result.
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(back->RedClock, std::isfinite(c.value) ? c.value : 0.0);
    }
    // 64-bit integers must not pass through a double: the maximum keeps its 19 digits here, while
    // the same literal as a double came out above as 9.223372036854776e+18.
    EXPECT_EQ(writeRecord(UpdateMoneyData{std::numeric_limits<std::int64_t>::max(),
                                          std::numeric_limits<std::int64_t>::min()}),
              R"({"Value":9223372036854775807,"IncValue":-9223372036854775808})");
    // 255 would come out as -1 if the field were treated as a signed byte.
    EXPECT_EQ(writeRecord(FindGameRequestData(255, 0)), R"({"GameType":255,"TimeType":0})");
}

TEST(RecordsWrite, TextEscaping)
{
    struct Case
    {
        const char *name;
        std::string text;
        std::string json;
    };
    // Valid UTF-8 passes through raw, and each byte that is not part of a valid sequence becomes
    // one U+FFFD, written EF BF BD: the two bytes E1 BB give two of them, the surrogate half ED A0
    // 80 gives three. The control character row passes a length, because the constructor would
    // otherwise stop at the leading NUL. Some literals are split before the letter b, which the
    // compiler would otherwise read as a further hex digit.
    const Case cases[] = {
        {"plain", "abc", R"("abc")"},
        {"empty", "", R"("")"},
        {"vietnamese raw", "CỜ TƯỚNG", "\"CỜ TƯỚNG\""},
        {"emoji raw", "😀♟", "\"😀♟\""},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other control characters", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"delete and slash stay", "\x7f/", "\"\x7f/\""},
        {"lone invalid byte",
         "a\xff"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"truncated sequence", "\xE1\xBB", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate half", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"invalid mixed with escapes and valid text", "\xff\n\"Ờ", "\"\xEF\xBF\xBD\\n\\\"Ờ\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = writeRecord(StringMessageData(c.text));
        // The json column already contains the surrounding quotes, so only the key and braces are
        // added.
        EXPECT_EQ(written, R"({"Text":)" + c.json + "}");
        // Whatever went in, what comes out is valid JSON.
        EXPECT_TRUE(readRecord<StringMessageData>(written)) << written;
    }
}

TEST(RecordsWrite, EscapedTextsReadBackUnchanged)
{
    std::string every;
    // Starts at 0, so the text contains a NUL and the round trip fails if any step treats it as a
    // C string.
    for (int c = 0; c < 0x80; ++c)
        every += static_cast<char>(c);
    // EF BF BF is U+FFFF, an unusual but correctly encoded character, so it must not be replaced
    // like the invalid bytes above.
    every += "CỜ TƯỚNG CỜ ÚP 😀 \u2028\u2029 \xEF\xBF\xBF";
    const std::optional<StringMessageData> back =
        readRecord<StringMessageData>(writeRecord(StringMessageData(every)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Text, every);

    // A payload inside an envelope is escaped twice and comes back whole.
    const ClientRequest request = makeRequest(OperationCode::CHANGE_NAME, StringMessageData(every));
    // A newline is written as \n in the payload and as \\n in the envelope. Reading the envelope
    // undoes the outer layer, and reading Data undoes the inner one.
    const std::optional<ClientRequest> envelope = readRecord<ClientRequest>(writeRecord(request));
    ASSERT_TRUE(envelope && envelope->Data);
    const std::optional<StringMessageData> payload = readRecord<StringMessageData>(*envelope->Data);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->Text, every);
}
