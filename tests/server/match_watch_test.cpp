// Watching over loopback: the match so far on joining, every move and the end afterwards, leaving,
// and the list of highlighted running matches.

#include "match_Support.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

using MatchWatch = PairedMatchTest;

TEST_F(MatchWatch, AWatcherGetsTheMatchSoFarThenEveryMoveAndTheEnd)
{
    ASSERT_EQ(moveResult(*paired.red, 1, 9, 2, 7), "SUCCESS");
    ASSERT_EQ(moveResult(*paired.black, 1, 0, 2, 2), "SUCCESS");

    auto watcher = fixture.guest();
    // Both marks are taken before the request goes out, so a quick answer or clock message is not
    // missed and nothing older is mistaken for it.
    const std::size_t from = watcher->responseMark();
    const std::size_t mark = watcher->notifyMark();
    watcher->client.request(OperationCode::WATCH_MATCH, net::IntegerMessageData(paired.match.Id));
    const auto answer = watcher->waitResponse(OperationCode::WATCH_MATCH, from);
    ASSERT_TRUE(answer && answer->Data);
    EXPECT_EQ(answer->ErrorCode, "SUCCESS");
    const auto done = net::readRecord<net::MatchmakingDoneData>(*answer->Data);
    ASSERT_TRUE(done && done->MatchInfo && done->MatchInfo->MoveRecord);
    EXPECT_EQ(done->MatchInfo->Id, paired.match.Id);
    // Both moves made before the watcher came, in order; a new watcher needs no earlier
    // notifications to rebuild the board.
    EXPECT_EQ(*done->MatchInfo->MoveRecord, (std::vector<std::string>{"R1927HNFFFF", "B1022HNFFFF"}));
    EXPECT_EQ(done->MatchInfo->RedPlayerId, paired.red->userId);
    // The clock of the side to move starts for the watcher too.
    const auto clock =
        watcher->waitNotifyPayload<net::NotifyUpdateClockInfo>(OperationCode::NOTIFY_UPDATE_CLOCK, mark);
    ASSERT_TRUE(clock);
    // The test never advances the clock, so Red still has his whole turn.
    EXPECT_EQ(clock->TurnTime, 30000);
    EXPECT_EQ(fixture.server->sessions().status(watcher->userId), net::PlayerStatus::Watching);

    // A fresh mark, so that the text read next belongs to the move made after joining.
    const std::size_t moveMark = watcher->notifyMark();
    ASSERT_EQ(moveResult(*paired.red, 7, 7, 7, 0), "SUCCESS");
    // Red's cannon takes the horse on (7, 0), hence the C and the H.
    EXPECT_EQ(moveText(*watcher, moveMark), "R7770CHFFFF");
    ASSERT_EQ(paired.black->call(OperationCode::SURRENDER), "SUCCESS");
    const auto end =
        watcher->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, moveMark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Winner, paired.red->userId);
    // Counted from the mark set before joining, so it covers the whole time of watching.
    EXPECT_EQ(watcher->countNotifies(OperationCode::NOTIFY_UPDATE_ELO, mark), 0)
        << "a watcher's rating is not his";

    // Leaving after the end is "SUCCESS"; the watcher is free again.
    EXPECT_EQ(watcher->call(OperationCode::STOP_WATCH_MATCH), "SUCCESS");
    EXPECT_EQ(fixture.server->sessions().status(watcher->userId), net::PlayerStatus::Waiting);
    EXPECT_FALSE(fixture.service().watchedMatch(watcher->userId));
}

TEST_F(MatchWatch, WatchingWhatCannotBeWatchedFails)
{
    auto searching = fixture.guest();
    // The search must really be running, or the refusal further down would prove nothing about
    // searching players.
    ASSERT_EQ(searching->call(OperationCode::FIND_GAME, net::FindGameRequestData(0, 0)), "SUCCESS");
    auto idle = fixture.guest();

    // An id well beyond the running match, then a negative one: both are answered with a plain
    // failure.
    EXPECT_EQ(idle->call(OperationCode::WATCH_MATCH, net::IntegerMessageData(paired.match.Id + 100)),
              "FAILED");
    EXPECT_EQ(idle->call(OperationCode::WATCH_MATCH, net::IntegerMessageData(-1)), "FAILED");
    EXPECT_EQ(searching->call(OperationCode::WATCH_MATCH, net::IntegerMessageData(paired.match.Id)),
              "FAILED");
    EXPECT_EQ(paired.red->call(OperationCode::STOP_WATCH_MATCH), "FAILED") << "a player is not watching";
    ASSERT_EQ(paired.red->call(OperationCode::SURRENDER), "SUCCESS");
    // The match leaves the service some time after the surrender is answered. Without the wait,
    // the last request could still find it there.
    waitUntil([&] { return fixture.service().findMatch(paired.match.Id) == nullptr; });
    EXPECT_EQ(idle->call(OperationCode::WATCH_MATCH, net::IntegerMessageData(paired.match.Id)), "FAILED")
        << "the match is over";
}

TEST_F(MatchWatch, ADroppedWatcherHearsNoMore)
{
    auto watcher = fixture.guest();
    ASSERT_EQ(watcher->call(OperationCode::WATCH_MATCH, net::IntegerMessageData(paired.match.Id)), "SUCCESS");
    const std::int64_t watcherId = watcher->userId;
    ASSERT_TRUE(fixture.server->dropUser(watcherId));
    // The drop reaches the match service with a delay, so the test polls for it. A dropped player
    // keeps his seat, but a dropped watcher is taken off the match.
    ASSERT_TRUE(waitUntil([&] { return !fixture.service().watchedMatch(watcherId); }));
    // The move must go through although one of its former listeners is gone.
    EXPECT_EQ(moveResult(*paired.red, 1, 9, 2, 7), "SUCCESS");
}

TEST_F(MatchWatch, HighlightedMatchesListTheRunningOnesByStake)
{
    const Paired &low = paired;
    auto c = fixture.guest();
    auto d = fixture.guest();
    // Started after the paired match and at a higher level, so listing it first can only come from
    // ordering by stake.
    Match *high = fixture.service().startMatch(c->userId, d->userId, match::EGameKind::CoUp, 3, true);
    ASSERT_TRUE(high);

    // Asks for the list and waits for the answer to this very request, thanks to the mark. A
    // lambda that returns a value cannot use ASSERT, so a missing answer becomes an empty list and
    // the caller's size check stops the test.
    const auto games = [&](Player &asker) {
        const std::size_t from = asker.responseMark();
        asker.client.request(OperationCode::GET_IMPORTANT_GAMES);
        const auto answer = asker.waitResponse(OperationCode::GET_IMPORTANT_GAMES, from);
        EXPECT_TRUE(answer && answer->Data);
        const auto data = answer && answer->Data ? net::readRecord<net::GetImportantGamesData>(*answer->Data)
                                                 : std::nullopt;
        return data && data->Games ? *data->Games : std::vector<net::SimpleDomainMatch>();
    };
    auto lobby = fixture.guest();
    const auto listed = games(*lobby);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Id, high->id()) << "the higher stake first";
    // A CoUp match is listed as game type 0, and its time type is the 3 given to startMatch.
    EXPECT_EQ(listed[0].GameType, 0);
    EXPECT_EQ(listed[0].TimeType, 3);
    EXPECT_EQ(listed[0].RedPlayerId, c->userId);
    EXPECT_EQ(listed[1].Id, low.match.Id);
    EXPECT_EQ(listed[1].Player1Name, low.match.Player1Name);

    ASSERT_EQ(c->call(OperationCode::SURRENDER), "SUCCESS");
    // Asked for at once, without waiting: a surrendered match must be off the list as soon as the
    // surrender is answered.
    const auto after = games(*lobby);
    ASSERT_EQ(after.size(), 1u) << "a finished match is no longer listed";
    EXPECT_EQ(after[0].Id, low.match.Id);
}
