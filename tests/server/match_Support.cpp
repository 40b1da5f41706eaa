/*
 * Drives guests against an in-process game server and brings two of them into a match. A guest's
 * answers and notifications pile up in its client's lists, and the waiting helpers search those
 * lists from an index on. A caller therefore notes the current length first, then acts, then waits
 * from that mark. Pairing builds on this: both guests ask for a game, and the match they are told
 * of decides who is red and who is black.
 */
#include "match_Support.h"

#include <gtest/gtest.h>

namespace pavonex::server::testing {

namespace {

const QString kGuestQuery = QStringLiteral("anon=anon&code=&version=9");

} // namespace

// A failed login is reported but leaves a usable object, with userId 0 and an empty token.
Player::Player(const QString &url) : client(url)
{
    EXPECT_TRUE(client.logIn());
    const auto answer = client.loginAnswer();
    if (answer) {
        userId = userIdOf(*answer);
        token = answer->Token.value_or("");
    }
}

std::optional<net::ServerMessage> Player::waitResponse(std::string_view operationCode, std::size_t from)
{
    std::optional<net::ServerMessage> found;
    // Searching comes before the look at closed, so an answer that arrived just before the
    // connection went is still found. A closed connection ends the wait early with nothing found.
    waitUntil([&] {
        for (std::size_t i = from; i < client.responses.size(); ++i)
            if (client.responses[i].OperationCode == operationCode) {
                found = client.responses[i];
                return true;
            }
        return client.closed;
    });
    return found;
}

std::string Player::waitResult(std::string_view operationCode, std::size_t from)
{
    const auto answer = waitResponse(operationCode, from);
    return answer ? answer->ErrorCode.value_or("") : std::string();
}

int Player::countNotifies(std::string_view operationCode, std::size_t from) const
{
    int count = 0;
    for (std::size_t i = from; i < client.notifies.size(); ++i)
        count += client.notifies[i].OperationCode == operationCode;
    return count;
}

std::string Player::call(std::string_view operationCode)
{
    // Taken before sending, or an older answer to the same code could be taken for this one.
    const std::size_t from = responseMark();
    client.request(operationCode);
    return waitResult(operationCode, from);
}

MatchFixture::MatchFixture(MatchFixtureOptions options)
    : server([](GameServerOptions &o) { o.featureModules = false; })
{
    // The server's own feature modules are off, so the match module added here, with the manual
    // clock and the test's options, is the one in use.
    MatchServiceOptions serviceOptions;
    serviceOptions.clock = &clock;
    serviceOptions.botJoinAfter = options.botJoinAfter;
    serviceOptions.timings.botThinkTime = options.botThinkTime;
    serviceOptions.rules = options.rules;
    serviceOptions.seed = options.seed;
    auto module = std::make_unique<MatchModule>(serviceOptions);
    // Kept before the move, which empties the unique_ptr; the server owns the module from then on.
    m_module = module.get();
    server->addModule(std::move(module));
}

std::unique_ptr<Player> MatchFixture::guest()
{
    return std::make_unique<Player>(server.hubUrl(kGuestQuery));
}

// The token comes from an earlier login's answer, which lets a test come back on a second
// connection.
std::unique_ptr<Player> MatchFixture::logInWithToken(const std::string &token)
{
    return std::make_unique<Player>(
        server.hubUrl(QStringLiteral("gtoken=%1&code=&version=9").arg(QString::fromStdString(token))));
}

Paired pairPlayers(Player &a, Player &b, std::uint8_t gameType, std::uint8_t timeType)
{
    Paired paired;
    // Both marks precede both requests, since the pairing may be announced while the second answer
    // is still awaited.
    const std::size_t markA = a.notifyMark();
    const std::size_t markB = b.notifyMark();
    EXPECT_EQ(a.call(net::OperationCode::FIND_GAME, net::FindGameRequestData(gameType, timeType)), "SUCCESS");
    EXPECT_EQ(b.call(net::OperationCode::FIND_GAME, net::FindGameRequestData(gameType, timeType)), "SUCCESS");
    const auto doneA =
        a.waitNotifyPayload<net::MatchmakingDoneData>(net::OperationCode::NOTIFY_MATCHMAKING_DONE, markA);
    const auto doneB =
        b.waitNotifyPayload<net::MatchmakingDoneData>(net::OperationCode::NOTIFY_MATCHMAKING_DONE, markB);
    if (!doneA || !doneA->MatchInfo || !doneB || !doneB->MatchInfo) {
        ADD_FAILURE() << "the two players were not paired";
        return paired;
    }
    EXPECT_EQ(doneA->MatchInfo->Id, doneB->MatchInfo->Id);
    paired.match = *doneA->MatchInfo;
    // Only Red's id is compared; the other player is Black by elimination.
    paired.red = paired.match.RedPlayerId == a.userId ? &a : &b;
    paired.black = paired.red == &a ? &b : &a;
    // Both hear Red's clock start before anything else happens.
    EXPECT_TRUE(a.client.waitNotify(net::OperationCode::NOTIFY_UPDATE_CLOCK, markA));
    EXPECT_TRUE(b.client.waitNotify(net::OperationCode::NOTIFY_UPDATE_CLOCK, markB));
    return paired;
}

std::string moveResult(Player &player, int fromX, int fromY, int toX, int toY)
{
    return player.call(net::OperationCode::CHESS_MOVE, net::ChessMoveRequestData(fromX, fromY, toX, toY));
}

std::string moveText(Player &player, std::size_t from)
{
    const auto move =
        player.waitNotifyPayload<net::StringMessageData>(net::OperationCode::NOTIFY_CHESS_MOVE, from);
    // Gives "" when no move arrived or it had no text.
    return move && move->Text ? *move->Text : std::string();
}

} // namespace pavonex::server::testing
