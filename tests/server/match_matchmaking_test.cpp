// Matchmaking over loopback: pairing by game and stake, the answers to "FIND_GAME", stopping a search,
// a search that ends with its connection, and a bot taking the seat after the wait.

#include "match_Support.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using namespace std::chrono_literals;
using net::OperationCode;

// Two players searching for game 1 at stake 0 must find each other, while a third, queued for game
// 0 at the same stake, is passed over. The asserts then check the match record, the first clock
// and the session status.
TEST(MatchMatchmaking, PairsTheTwoWaitingPlayersOfTheSameGameAndStake)
{
    MatchFixture fixture;
    auto first = fixture.guest();
    auto otherStake = fixture.guest();
    auto otherGame = fixture.guest();
    auto second = fixture.guest();
    EXPECT_EQ(otherStake->call(OperationCode::FIND_GAME, net::FindGameRequestData(0, 0)), "SUCCESS");
    // Stake level 1 costs more than a new guest holds, so this request is refused for gold and not
    // queued.
    EXPECT_EQ(otherGame->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 1)), "NOT_ENOUGH_MONEY");

    // The mark is taken before the search starts because it serves as an index into the
    // notifications: the entry at firstMark must be the search announcement, and the clock is
    // looked for from there too.
    const std::size_t firstMark = first->notifyMark();
    const Paired paired = pairPlayers(*first, *second, 1, 0);
    ASSERT_TRUE(paired.red);
    // The search is announced before the match.
    EXPECT_EQ(first->client.notifies.at(firstMark).OperationCode, OperationCode::NOTIFY_MATCHMAKING_START);

    const net::DomainMatch &m = paired.match;
    EXPECT_EQ(m.Player1Id, first->userId) << "player 1 is the one who waited longer";
    EXPECT_EQ(m.Player2Id, second->userId);
    EXPECT_TRUE(m.RedPlayerId == first->userId || m.RedPlayerId == second->userId);
    EXPECT_TRUE(m.Player1Name && !m.Player1Name->empty());
    EXPECT_EQ(m.GameType, 1);
    EXPECT_EQ(m.TimeType, 0);
    EXPECT_EQ(m.GoldCost, kStakeLevels[0].goldCost);
    // Clock values are in milliseconds: 300000 is five minutes for a side, and the turn time of
    // 30000 below is thirty seconds.
    EXPECT_EQ(m.TotalRedTime, 300000);
    EXPECT_EQ(m.TotalBlackTime, 300000);
    ASSERT_TRUE(m.MoveRecord);
    EXPECT_TRUE(m.MoveRecord->empty());
    const auto clock =
        first->waitNotifyPayload<net::NotifyUpdateClockInfo>(OperationCode::NOTIFY_UPDATE_CLOCK, firstMark);
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->RedClock, 300000);
    EXPECT_EQ(clock->TurnTime, 30000);

    EXPECT_EQ(fixture.server->sessions().status(first->userId), net::PlayerStatus::Playing);
    EXPECT_TRUE(fixture.service().isSearching(otherStake->userId)) << "a different game is not a partner";
    EXPECT_EQ(fixture.server->sessions().status(otherStake->userId), net::PlayerStatus::Matchmaking);
}

TEST(MatchMatchmaking, EveryGameAndStakeAcceptsTheNewGuest)
{
    // A new guest has the gold of the lowest stake in both games, and both games pair.
    for (const std::uint8_t game : {std::uint8_t(0), std::uint8_t(1)}) {
        SCOPED_TRACE(int(game));
        // A new fixture for each game brings new guests, so nobody enters the second search while
        // still in the first match.
        MatchFixture fixture;
        auto a = fixture.guest();
        auto b = fixture.guest();
        const Paired paired = pairPlayers(*a, *b, game, 0);
        ASSERT_TRUE(paired.red);
        EXPECT_EQ(paired.match.GameType, game);
    }
}

TEST(MatchMatchmaking, FindGameAnswers)
{
    // The payload is optional raw text, so a row can send a malformed record or nothing at all.
    struct Case
    {
        const char *name;
        std::optional<std::string> data;
        const char *expected;
    };
    // Games 0 and 1 are accepted, so 2 and 9 fail as bad input; level 4 exists but is too dear, so
    // it fails on gold, while level 5 does not exist. The first row is accepted, so the rows after
    // it come from a player who has already started a search.
    const std::vector<Case> cases = {
        {"the face-down game at the lowest stake", net::writeRecord(net::FindGameRequestData(0, 0)),
         "SUCCESS"},
        {"no game chosen", net::writeRecord(net::FindGameRequestData(2, 0)), "FAILED"},
        {"a game number past the games", net::writeRecord(net::FindGameRequestData(9, 0)), "FAILED"},
        {"a stake level past the levels", net::writeRecord(net::FindGameRequestData(1, 5)), "FAILED"},
        {"a stake above the new guest's gold", net::writeRecord(net::FindGameRequestData(1, 4)),
         "NOT_ENOUGH_MONEY"},
        {"no payload", std::nullopt, "FAILED"},
        {"a payload that does not read", std::string(R"({"GameType":-1,"TimeType":0})"), "FAILED"},
        {"a payload that is no object", std::string("[1,0]"), "FAILED"},
    };
    MatchFixture fixture;
    auto player = fixture.guest();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one operation, so without a fresh mark waitResult could pick up the
        // answer to an earlier row.
        const std::size_t from = player->responseMark();
        player->client.request(OperationCode::FIND_GAME, c.data);
        EXPECT_EQ(player->waitResult(OperationCode::FIND_GAME, from), c.expected);
    }
}

TEST(MatchMatchmaking, ClosedStakeLevelsAreRefused)
{
    MatchFixture fixture;
    net::ClientConfig config = fixture.server->clientConfig();
    // CTMode00 governs level 0 of game 1: with it off that search fails, while game 0 at the same
    // level is still accepted.
    config.CTMode00 = false;
    fixture.server->setClientConfig(config);
    auto player = fixture.guest();
    EXPECT_EQ(player->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "FAILED");
    EXPECT_EQ(player->call(OperationCode::FIND_GAME, net::FindGameRequestData(0, 0)), "SUCCESS");
}

TEST(MatchMatchmaking, AStoppedSearchIsNeverPairedAndCoolsDown)
{
    MatchFixture fixture;
    auto quitter = fixture.guest();
    auto later = fixture.guest();
    ASSERT_EQ(quitter->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "SUCCESS");
    EXPECT_EQ(quitter->call(OperationCode::STOP_FIND_GAME), "SUCCESS");
    EXPECT_EQ(fixture.server->sessions().status(quitter->userId), net::PlayerStatus::Waiting);

    const std::size_t quitterMark = quitter->notifyMark();
    ASSERT_EQ(later->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "SUCCESS");
    // later could not still be searching if it had been matched with the stopped search.
    EXPECT_TRUE(fixture.service().isSearching(later->userId));
    EXPECT_EQ(quitter->countNotifies(OperationCode::NOTIFY_MATCHMAKING_DONE, quitterMark), 0);

    EXPECT_EQ(quitter->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "ON_COOLDOWN");
    // Advancing by exactly findCooldown is enough, so the limit itself already counts as expired.
    fixture.clock.advance(MatchmakingTimings().findCooldown);
    const Paired paired = pairPlayers(*later, *quitter, 1, 0);
    EXPECT_TRUE(paired.red) << "after the cooldown the search is accepted again";
    // Stopping a search there is none of answers "SUCCESS" and starts no cooldown.
    auto idle = fixture.guest();
    EXPECT_EQ(idle->call(OperationCode::STOP_FIND_GAME), "SUCCESS");
    EXPECT_EQ(idle->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "SUCCESS");
}

TEST(MatchMatchmaking, ASearchEndsWithItsConnection)
{
    MatchFixture fixture;
    auto gone = fixture.guest();
    ASSERT_EQ(gone->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "SUCCESS");
    const std::int64_t goneId = gone->userId;
    ASSERT_TRUE(fixture.server->dropUser(goneId));
    // The end of the search may lag behind the drop, so the test polls for it; starting the next
    // search sooner could pair it with the departed player.
    ASSERT_TRUE(waitUntil([&] { return !fixture.service().isSearching(goneId); }));

    auto next = fixture.guest();
    const std::size_t mark = next->notifyMark();
    ASSERT_EQ(next->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "SUCCESS");
    EXPECT_EQ(next->countNotifies(OperationCode::NOTIFY_MATCHMAKING_DONE, mark), 0);
    EXPECT_TRUE(fixture.service().isSearching(next->userId));
}

TEST(MatchMatchmaking, ABotTakesTheSeatAfterTheWaitAndPlays)
{
    // Fixed timings let the test step the clock to exact moments: the seat is filled at 5 s, and a
    // bot move is due within 1 s.
    MatchFixtureOptions options;
    options.botJoinAfter = 5s;
    options.botThinkTime = 1s;
    MatchFixture fixture(options);
    auto human = fixture.guest();
    const std::size_t mark = human->notifyMark();
    ASSERT_EQ(human->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)), "SUCCESS");
    // 4999 ms is one short of the 5 s wait, so no match may be announced yet; the next millisecond
    // reaches 5000 and brings in the bot.
    fixture.clock.advance(4999ms);
    EXPECT_EQ(human->countNotifies(OperationCode::NOTIFY_MATCHMAKING_DONE, mark), 0);
    fixture.clock.advance(1ms);
    const auto done =
        human->waitNotifyPayload<net::MatchmakingDoneData>(OperationCode::NOTIFY_MATCHMAKING_DONE, mark);
    ASSERT_TRUE(done && done->MatchInfo);
    const net::DomainMatch &m = *done->MatchInfo;
    EXPECT_EQ(m.Player1Id, human->userId);
    EXPECT_EQ(m.Player2Name, "Máy Tân Binh");
    ASSERT_TRUE(fixture.service().store().isBot(m.Player2Id));

    // Whoever starts, the bot answers each human move within its thinking time, through the same
    // checks as a player's request; a few moves each way.
    Match *match = fixture.service().matchOf(human->userId);
    ASSERT_TRUE(match);
    // The side is read from the match because the test does not fix which colour the human gets.
    const match::PieceColor humanSide = match->colorOf(human->userId);
    for (int ply = 0; ply < 6; ++ply) {
        if (match->sideToMove() == humanSide) {
            const auto moves = match->position().legalMoves();
            ASSERT_FALSE(moves.empty());
            const rules::Move m0 = moves[0];
            ASSERT_EQ(moveResult(*human, rules::fileOf(m0.from), rules::rankOf(m0.from), rules::fileOf(m0.to),
                                 rules::rankOf(m0.to)),
                      "SUCCESS");
        } else {
            const std::size_t before = human->notifyMark();
            // The count is read before the clock moves and again straight after, with no waiting,
            // so the bot's move has to be made within advance itself. The step of 1 s equals
            // botThinkTime.
            const std::size_t plies = match->moves().size();
            fixture.clock.advance(1s);
            EXPECT_EQ(match->moves().size(), plies + 1) << "the bot moved within its thinking time";
            EXPECT_FALSE(moveText(*human, before).empty());
        }
        // A finished match has no next move to play, so the loop stops before asking it for one.
        if (match->isOver())
            break;
    }
    // A draw offer to the bot is declined.
    if (!match->isOver()) {
        const std::size_t before = human->notifyMark();
        ASSERT_EQ(human->call(OperationCode::ASK_FOR_DRAW), "SUCCESS");
        // runDue is called in place of advance, so the bot's answer to the offer does not have to
        // wait out its thinking time.
        fixture.clock.runDue();
        EXPECT_TRUE(human->client.waitNotify(OperationCode::NOTIFY_ANSWER_DRAW, before));
    }
}
