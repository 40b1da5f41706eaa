// Reading records from JSON text: key matching, defaults, null, types and ranges, nested records and
// arrays, and the texts the server really sends.

#include "net/records/RecordJson.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pavonex::net;

namespace {

// The success-path helper. Its failure is recorded with EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value. On a failed read the caller receives a
// default-constructed R and carries on, so one bad text gives the reader's message plus the
// mismatches that follow from it, and an empty optional is never dereferenced.
template <class R>
R readOk(std::string_view json)
{
    // Streamed into the check below, so a failing test prints the text together with the reader's
    // own explanation.
    std::string error;
    const std::optional<R> record = readRecord<R>(json, &error);
    EXPECT_TRUE(record.has_value()) << json << "\n" << error;
    return record.value_or(R{});
}

// The mirror image of readOk: the read must yield no record and must also say why. The message is
// returned so that a caller can compare it in full or only by its beginning.
template <class R>
std::string readError(std::string_view json)
{
    std::string error;
    const std::optional<R> record = readRecord<R>(json, &error);
    EXPECT_FALSE(record.has_value()) << json;
    EXPECT_FALSE(error.empty()) << json;
    return error;
}

} // namespace

// Each key competes for a field by letter case, then by position. In
// {"DATA":"first","data":"second"} neither key is the exact "Data", so they rank equally and the
// later "second" is kept. A field without a key stays std::nullopt.
TEST(RecordsRead, EnvelopeKeysMatchWithoutRegardToCaseAndExactKeyWins)
{
    struct Case
    {
        const char *json;
        ServerMessage expected;
    };
    // In the first row Data is itself JSON text inside a string. Reading the envelope removes one
    // layer of escaping, so {\"Text\":\"x\"} becomes {"Text":"x"} and stays a string; parsing that
    // payload is a separate step.
    const Case cases[] = {
        {R"({"OperationCode":"NOTIFY_CHESS_MOVE","Data":"{\"Text\":\"x\"}","ErrorCode":null})",
         {"NOTIFY_CHESS_MOVE", R"({"Text":"x"})", std::nullopt}},
        {R"({"operationCode":"RENT_ITEM","data":"{}","errorCode":"SUCCESS"})",
         {"RENT_ITEM", "{}", "SUCCESS"}},
        {R"({"OPERATIONCODE":"A","dAtA":"b","errorcode":"c"})", {"A", "b", "c"}},
        // The exact key wins over a case-insensitive one, whichever comes first.
        {R"({"data":"lower","Data":"exact"})", {std::nullopt, "exact", std::nullopt}},
        {R"({"Data":"exact","data":"lower"})", {std::nullopt, "exact", std::nullopt}},
        // Among keys that match equally, the last one counts.
        {R"({"DATA":"first","data":"second"})", {std::nullopt, "second", std::nullopt}},
        {R"({"Data":"first","Data":"second"})", {std::nullopt, "second", std::nullopt}},
        // A wrong-typed key that is overruled by the exact one does not fail the record.
        {R"({"data":5,"Data":"exact"})", {std::nullopt, "exact", std::nullopt}},
    };
    for (const Case &c : cases) {
        // Attaches the JSON text to failures raised inside the loop, those from readOk included,
        // so the failing row can be identified.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readOk<ServerMessage>(c.json), c.expected);
    }
}

// Follows a message through both stages: readServerMessage reads the outer envelope, then
// readPayload parses the string held in its Data as a record of its own.
TEST(RecordsRead, ServerMessageFromHubArgumentAndItsPayload)
{
    const std::string argument =
        R"({"OperationCode":"NOTIFY_UPDATE_GOLD","Data":"{\"Value\":1500,\"IncValue\":-200}","ErrorCode":null})";
    const std::optional<ServerMessage> message = readServerMessage(argument);
    // ASSERT ends the test here, which keeps the dereferences below from touching an empty
    // optional.
    ASSERT_TRUE(message);
    EXPECT_EQ(message->OperationCode, "NOTIFY_UPDATE_GOLD");
    const std::optional<UpdateMoneyData> money = readPayload<UpdateMoneyData>(*message);
    ASSERT_TRUE(money);
    EXPECT_EQ(money->Value, 1500);
    EXPECT_EQ(money->IncValue, -200);

    // One string serves both failing calls. The second is compared for equality, so it passes only
    // if the new message replaces the "no Data" text and is not appended to it.
    std::string error;
    EXPECT_FALSE(readPayload<UpdateMoneyData>(ServerMessage{"NOTIFY_UPDATE_GOLD", std::nullopt, std::nullopt},
                                              &error));
    EXPECT_NE(error.find("no Data"), std::string::npos) << error;
    // The path in the message starts at UpdateMoneyData, not at the envelope, because the payload
    // is read as a root record.
    EXPECT_FALSE(
        readPayload<UpdateMoneyData>(ServerMessage{"X", R"({"Value":"lots"})", std::nullopt}, &error));
    EXPECT_EQ(error, "UpdateMoneyData.Value: expected an integer, got a string");
}

// A record starts out with its defaults and only the keys found in the text change it.
TEST(RecordsRead, AbsentKeysKeepDefaultsAndUnknownKeysAreSkipped)
{
    // The three known keys carry values unlike the defaults, so an ignored key would show. The
    // unknown key holds arrays and objects inside each other, and the whole nested value has to be
    // passed over.
    const ClientConfig config = readOk<ClientConfig>(
        R"({"WheelMode":3,"CUMode02":false,"isMaintenance":true,"Unknown":{"deep":[1,[2,{"x":null}]]}})");
    EXPECT_EQ(config.WheelMode, 3);
    // The default is 200 rather than 0, which tells a kept default apart from a field that was
    // merely zeroed.
    EXPECT_EQ(config.WheelPrice, 200);
    EXPECT_TRUE(config.CTMode00 && config.CTMode01 && config.CTMode02 && config.CTMode03 && config.CTMode04);
    EXPECT_FALSE(config.CUMode02);
    EXPECT_TRUE(config.CUMode00 && config.CUMode04);
    EXPECT_TRUE(config.isMaintenance);
    EXPECT_EQ(config.MaintenanceMessage, "");
    EXPECT_TRUE(config.ShowMiniGame);
    EXPECT_TRUE(config.IapOn);
    EXPECT_FALSE(config.ItemPrices);
    EXPECT_FALSE(config.ExchangePrices);

    // Extra and VipLevel stand between known keys, so the fields after them show that reading goes
    // on correctly past a skipped value.
    const DomainUser user =
        readOk<DomainUser>(R"({"Id":7,"Extra":"ignored","DisplayName":"An","VipLevel":3,"Elo":1200})");
    DomainUser expected;
    expected.Id = 7;
    expected.DisplayName = "An";
    expected.Elo = 1200;
    // Comparing whole records also catches a value that landed in a field which should have been
    // left alone.
    EXPECT_EQ(user, expected);

    EXPECT_EQ(readOk<DomainUser>("{}"), DomainUser{});
    EXPECT_EQ(readOk<DomainUser>(" \n{ }\t"), DomainUser{});
}

// What null does depends on the field: an optional becomes empty, while a plain field keeps its
// default, as WheelPrice keeps 200 and IapOn keeps true.
TEST(RecordsRead, NullGivesNoValue)
{
    const ClientConfig config = readOk<ClientConfig>(
        R"({"MaintenanceMessage":null,"WheelPrice":null,"IapOn":null,"ItemPrices":null})");
    // The default here is an empty string, not an empty optional. Null therefore differs from an
    // absent key, which leaves "" in place as the previous test checks.
    EXPECT_FALSE(config.MaintenanceMessage);
    EXPECT_EQ(config.WheelPrice, 200);
    EXPECT_TRUE(config.IapOn);
    EXPECT_FALSE(config.ItemPrices);

    const ReturnTokenData login =
        readOk<ReturnTokenData>(R"({"User":null,"Token":null,"CurrentMatch":null})");
    EXPECT_FALSE(login.User);
    EXPECT_FALSE(login.Token);
    EXPECT_FALSE(login.CurrentMatch);

    // ExpiredTime is no optional, so null leaves a default DateTime instead of being rejected as a
    // malformed date.
    const RentItemData rent = readOk<RentItemData>(R"({"ItemId":4,"ExpiredTime":null})");
    EXPECT_EQ(rent.ItemId, 4);
    EXPECT_EQ(rent.ExpiredTime, DateTime{});

    // A null element keeps its place, so positions (the shop's item index) stay right.
    const ClientConfig prices =
        readOk<ClientConfig>(R"({"ItemPrices":[{"ItemId":1,"Price":10},null,{"ItemId":1,"Price":30}]})");
    ASSERT_TRUE(prices.ItemPrices);
    ASSERT_EQ(prices.ItemPrices->size(), 3u);
    EXPECT_EQ((*prices.ItemPrices)[1], ItemPrice{});
    EXPECT_EQ((*prices.ItemPrices)[2].Price, 30);

    // The elements are plain strings with no state for a missing value, so null turns into "" and
    // "b" keeps index 2.
    const DomainMatch match = readOk<DomainMatch>(R"({"MoveRecord":["a",null,"b"]})");
    EXPECT_EQ(match.MoveRecord, (std::vector<std::string>{"a", "", "b"}));
}

// One bad value anywhere means no record at all, even when valid fields came before it, as Id does
// in the first row.
TEST(RecordsRead, WrongTypeFailsTheWholeRecordAndNamesThePath)
{
    struct Case
    {
        // Holds an instantiation of readError, so rows for different record types can share a
        // single table.
        std::string (*read)(std::string_view);
        const char *json;
        const char *error;
    };
    const auto user = &readError<DomainUser>;
    const auto login = &readError<ReturnTokenData>;
    // The path uses the declared field name, so the key "gold" is reported as DomainUser.Gold, and
    // array indices count from zero. An integer field judges the written form and not only the
    // value: 1e3 equals 1000 but is still refused.
    const Case cases[] = {
        {user, R"({"Id":1,"Gold":"5"})", "DomainUser.Gold: expected an integer, got a string"},
        {user, R"({"Gold":1.5})",
         "DomainUser.Gold: expected an integer, got a number with a fraction or exponent"},
        {user, R"({"Gold":1e3})",
         "DomainUser.Gold: expected an integer, got a number with a fraction or exponent"},
        {user, R"({"Gold":true})", "DomainUser.Gold: expected an integer, got a boolean"},
        {user, R"({"DisplayName":42})", "DomainUser.DisplayName: expected a string, got an integer"},
        {user, R"({"DisplayName":["x"]})", "DomainUser.DisplayName: expected a string, got an array"},
        {user, R"({"NewUser":1})", "DomainUser.NewUser: expected true or false, got an integer"},
        {user, R"({"NewUser":"true"})", "DomainUser.NewUser: expected true or false, got a string"},
        {user, R"({"Status":"Playing"})", "DomainUser.Status: expected an integer, got a string"},
        {user, R"({"gold":{}})", "DomainUser.Gold: expected an integer, got an object"},
        {user, "[]", "DomainUser: expected an object, got an array"},
        {user, R"("text")", "DomainUser: expected an object, got a string"},
        {user, "null", "DomainUser: expected an object, got null"},
        // Deep inside nested records and arrays.
        {login, R"({"User":{"Id":1},"Items":[{"ItemId":1},{"ItemId":"2"}]})",
         "ReturnTokenData.Items[1].ItemId: expected an integer, got a string"},
        {login, R"({"Config":{"ItemPrices":[{"Price":null},{"Price":-1.5}]}})",
         "ReturnTokenData.Config.ItemPrices[1].Price: expected an integer, got a number with a fraction or "
         "exponent"},
        {login, R"({"CurrentMatch":{"MoveRecord":["a",7]}})",
         "ReturnTokenData.CurrentMatch.MoveRecord[1]: expected a string, got an integer"},
        {login, R"({"User":"someone"})", "ReturnTokenData.User: expected an object, got a string"},
        {login, R"({"News":{"Banner":"x"}})", "ReturnTokenData.News: expected an array, got an object"},
        {login, R"({"Stats":[1]})", "ReturnTokenData.Stats: expected an object, got an array"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.read(c.json), c.error);
    }
}

// Limits are paired with the first value beyond them, such as 255 with 256 and 0 with -1 for a
// byte. The last Id, 18446744073709551615, fits an unsigned 64-bit integer but not a signed one,
// and must be refused rather than wrap round to -1.
TEST(RecordsRead, IntegerRangesOfEachWidth)
{
    struct Case
    {
        const char *json;
        bool ok;
    };
    // DomainMatch holds int64 (Id), int32 (Player1Avatar) and byte (GameType) fields.
    const Case matchCases[] = {
        {R"({"GameType":0})", true},
        {R"({"GameType":255})", true},
        {R"({"GameType":256})", false},
        {R"({"GameType":-1})", false},
        {R"({"Player1Avatar":2147483647})", true},
        {R"({"Player1Avatar":-2147483648})", true},
        {R"({"Player1Avatar":2147483648})", false},
        {R"({"Player1Avatar":-2147483649})", false},
        {R"({"Id":9223372036854775807})", true},
        {R"({"Id":-9223372036854775808})", true},
        {R"({"Id":9223372036854775808})", false},
        {R"({"Id":18446744073709551615})", false},
    };
    // Calls readRecord directly because the table mixes accepted and refused texts, while readOk
    // and readError each insist on one outcome.
    for (const Case &c : matchCases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readRecord<DomainMatch>(c.json).has_value(), c.ok);
    }
    // X and Y are signed 8-bit fields, so the accepted range is -128 to 127.
    const Case coordinateCases[] = {
        {R"({"X":127,"Y":-128})", true},
        {R"({"X":128})", false},
        {R"({"Y":-129})", false},
    };
    for (const Case &c : coordinateCases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readRecord<ChessCoordinate>(c.json).has_value(), c.ok);
    }

    // The tables above only ask whether a record came back. These checks look at the stored
    // values, so a limit that was accepted but altered on the way would be noticed.
    EXPECT_EQ(readOk<DomainMatch>(R"({"Id":-9223372036854775808})").Id,
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(readOk<DomainMatch>(R"({"GameType":255})").GameType, 255);
    EXPECT_EQ(readOk<ChessCoordinate>(R"({"X":-128})").X, -128);
    // A number of the right type but too large gets its own message, which quotes the offending
    // value.
    EXPECT_EQ(readError<DomainMatch>(R"({"TimeType":300})"),
              "DomainMatch.TimeType: integer 300 out of range");
}

// Unlike integer fields, double fields accept a fraction or an exponent: 1.5e4 is read as 15000.
TEST(RecordsRead, DoubleFieldsTakeIntegersFractionsAndExponents)
{
    const NotifyUpdateClockInfo clock =
        readOk<NotifyUpdateClockInfo>(R"({"RedClock":600000,"BlackClock":599876.25,"TurnTime":1.5e4})");
    // Exact comparison is sound here, because the text and the literal beside it should both give
    // the same nearest double.
    EXPECT_EQ(clock.RedClock, 600000.0);
    EXPECT_EQ(clock.BlackClock, 599876.25);
    EXPECT_EQ(clock.TurnTime, 15000.0);
    EXPECT_EQ(readOk<NotifyUpdateClockInfo>(R"({"RedClock":-0.001})").RedClock, -0.001);
    // This integer is beyond the signed 64-bit range, yet a double field must take it. The nearest
    // double is 18446744073709551616, and the literal on the expected side rounds to that same
    // value.
    EXPECT_EQ(readOk<NotifyUpdateClockInfo>(R"({"RedClock":18446744073709551615})").RedClock,
              18446744073709551615.0);
    // Text that looks like a number is not converted.
    EXPECT_EQ(readError<NotifyUpdateClockInfo>(R"({"TurnTime":"30"})"),
              "NotifyUpdateClockInfo.TurnTime: expected a number, got a string");
}

// An enumeration field takes the number as it is, without checking it against the named members,
// so code that switches on such a field has to expect other values.
TEST(RecordsRead, EnumerationValuesOutsideTheMembersPassUnchanged)
{
    EXPECT_EQ(readOk<DomainUser>(R"({"Status":-1})").Status, PlayerStatus::Offline);
    EXPECT_EQ(readOk<DomainUser>(R"({"Status":3})").Status, PlayerStatus::Watching);
    // Cast to int because no named member is available to compare 42 with.
    EXPECT_EQ(static_cast<int>(readOk<DomainUser>(R"({"Status":42})").Status), 42);
    EXPECT_EQ(static_cast<int>(readOk<DomainFriend>(R"({"OnlineStatus":-7,"Status":9})").OnlineStatus), -7);
    EXPECT_EQ(readOk<DomainFriend>(R"({"Status":9})").Status, 9);
}

// The samples cover a month of 13, a date without a time, plain words, an empty string and an
// offset of +25:00.
TEST(RecordsRead, MalformedDateTimeFailsTheWholeRecord)
{
    const char *bad[] = {"2024-13-01T00:00:00", "2024-05-01", "yesterday", "", "2024-05-01T10:00:00+25:00"};
    for (const char *date : bad) {
        SCOPED_TRACE(date);
        // The bad date sits in a nested array element, between a valid User and a valid Token, so
        // the test shows that neither of them rescues the record.
        const std::string json = std::string(R"({"User":{"Id":5},"Items":[{"ItemId":1,"ExpiredTime":")") +
                                 date + R"("}],"Token":"t"})";
        const std::string error = readError<ReturnTokenData>(json);
        // Searching backwards from position 0 can only match at the very start, so this means
        // "begins with". The rest of the message is left open.
        EXPECT_EQ(error.rfind("ReturnTokenData.Items[0].ExpiredTime: not an ISO 8601 date-time", 0), 0u)
            << error;
    }
    // A number is a wrong type rather than a malformed date, and so gets the other message.
    EXPECT_EQ(readError<RentItemData>(R"({"ExpiredTime":20240501})"),
              "RentItemData.ExpiredTime: expected an ISO 8601 date-time string, got an integer");

    // All seven fraction digits and the +07:00 offset must survive; the time is not converted to
    // UTC.
    const RentItemData rent =
        readOk<RentItemData>(R"({"ItemId":2,"ExpiredTime":"2024-06-30T23:59:59.9999999+07:00"})");
    EXPECT_EQ(rent.ExpiredTime.toString(), "2024-06-30T23:59:59.9999999+07:00");
}

// Reads several nested levels in a single text and keeps apart the three ways a part can be
// missing: an absent key, null, and an empty array.
TEST(RecordsRead, LoginAnswerWithNestedRecordsAndArrays)
{
    // The second News entry spells its key "banner" and has no Link, which shows that case
    // matching and missing values work inside array elements as well.
    const ReturnTokenData login = readOk<ReturnTokenData>(R"({
        "User": {"Id": 101, "DisplayName": "Kỳ Thủ 😀", "Gold": 25000, "Status": 2, "BoardThemeId": 3},
        "News": [{"Banner": "http://127.0.0.1/b1.png", "Link": "http://127.0.0.1/"}, {"banner": "b2"}],
        "SystemNews": [],
        "Items": [],
        "Config": {"WheelMode": 1, "ItemPrices": [{"ItemId": 1, "Price": 100, "Day": 1},
                                                   {"ItemId": 1, "Price": 600, "Day": 7}],
                   "ExchangePrices": [{"Id": 1, "XPoint": 10, "Gold": 1000, "Bonus": 50}]},
        "Stats": {"HiElo": 1650, "Win": 10, "WinUp": 2},
        "OtherInfo": {"FriendRequests": 3},
        "Token": "hub-token",
        "PlxHash": null
    })");
    ASSERT_TRUE(login.User);
    EXPECT_EQ(login.User->Id, 101);
    EXPECT_EQ(login.User->DisplayName, "Kỳ Thủ 😀");
    EXPECT_EQ(login.User->Status, PlayerStatus::Playing);
    ASSERT_TRUE(login.News);
    ASSERT_EQ(login.News->size(), 2u);
    EXPECT_EQ((*login.News)[1].Banner, "b2");
    EXPECT_FALSE((*login.News)[1].Link);
    ASSERT_TRUE(login.SystemNews);
    EXPECT_TRUE(login.SystemNews->empty());
    ASSERT_TRUE(login.Items) << "an empty array is an empty array, not no value";
    EXPECT_TRUE(login.Items->empty());
    // The text has no such key at all, unlike Items, which is present and empty.
    EXPECT_FALSE(login.CurrentMatch);
    ASSERT_TRUE(login.Config);
    EXPECT_EQ(login.Config->WheelMode, 1);
    // The nested record has defaults of its own: Config is given without a WheelPrice and
    // therefore keeps 200.
    EXPECT_EQ(login.Config->WheelPrice, 200);
    ASSERT_TRUE(login.Config->ItemPrices);
    // Element 1 is the second price entry, so this checks the order of the array along with the
    // fields.
    EXPECT_EQ(login.Config->ItemPrices->at(1), (ItemPrice{1, 600, 7}));
    ASSERT_TRUE(login.Config->ExchangePrices);
    EXPECT_EQ(login.Config->ExchangePrices->at(0), (ExchangeXpItem{1, 10, 1000, 50}));
    ASSERT_TRUE(login.Stats);
    EXPECT_EQ(login.Stats->HiElo, 1650);
    EXPECT_EQ(login.Stats->WinUp, 2);
    ASSERT_TRUE(login.OtherInfo);
    EXPECT_EQ(login.OtherInfo->FriendRequests, 3);
    // No ASSERT is needed before this line, because an empty optional simply compares unequal to
    // the text.
    EXPECT_EQ(login.Token, "hub-token");
    EXPECT_FALSE(login.PlxHash);
}

// Checks arrays of records, and numbers that arrive for named constants.
TEST(RecordsRead, ValidMovesAndLeaderboardArrays)
{
    // X and Y occur both in the list elements and in the record around them. The outer Y is 9
    // while the elements hold 8 and 7, so a mix-up between the levels would show.
    const ValidMoves moves = readOk<ValidMoves>(R"({"ListMoves":[{"X":4,"Y":8},{"x":4,"y":7}],"X":4,"Y":9})");
    ASSERT_TRUE(moves.ListMoves);
    EXPECT_EQ(*moves.ListMoves, (std::vector<BoardPosition>{{4, 8}, {4, 7}}));
    EXPECT_EQ(moves.X, 4);
    EXPECT_EQ(moves.Y, 9);

    const GetLeaderboardData board = readOk<GetLeaderboardData>(
        R"({"Type":1,"Page":2,"ItemPerPage":2,"List":[{"Id":1,"DisplayName":"A",)"
        R"("Gold":900,"Elo":1500},{"Id":2,"DisplayName":"B","Gold":800,"Elo":1400}]})");
    EXPECT_EQ(board.Type, LeaderboardTypes::GOLD);
    ASSERT_TRUE(board.List);
    // The size is settled first, so that reading element 1 below cannot go past the end.
    ASSERT_EQ(board.List->size(), 2u);
    EXPECT_EQ(board.List->at(1).DisplayName, "B");

    const NotifyRequestMatchData challenge = readOk<NotifyRequestMatchData>(
        R"({"Friend":{"FriendId":9,"Status":1,"FriendName":"Bạn","OnlineStatus":0},"GameType":0,"TimeType":4})");
    ASSERT_TRUE(challenge.Friend);
    EXPECT_EQ(challenge.Friend->FriendName, "Bạn");
    // Ties the number 1 from the text to its name, as the next line does for 4. Renumbering these
    // constants would make the checks fail.
    EXPECT_EQ(challenge.Friend->Status, FriendStatus::ACCEPTED);
    EXPECT_EQ(challenge.TimeType, TimeType::DAI_SU);
}

TEST(RecordsRead, TextsWithNonAsciiEscapesAndControlCharacters)
{
    struct Case
    {
        const char *json;
        // A std::string rather than a C string, because one expected text contains a NUL and would
        // otherwise end there.
        std::string text;
    };
    const Case cases[] = {
        {R"({"Text":"CỜ TƯỚNG"})", "CỜ TƯỚNG"},
        {R"({"Text":"C\u1edc T\u01af\u1edaNG"})", "CỜ TƯỚNG"},
        {R"({"Text":"\ud83d\ude00 ♟"})", "😀 ♟"},
        {R"({"Text":"a\u0001b\nc\td\"e\\f\/g"})", std::string("a\x01"
                                                              "b\nc\td\"e\\f/g")},
        {R"({"Text":"nul\u0000inside"})", std::string("nul\0inside", 10)},
        {R"({"Text":""})", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(readOk<StringMessageData>(c.json).Text, c.text);
    }
}

// Broken syntax is reported for the record as a whole, with no field path.
TEST(RecordsRead, TextThatIsNotJsonFails)
{
    // Besides cut-off texts the list has a trailing comma, text after the closing brace, an
    // unquoted key and the byte 0xFF, which cannot occur in UTF-8.
    const char *bad[] = {"",
                         "{",
                         R"({"Text":"unterminated})",
                         R"({"Text":"x",})",
                         R"({"Text":"x"} trailing)",
                         "{\"Text\":\"\xff\"}",
                         R"({Text:"x"})"};
    for (const char *json : bad) {
        SCOPED_TRACE(json);
        const std::string error = readError<StringMessageData>(json);
        // Only the beginning is fixed, so any detail after it may change without breaking the
        // test.
        EXPECT_EQ(error.rfind("StringMessageData: not JSON", 0), 0u) << error;
    }
}

// These fields are declared in lower case, so matching is also tried the other way round: the key
// Error_Code has to find error_code.
TEST(RecordsRead, LowerCaseKeysOfTheIdentityServer)
{
    const XRegisterData answer =
        readOk<XRegisterData>(R"({"status":"success","error_code":0,"message":"OK","user_hash":"abc123"})");
    EXPECT_EQ(answer.status, "success");
    EXPECT_EQ(answer.user_hash, "abc123");
    EXPECT_EQ(readOk<XRegisterData>(R"({"Status":"fail","Error_Code":12})").error_code, 12);
}

TEST(RecordsRead, LargeInputsAndManyRecordsInARow)
{
    // A big list read with the large-input parser, then small ones with the reusable parser again.
    std::string json = R"({"Friends":[)";
    // The comma goes before each entry except the first, since a trailing one would make the text
    // invalid. At roughly 80 bytes an entry the text comes to about 1.6 MB.
    for (int i = 0; i < 20000; ++i)
        json += (i ? "," : "") + std::string(R"({"FriendId":)") + std::to_string(i) +
                R"(,"FriendName":"Người chơi số )" + std::to_string(i) + R"(","FriendGold":123456789})";
    json += "]}";
    // Guards the purpose of the test: if the entries were shortened until the text fell to 1 MiB
    // or less, this stops the test instead of letting it pass on a smaller input.
    ASSERT_GT(json.size(), 1u << 20);
    const ListFriendData list = readOk<ListFriendData>(json);
    ASSERT_TRUE(list.Friends);
    // Must come before back(), which is undefined on an empty vector.
    ASSERT_EQ(list.Friends->size(), 20000u);
    EXPECT_EQ(list.Friends->back().FriendName, "Người chơi số 19999");
    // The value changes on every pass, so anything left over from an earlier read would give a
    // wrong number.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(readOk<IntegerMessageData>(R"({"Value":)" + std::to_string(i) + "}").Value, i);
}
