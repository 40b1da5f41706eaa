// The face-down game over loopback: a piece's true role becomes known when it moves, and a captured
// face-down piece's role reaches the capturer alone; the opponent and watchers, live or replaying
// the record later, learn only that it was face down.

#include "match_Support.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using match::MoveInfo;
using match::PieceRole;
using net::OperationCode;

namespace {

// A deal in which the face-down piece on Black's left horse point is not a horse, so that the
// role the capturer learns differs from what everyone could see.
rules::Position dealWithHiddenVictim()
{
    for (std::uint64_t seed = 1;; ++seed) {
        rules::Position pos = rules::Position::coUpStart(seed);
        if (pos.trueRoleAt(rules::squareAt(1, 0)) != PieceRole::Horse)
            return pos;
    }
}

} // namespace

TEST(MatchCoUp, ACapturedFaceDownRoleReachesTheCapturerAlone)
{
    MatchFixture fixture;
    auto red = fixture.guest();
    auto black = fixture.guest();
    auto watcher = fixture.guest();
    const rules::Position deal = dealWithHiddenVictim();
    const PieceRole moverRole = deal.trueRoleAt(rules::squareAt(1, 7));
    const PieceRole victimRole = deal.trueRoleAt(rules::squareAt(1, 0));
    Match *match =
        fixture.service().startMatch(red->userId, black->userId, match::EGameKind::CoUp, 0, true, deal);
    ASSERT_TRUE(match);
    ASSERT_EQ(watcher->call(OperationCode::WATCH_MATCH, net::IntegerMessageData(match->id())), "SUCCESS");

    // The face-down piece on Red's cannon point moves as a cannon: it takes over Black's cannon.
    const std::size_t marks[3] = {red->notifyMark(), black->notifyMark(), watcher->notifyMark()};
    ASSERT_EQ(moveResult(*red, 1, 7, 1, 0), "SUCCESS");
    const std::string seen[3] = {moveText(*red, marks[0]), moveText(*black, marks[1]),
                                 moveText(*watcher, marks[2])};
    for (const std::string &text : seen) {
        ASSERT_EQ(text.size(), 11u);
        EXPECT_EQ(text.substr(0, 5), "R1710");
        EXPECT_EQ(text[5], MoveInfo::AbbrevationOfRole(moverRole)) << "the moved piece is face up for all";
        EXPECT_EQ(text[7], 'T') << "everyone learns the captured piece was face down";
    }
    EXPECT_EQ(seen[0][6], MoveInfo::AbbrevationOfRole(victimRole));
    EXPECT_EQ(seen[1][6], 'H') << "the opponent learns only the point it stood on";
    EXPECT_EQ(seen[2][6], 'H');

    // Replays keep the same secret: a late watcher and the record each player resumes with.
    auto lateWatcher = fixture.guest();
    const std::size_t from = lateWatcher->responseMark();
    lateWatcher->client.request(OperationCode::WATCH_MATCH, net::IntegerMessageData(match->id()));
    const auto answer = lateWatcher->waitResponse(OperationCode::WATCH_MATCH, from);
    ASSERT_TRUE(answer && answer->Data);
    const auto watched = net::readRecord<net::MatchmakingDoneData>(*answer->Data);
    ASSERT_TRUE(watched && watched->MatchInfo && watched->MatchInfo->MoveRecord);
    EXPECT_EQ(watched->MatchInfo->MoveRecord->at(0), seen[2]);
    const auto blackRecord = fixture.service().runningMatch(black->userId);
    const auto redRecord = fixture.service().runningMatch(red->userId);
    ASSERT_TRUE(blackRecord && redRecord);
    EXPECT_EQ(blackRecord->MoveRecord->at(0), seen[1]);
    EXPECT_EQ(redRecord->MoveRecord->at(0), seen[0]);

    // Black's reply takes Red's face-down piece on the horse point the same way.
    const std::size_t redMark = red->notifyMark();
    const std::size_t blackMark = black->notifyMark();
    ASSERT_EQ(moveResult(*black, 7, 2, 7, 9), "SUCCESS");
    const std::string toRed = moveText(*red, redMark);
    const std::string toBlack = moveText(*black, blackMark);
    EXPECT_EQ(toRed.substr(0, 5), "B7279");
    EXPECT_EQ(toRed[6], 'H') << "now Red is the one kept in the dark";
    EXPECT_EQ(toBlack[6], MoveInfo::AbbrevationOfRole(deal.trueRoleAt(rules::squareAt(7, 9))));
}

TEST(MatchCoUp, LegalMovesOfAFaceDownPieceFollowItsPoint)
{
    MatchFixture fixture;
    auto red = fixture.guest();
    auto black = fixture.guest();
    Match *match = fixture.service().startMatch(red->userId, black->userId, match::EGameKind::CoUp, 0, true);
    ASSERT_TRUE(match);
    // The face-down piece on a soldier point steps one forward, whatever it really is.
    const std::size_t from = red->responseMark();
    red->client.request(OperationCode::GET_VALID_MOVES, net::BoardPosition(0, 6));
    const auto answer = red->waitResponse(OperationCode::GET_VALID_MOVES, from);
    ASSERT_TRUE(answer && answer->Data);
    const auto moves = net::readRecord<net::ValidMoves>(*answer->Data);
    ASSERT_TRUE(moves && moves->ListMoves);
    ASSERT_EQ(moves->ListMoves->size(), 1u);
    EXPECT_EQ(moves->ListMoves->at(0).X, 0);
    EXPECT_EQ(moves->ListMoves->at(0).Y, 5);
}
