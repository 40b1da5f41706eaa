// Renaming and the avatar choice against the real server and its database: a table of proposed
// names with the answer each gets and the name the database keeps afterwards, names taken by
// another user in another case or normalisation, the rename limit, the pushed profile, and the
// avatar range.

#include "game_Support.h"

#include "net/OperationCode.h"
#include "server/game/GameConstants.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

// Shared by all players of a test; each login with it is expected to create a separate guest with
// a generated name.
const QString kGuest = QStringLiteral("anon=anon&code=&version=9");

struct Player
{
    explicit Player(ServerFixture &fixture, const QString &query = kGuest) : client(fixture.hubUrl(query))
    {
        EXPECT_TRUE(client.logIn());
        userId = userIdOf(client.loginAnswer().value_or(net::ReturnTokenData()));
    }

    // Sends the request and returns its answer.
    net::ServerMessage rename(const std::string &name)
    {
        client.request(net::OperationCode::CHANGE_NAME, net::StringMessageData(name));
        // The counter moves on even if no answer comes. The first call waits for position 0, the
        // next for 1.
        const auto answer = client.waitResponse(sent++);
        EXPECT_TRUE(answer);
        // A missing answer has already failed the test; the empty message lets the caller go on
        // comparing without touching an unset optional.
        return answer.value_or(net::ServerMessage());
    }
    net::ServerMessage avatar(std::int64_t value)
    {
        client.request(net::OperationCode::CHANGE_AVATAR, net::IntegerMessageData(value));
        const auto answer = client.waitResponse(sent++);
        EXPECT_TRUE(answer);
        return answer.value_or(net::ServerMessage());
    }

    GameClient client;
    std::int64_t userId = 0;
    std::size_t sent = 0;
};

// Gives "" both for an unknown user and for a user without a name.
std::string storedName(ServerFixture &fixture, std::int64_t userId)
{
    const auto user = fixture->userRecord(userId);
    return user && user->DisplayName ? *user->DisplayName : std::string();
}

// An answer without a code gives "", so it fails the comparison with the expected result instead
// of needing a check of its own.
std::string code(const net::ServerMessage &message)
{
    return message.ErrorCode.value_or("");
}

} // namespace

TEST(LobbyRename, EachProposedNameGetsItsAnswerAndOnlyAcceptedOnesAreStored)
{
    struct Case
    {
        const char *what;
        std::string name;
        std::string_view result;
        std::string stored; // what the answer carries and the database keeps; empty: unchanged
    };
    const std::vector<Case> cases = {
        {"plain", "Minh", net::ResultCode::SUCCESS, "Minh"},
        {"twelve Vietnamese letters", "Nguyễn Thị Hà", net::ResultCode::LENGTH_INVALID, ""},
        {"exactly twelve", "Tướng Quân 12", net::ResultCode::LENGTH_INVALID, ""},
        {"twelve with marks", "Tướng Quân 1", net::ResultCode::SUCCESS, "Tướng Quân 1"},
        {"thirteen", "abcdefghijklm", net::ResultCode::LENGTH_INVALID, ""},
        {"decomposed twelve counts as composed",
         "Ho\xcc\x80"
         "aabcdefghi",
         net::ResultCode::SUCCESS,
         "H\xc3\xb2"
         "aabcdefghi"},
        {"surrounding blanks are trimmed", "  Lan  ", net::ResultCode::SUCCESS, "Lan"},
        {"empty", "", net::ResultCode::INVALID, ""},
        {"blank", "   ", net::ResultCode::INVALID, ""},
        {"newline", "Lan\nAnh", net::ResultCode::INVALID, ""},
        {"right-to-left override",
         "Lan\xe2\x80\xae"
         "Anh",
         net::ResultCode::INVALID, ""},
        {"group separator",
         "Lan\x1d"
         "Anh",
         net::ResultCode::INVALID, ""},
        {"two marks on one letter, decomposed",
         "Nguye\xcc\xa3\xcc\x82n", // e, dot below, circumflex
         net::ResultCode::SUCCESS, "Nguy\xe1\xbb\x87n"},
        {"fullwidth letters pass for a guest's name",
         "\xef\xbc\xa7\xef\xbd\x95\xef\xbd\x85\xef\xbd\x93\xef\xbd\x94"
         "19",
         net::ResultCode::INVALID, ""},
        {"a ligature", "\xef\xac\x81nh", net::ResultCode::INVALID, ""},
        {"Hangul filler alone", "\xe3\x85\xa4", net::ResultCode::INVALID, ""},
        {"Hangul filler inside", "Lan\xe3\x85\xa4", net::ResultCode::INVALID, ""},
        {"halfwidth Hangul filler", "\xef\xbe\xa0", net::ResultCode::INVALID, ""},
        {"blank Braille pattern", "\xe2\xa0\x80", net::ResultCode::INVALID, ""},
        {"no-break space",
         "Lan\xc2\xa0"
         "Anh",
         net::ResultCode::INVALID, ""},
        {"ideographic space",
         "Lan\xe3\x80\x80"
         "Anh",
         net::ResultCode::INVALID, ""},
        {"variation selector", "Lan\xef\xb8\x8f", net::ResultCode::INVALID, ""},
        {"one letter under eleven stacked marks",
         "a\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81\xcc\x81",
         net::ResultCode::INVALID, ""},
        {"a mark with no letter under it",
         "\xcc\x81"
         "Lan",
         net::ResultCode::INVALID, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server each time, so the rename limit plays no part here.
        ServerFixture fixture;
        Player player(fixture);
        const std::string before = storedName(fixture, player.userId);
        const net::ServerMessage answer = player.rename(c.name);
        EXPECT_EQ(code(answer), std::string(c.result));
        if (c.stored.empty()) {
            EXPECT_EQ(storedName(fixture, player.userId), before);
            continue;
        }
        const auto accepted = net::readPayload<net::StringMessageData>(answer);
        ASSERT_TRUE(accepted && accepted->Text);
        EXPECT_EQ(*accepted->Text, c.stored);
        EXPECT_EQ(storedName(fixture, player.userId), c.stored);
        const auto profile = player.client.waitNotify(net::OperationCode::NOTIFY_UPDATE_PROFILE);
        ASSERT_TRUE(profile);
        const auto record = net::readPayload<net::NotifyUpdateProfile>(*profile);
        ASSERT_TRUE(record && record->User);
        EXPECT_EQ(record->User->DisplayName, c.stored);
    }
}

// Names are compared without regard to case or to how accents are encoded, but a user's own name
// does not stand in his way.
TEST(LobbyRename, ANameTakenInAnyCaseOrNormalisationIsRefused)
{
    ServerFixture fixture;
    Player first(fixture);
    Player second(fixture);
    // ASSERT, because the refusals below mean nothing unless this name is really taken.
    ASSERT_EQ(code(first.rename("H\xc3\xb2"
                                "a")),
              std::string(net::ResultCode::SUCCESS)); // Hòa, composed
    const std::string secondName = storedName(fixture, second.userId);
    // In turn: the very same bytes, upper case with a separate combining accent, and lower case
    // composed. Comparing bytes would catch only the first.
    for (const std::string &same : {std::string("H\xc3\xb2"
                                                "a"),
                                    std::string("HO\xcc\x80"
                                                "A"), // decomposed
                                    std::string("h\xc3\xb2"
                                                "a")}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(code(second.rename(same)), std::string(net::ResultCode::USER_EXISTED));
    }
    EXPECT_EQ(storedName(fixture, second.userId), secondName);
    // A guest's generated name is taken too, in another case.
    Player third(fixture);
    // All of the second player's attempts were refused, so he still holds secondName. The upper
    // case is made through QString because the name may hold letters beyond ASCII.
    EXPECT_EQ(code(third.rename(QString::fromStdString(secondName).toUpper().toStdString())),
              std::string(net::ResultCode::USER_EXISTED));
    // The owner may change the case of his own name.
    EXPECT_EQ(code(first.rename("H\xc3\x92"
                                "A")),
              std::string(net::ResultCode::SUCCESS));
}

// The bots are users too: their names are taken in every case, accents in capitals included, which
// a comparison without case in ASCII only lets through.
TEST(LobbyRename, TheBotsNamesAreTakenInEveryCase)
{
    ServerFixture fixture;
    Player player(fixture);
    const std::string before = storedName(fixture, player.userId);
    for (const char *name : {"M\xc3\xa1y T\xc3\xa2n Binh",                    // as the bot is called
                             "M\xc3\x81Y T\xc3\x82N BINH",                    // MÁY TÂN BINH
                             "m\xc3\xa1y t\xc3\xa2n binh",                    // máy tân binh
                             "MA\xcc\x81Y TA\xcc\x82N BINH",                  // decomposed capitals
                             "M\xc3\x81Y \xc4\x90\xe1\xba\xa0I S\xc6\xaf"}) { // MÁY ĐẠI SƯ
        SCOPED_TRACE(name);
        EXPECT_EQ(code(player.rename(name)), std::string(net::ResultCode::USER_EXISTED));
    }
    EXPECT_EQ(storedName(fixture, player.userId), before);
}

// A database of a server that compared names the old way may hold two names that now fold alike
// (here a player called MÁY TÂN BINH beside the bot Máy Tân Binh). The server starts, both keep
// their names, nobody else can take that name in any case, and the player may still rename himself
// with the renames he had left.
TEST(LobbyRename, NamesThatFoldAlikeFromAnOlderServerDoNotStopTheStart)
{
    ServerFixture fixture;
    std::string token;
    std::int64_t impostor = 0;
    {
        Player player(fixture);
        impostor = player.userId;
        token = player.client.loginAnswer().value_or(net::ReturnTokenData()).Token.value_or("");
    }
    ASSERT_FALSE(token.empty());
    const QString clash = QStringLiteral("M\u00c1Y T\u00c2N BINH");
    Database &db = fixture->database();
    // The names table as the older server left it: keys for renamed users only.
    db.execute("DROP TRIGGER user_names_new; DROP TRIGGER user_names_renamed; DROP TABLE user_names;"
               "CREATE TABLE user_names ("
               " user_id INTEGER PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,"
               " name_key TEXT NOT NULL UNIQUE,"
               " renames INTEGER NOT NULL DEFAULT 0);"
               "UPDATE schema_versions SET version = 1 WHERE module = 'lobby';");
    db.query("UPDATE users SET display_name = ?2 WHERE id = ?1").bindAll(impostor, clash).run();
    db.query("INSERT INTO user_names (user_id, name_key, renames) VALUES (?1, ?2, 2)")
        .bindAll(impostor, clash.toCaseFolded())
        .run();

    fixture.restart();
    ASSERT_EQ(fixture->database().schemaVersion("lobby"), 2);
    EXPECT_EQ(QString::fromStdString(storedName(fixture, impostor)), clash);
    Player other(fixture);
    for (const QString &same : {clash, clash.toLower()}) {
        SCOPED_TRACE(same.toStdString());
        EXPECT_EQ(code(other.rename(same.toStdString())), std::string(net::ResultCode::USER_EXISTED));
    }
    Player back(fixture, QStringLiteral("gtoken=%1&code=&version=9").arg(QString::fromStdString(token)));
    ASSERT_EQ(back.userId, impostor);
    EXPECT_EQ(code(back.rename("Minh")), std::string(net::ResultCode::SUCCESS));
    EXPECT_EQ(code(back.rename("Minh2")), std::string(net::ResultCode::LIMIT_REACHED));
    // The name he gave up stays the bot's.
    EXPECT_EQ(code(other.rename(clash.toStdString())), std::string(net::ResultCode::USER_EXISTED));
}

// One refusal and three accepted names come before the fourth name hits the limit. If the refusal
// counted, "Ba" would already be turned down.
TEST(LobbyRename, TheRenameLimitHoldsAndRefusalsDoNotCount)
{
    ServerFixture fixture;
    Player player(fixture);
    EXPECT_EQ(code(player.rename("")), std::string(net::ResultCode::INVALID));
    for (const std::string name : {"Mot", "Hai", "Ba"})
        EXPECT_EQ(code(player.rename(name)), std::string(net::ResultCode::SUCCESS)) << name;
    EXPECT_EQ(code(player.rename("Bon")), std::string(net::ResultCode::LIMIT_REACHED));
    EXPECT_EQ(storedName(fixture, player.userId), "Ba");
}

// Tries both ends of the range 0 to kAvatarCount - 1 and the values just outside them.
TEST(LobbyAvatar, OnlyAvatarsWithinTheCountAreStored)
{
    ServerFixture fixture;
    Player player(fixture);
    struct Case
    {
        std::int64_t value;
        std::string_view result;
    };
    // Starts as the avatar the guest was given and changes only on an accepted value, so after
    // each refusal the last accepted one must still be stored.
    std::int32_t expected = fixture->userRecord(player.userId)->AvatarId;
    // The low 32 bits of 1 << 40 are all zero: narrowed before the range check, it would pass as
    // avatar 0. The check has to be made on the 64-bit value.
    for (const Case &c : {Case{0, net::ResultCode::SUCCESS}, Case{kAvatarCount - 1, net::ResultCode::SUCCESS},
                          Case{kAvatarCount, net::ResultCode::FAILED}, Case{-1, net::ResultCode::FAILED},
                          Case{std::int64_t(1) << 40, net::ResultCode::FAILED}}) {
        SCOPED_TRACE(c.value);
        const net::ServerMessage answer = player.avatar(c.value);
        EXPECT_EQ(code(answer), std::string(c.result));
        if (c.result == net::ResultCode::SUCCESS) {
            expected = std::int32_t(c.value);
            const auto value = net::readPayload<net::IntegerMessageData>(answer);
            ASSERT_TRUE(value);
            EXPECT_EQ(value->Value, c.value);
        }
        EXPECT_EQ(fixture->userRecord(player.userId)->AvatarId, expected);
    }
}
