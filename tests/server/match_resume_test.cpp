// A player whose connection drops keeps his match: its clock runs on, the opponent may move, and
// the next login answers with the match so far and starts the clock of the side to move again.

#include "match_Support.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using namespace std::chrono_literals;
using net::OperationCode;

using MatchResume = PairedMatchTest;

TEST_F(MatchResume, TheNextLoginCarriesTheMatchAndRestartsTheClock)
{
    ASSERT_EQ(moveResult(*red, 1, 9, 2, 7), "SUCCESS");

    // Black's connection fails; he is away 10 s of his turn.
    const std::int64_t blackId = black->userId;
    const std::string token = black->token;
    ASSERT_TRUE(fixture.server->dropUser(blackId));
    ASSERT_TRUE(black->client.waitClosed());
    fixture.clock.advance(10s);
    EXPECT_TRUE(fixture.service().matchOf(blackId)) << "the seat is kept";
    EXPECT_EQ(red->call(OperationCode::SEND_EMOJI, net::IntegerMessageData(4)), "SUCCESS")
        << "a push to the absent player is simply missed";

    auto back = fixture.logInWithToken(token);
    ASSERT_EQ(back->userId, blackId);
    const auto answer = back->client.loginAnswer();
    ASSERT_TRUE(answer && answer->User && answer->CurrentMatch);
    EXPECT_EQ(answer->User->Status, net::PlayerStatus::Playing);
    const net::DomainMatch &m = *answer->CurrentMatch;
    EXPECT_EQ(m.Id, paired.match.Id);
    ASSERT_TRUE(m.MoveRecord);
    EXPECT_EQ(*m.MoveRecord, (std::vector<std::string>{"R1927HNFFFF"}));
    EXPECT_EQ(m.TotalRedTime, 300000);
    EXPECT_EQ(m.TotalBlackTime, 290000);
    EXPECT_EQ(m.TurnTimeRemaining, 20000);
    const auto clock =
        back->waitNotifyPayload<net::NotifyUpdateClockInfo>(OperationCode::NOTIFY_UPDATE_CLOCK);
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->BlackClock, 290000);
    EXPECT_EQ(clock->TurnTime, 20000);

    // He plays on from where he was.
    const std::size_t redMark = red->notifyMark();
    ASSERT_EQ(moveResult(*back, 1, 0, 2, 2), "SUCCESS");
    EXPECT_EQ(moveText(*red, redMark), "B1022HNFFFF");
}

TEST_F(MatchResume, AnAbsentPlayerLosesWhenHisClockRunsOut)
{
    const std::int64_t redId = paired.red->userId;
    const std::int64_t gold = fixture.server->users().user(redId)->Gold;
    ASSERT_TRUE(fixture.server->dropUser(redId));
    ASSERT_TRUE(paired.red->client.waitClosed());
    const std::size_t mark = paired.black->notifyMark();
    fixture.clock.advance(30s);
    const auto end =
        paired.black->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, mark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Type, int(match::EEndType::OutOfTime));
    EXPECT_EQ(end->Winner, paired.black->userId);
    // The settlement happened while he was away; his next login shows it and no match.
    auto back = fixture.logInWithToken(paired.red->token);
    const auto answer = back->client.loginAnswer();
    ASSERT_TRUE(answer && answer->User);
    EXPECT_FALSE(answer->CurrentMatch);
    EXPECT_EQ(answer->User->Status, net::PlayerStatus::Waiting);
    EXPECT_EQ(answer->User->Gold, gold - kStakeLevels[0].goldCost);
}

TEST_F(MatchResume, TheKeptClockOfTheSideToMoveIsNeverAnIntervalBehind)
{
    // A move just after one of the periodic saves keeps the clocks itself; the saves that follow
    // must still keep the turn's time within one interval of the truth.
    const std::chrono::milliseconds interval = MatchServiceOptions{}.clockSaveInterval;
    fixture.clock.advance(interval / 2 + 50ms);
    ASSERT_EQ(moveResult(*red, 1, 9, 2, 7), "SUCCESS");
    constexpr auto kStep = 100ms;
    for (auto used = kStep; used <= 4 * interval; used += kStep) {
        fixture.clock.advance(kStep);
        const auto kept = fixture.service().store().unfinished();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_LT(used.count() - kept.front().state.turnUsed, interval.count())
            << "after " << used.count() << " ms of Black's turn";
    }
}
