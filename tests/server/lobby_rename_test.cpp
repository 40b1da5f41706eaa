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

// A logged-in guest that pairs each request with its answer by counting. This holds only while all
// requests go through rename() and avatar(); one sent directly on client would shift later answers
// by one.
struct Player
{
    explicit Player(ServerFixture &fixture) : client(fixture.hubUrl(kGuest))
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
    // Length is counted in composed characters, blanks included, and twelve is the most allowed.
    // "Nguyễn Thị Hà" is 6 + 1 + 3 + 1 + 2 = 13 and refused; "Tướng Quân 1" is 12 and accepted.
    // The decomposed name has 13 code points but composes to 12, and is stored composed. Literals
    // are split after a hex escape because a following letter such as "a" would be read as part of
    // it.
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server each time, so the rename limit plays no part here.
        ServerFixture fixture;
        Player player(fixture);
        // Read before the request, as the generated name is not known in advance and a refusal
        // must leave exactly this one.
        const std::string before = storedName(fixture, player.userId);
        const net::ServerMessage answer = player.rename(c.name);
        EXPECT_EQ(code(answer), std::string(c.result));
        // A refused name has no accepted text or profile push to look at, so the row ends here.
        if (c.stored.empty()) {
            EXPECT_EQ(storedName(fixture, player.userId), before);
            continue;
        }
        // The answer must carry the name as stored, not as typed: "  Lan  " comes back as "Lan".
        const auto accepted = net::readPayload<net::StringMessageData>(answer);
        ASSERT_TRUE(accepted && accepted->Text);
        EXPECT_EQ(*accepted->Text, c.stored);
        EXPECT_EQ(storedName(fixture, player.userId), c.stored);
        // The renaming player gets the profile push too, in addition to the answer, and both must
        // agree with the database.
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
