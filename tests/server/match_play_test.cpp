// Whole matches over loopback between two real hub clients against the in-process game server:
// a quick mate, refused requests, surrender, an agreed draw, time running out, emoji.

#include "match_Support.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using namespace std::chrono_literals;
using net::OperationCode;

namespace {

// A user's rating and gold as the server holds them at one moment. Tests compare it with the
// values pushed to a client or with a second reading, so a change that reaches only one of the two
// places shows up.
struct Standing
{
    std::int64_t elo = 0;
    std::int64_t gold = 0;
};

// Reads the server's own user records, not what a client was told. An unknown id gives zeros
// instead of a failure, so callers must pass the id of an existing user.
Standing standingOf(MatchFixture &fixture, std::int64_t userId)
{
    const auto user = fixture.server->users().user(userId);
    return user ? Standing{user->Elo, user->Gold} : Standing{};
}

using MatchPlay = PairedMatchTest;

} // namespace

// Plays five moves through real requests, then checks the settlement three ways: the end notice
// each player gets, the rating and gold pushed afterwards, and the server's stored users and
// statistics.
TEST_F(MatchPlay, AQuickMateEndsTheMatchAndSettlesRatingAndGold)
{
    const Standing redBefore = standingOf(fixture, red->userId);
    const Standing blackBefore = standingOf(fixture, black->userId);
    // Taken before the first move, so the waits and counts after the loop cover the whole match
    // and nothing that was sent earlier.
    const std::size_t redMark = red->notifyMark();
    const std::size_t blackMark = black->notifyMark();

    // One scripted move: the mover, the file and rank it leaves, the file and rank it reaches, and
    // the text both players must be told. Ranks run from 0 at Black's back row to 9 at Red's.
    struct Step
    {
        Player *who;
        int fx, fy, tx, ty;
        // Side, origin, destination, moving piece, captured piece or N, then four T/F flags.
        // R2520CEFTTF reads as Red, from 2,5 to 2,0, a cannon taking an elephant, with the check
        // and mate flags set.
        const char *text;
    };
    // The cannon captures on 2,0 by jumping exactly one piece, the Black soldier still standing on
    // 2,3, so no scripted move may disturb that soldier.
    const std::vector<Step> steps = {
        {red, 1, 7, 1, 5, "R1715CNFFFF"}, {black, 0, 0, 0, 1, "B0001RNFFFF"},
        {red, 1, 5, 2, 5, "R1525CNFFFF"}, {black, 5, 0, 4, 1, "B5041ANFFFF"},
        {red, 2, 5, 2, 0, "R2520CEFTTF"},
    };
    for (const Step &step : steps) {
        // Both marks have to be read before the request goes out. The notice may arrive before the
        // response is handled, and a mark taken later would skip it and leave the wait hanging for
        // a message already received.
        const std::size_t otherMark = (step.who == red ? black : red)->notifyMark();
        const std::size_t ownMark = step.who->notifyMark();
        // Fatal on purpose: each later step assumes the board this one leaves, so going on after a
        // refusal would only produce misleading failures.
        ASSERT_EQ(moveResult(*step.who, step.fx, step.fy, step.tx, step.ty), "SUCCESS");
        EXPECT_EQ(moveText(*step.who, ownMark), step.text);
        EXPECT_EQ(moveText(step.who == red ? *black : *red, otherMark), step.text);
    }

    for (Player *player : {red, black}) {
        // Marks belong to one player's own stream of notices, so Red's mark means nothing for
        // Black.
        const std::size_t mark = player == red ? redMark : blackMark;
        const auto end =
            player->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, mark);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->MatchId, paired.match.Id);
        EXPECT_EQ(end->Type, int(match::EEndType::Normal));
        EXPECT_EQ(end->Winner, red->userId);
        EXPECT_EQ(end->Loser, black->userId);
        EXPECT_EQ(end->GoldWin, kStakeLevels[0].goldCost);
        EXPECT_EQ(end->WinnerEloInc, 16); // equal ratings: half the factor
        EXPECT_EQ(end->LoserEloInc, -16);
        // Five moves, four clock starts after them plus the first: no clock after the mate.
        EXPECT_EQ(player->countNotifies(OperationCode::NOTIFY_CHESS_MOVE, mark), 5);
        EXPECT_EQ(player->countNotifies(OperationCode::NOTIFY_UPDATE_CLOCK, mark), 4);
    }
    // In these pushes Value is the new total and IncValue the signed change, so the loser's
    // IncValue is negative.
    const auto redElo =
        red->waitNotifyPayload<net::UpdateMoneyData>(OperationCode::NOTIFY_UPDATE_ELO, redMark);
    const auto redGold =
        red->waitNotifyPayload<net::UpdateMoneyData>(OperationCode::NOTIFY_UPDATE_GOLD, redMark);
    const auto blackGold =
        black->waitNotifyPayload<net::UpdateMoneyData>(OperationCode::NOTIFY_UPDATE_GOLD, blackMark);
    ASSERT_TRUE(redElo && redGold && blackGold);
    EXPECT_EQ(redElo->Value, redBefore.elo + 16);
    EXPECT_EQ(redElo->IncValue, 16);
    EXPECT_EQ(redGold->Value, redBefore.gold + kStakeLevels[0].goldCost);
    EXPECT_EQ(blackGold->Value, blackBefore.gold - kStakeLevels[0].goldCost);
    EXPECT_EQ(blackGold->IncValue, -kStakeLevels[0].goldCost);
    // The pushed total and the stored one must agree, otherwise a client would show a different
    // balance after its next login.
    EXPECT_EQ(standingOf(fixture, red->userId).gold, redGold->Value);
    EXPECT_EQ(standingOf(fixture, black->userId).elo, blackBefore.elo - 16);
    const net::DomainUserStat redStats = fixture.server->users().stats(red->userId);
    EXPECT_EQ(redStats.Win, 1);
    EXPECT_EQ(redStats.WinUp, 0);
    EXPECT_EQ(fixture.server->users().stats(black->userId).Lose, 1);

    // Over: the players are free again and a further move is refused.
    EXPECT_EQ(moveResult(*black, 4, 0, 5, 0), "FAILED");
    EXPECT_EQ(fixture.service().matchOf(red->userId), nullptr);
}

// All cases run against the same untouched match with Red to move. Because a refusal must leave no
// trace, their order does not matter, and a case that did change something would also break the
// checks after the loop.
TEST_F(MatchPlay, RequestsOutOfPlaceAreRefusedAndChangeNothing)
{
    // Wraps raw text as a payload, for the cases writeRecord cannot produce because it writes only
    // well-formed records.
    const auto bad = [](std::string json) { return std::optional<std::string>(std::move(json)); };
    struct Case
    {
        const char *name;
        Player *who;
        std::string_view operation;
        // An empty optional sends the request with no payload at all, which is a different case
        // from a payload that cannot be read.
        std::optional<std::string> data;
    };
    // The board has files 0 to 8 and ranks 0 to 9, so 0,10 and 9,9 lie one step outside it. The
    // move 1,0 to 2,2 is a proper horse move for Black, so in the first case only the turn order
    // can refuse it, and in the third only the ownership of the piece.
    const std::vector<Case> cases = {
        {"Black moves first", black, OperationCode::CHESS_MOVE,
         net::writeRecord(net::ChessMoveRequestData(1, 0, 2, 2))},
        {"a horse move no horse can make", red, OperationCode::CHESS_MOVE,
         net::writeRecord(net::ChessMoveRequestData(1, 9, 1, 7))},
        {"moving the opponent's piece", red, OperationCode::CHESS_MOVE,
         net::writeRecord(net::ChessMoveRequestData(1, 0, 2, 2))},
        {"moving from an empty cell", red, OperationCode::CHESS_MOVE,
         net::writeRecord(net::ChessMoveRequestData(4, 5, 4, 4))},
        {"a destination off the board", red, OperationCode::CHESS_MOVE,
         net::writeRecord(net::ChessMoveRequestData(0, 9, 0, 10))},
        {"an origin off the board", red, OperationCode::CHESS_MOVE,
         net::writeRecord(net::ChessMoveRequestData(-1, 9, 0, 8))},
        {"a move without payload", red, OperationCode::CHESS_MOVE, std::nullopt},
        {"a move that does not read", red, OperationCode::CHESS_MOVE, bad(R"({"FromX":"one"})")},
        {"a move payload that is no JSON", red, OperationCode::CHESS_MOVE, bad("FromX=1")},
        {"legal moves of the opponent's piece", red, OperationCode::GET_VALID_MOVES,
         net::writeRecord(net::BoardPosition(1, 0))},
        {"legal moves when it is not his turn", black, OperationCode::GET_VALID_MOVES,
         net::writeRecord(net::BoardPosition(1, 0))},
        {"legal moves of an empty cell", red, OperationCode::GET_VALID_MOVES,
         net::writeRecord(net::BoardPosition(4, 4))},
        {"legal moves off the board", red, OperationCode::GET_VALID_MOVES,
         net::writeRecord(net::BoardPosition(9, 9))},
        {"answering a draw nobody offered", black, OperationCode::ANSWER_DRAW,
         net::writeRecord(net::AnswerForDrawRequestData(true))},
        {"an emoji with a negative index", red, OperationCode::SEND_EMOJI,
         net::writeRecord(net::IntegerMessageData(-1))},
        {"watching while playing", red, OperationCode::WATCH_MATCH,
         net::writeRecord(net::IntegerMessageData(paired.match.Id))},
        {"searching while playing", red, OperationCode::FIND_GAME,
         net::writeRecord(net::FindGameRequestData(1, 0))},
        {"stopping a search while playing", red, OperationCode::STOP_FIND_GAME, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t responses = c.who->responseMark();
        const std::size_t redMark = red->notifyMark();
        const std::size_t blackMark = black->notifyMark();
        c.who->client.request(c.operation, c.data);
        EXPECT_EQ(c.who->waitResult(c.operation, responses), "FAILED");
        // Checked after the response has come, so a notice sent ahead of the refusal would have
        // moved the mark.
        EXPECT_EQ(red->notifyMark(), redMark);
        EXPECT_EQ(black->notifyMark(), blackMark);
    }
    // Looks at the server's match itself, since a move could have been recorded without any client
    // hearing of it.
    const Match *match = fixture.service().matchOf(red->userId);
    ASSERT_TRUE(match);
    EXPECT_TRUE(match->moves().empty());
    EXPECT_EQ(match->sideToMove(), match::PieceColor::Red);
    // The match goes on as if nothing had been asked.
    const std::size_t blackMark = black->notifyMark();
    EXPECT_EQ(moveResult(*red, 1, 9, 2, 7), "SUCCESS");
    EXPECT_EQ(moveText(*black, blackMark), "R1927HNFFFF");
}

// The horse on 1,9 could reach 0,7, 2,7 and 3,8 by its shape, but the elephant on 2,9 blocks its
// leg towards 3,8, so two cells remain.
TEST_F(MatchPlay, LegalMovesOfAPieceOnItsTurn)
{
    const std::size_t from = red->responseMark();
    red->client.request(OperationCode::GET_VALID_MOVES, net::BoardPosition(1, 9));
    const auto answer = red->waitResponse(OperationCode::GET_VALID_MOVES, from);
    ASSERT_TRUE(answer && answer->Data);
    EXPECT_EQ(answer->ErrorCode, "SUCCESS");
    const auto moves = net::readRecord<net::ValidMoves>(*answer->Data);
    ASSERT_TRUE(moves && moves->ListMoves);
    EXPECT_EQ(moves->X, 1);
    EXPECT_EQ(moves->Y, 9);
    std::vector<std::pair<int, int>> cells;
    for (const net::BoardPosition &cell : *moves->ListMoves)
        cells.emplace_back(cell.X, cell.Y);
    // The order of the cells in the answer is not part of what is tested, so they are sorted
    // before comparing.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 7}, {2, 7}}));
}

// Black gives up on Red's turn, so surrender does not depend on whose move it is. Repeating it
// after the end must succeed without settling a second time.
TEST_F(MatchPlay, SurrenderEndsTheMatchForTheOtherSide)
{
    const std::size_t redMark = red->notifyMark();
    const std::size_t blackMark = black->notifyMark();
    EXPECT_EQ(black->call(OperationCode::SURRENDER), "SUCCESS");
    for (Player *player : {red, black}) {
        const auto end = player->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END,
                                                                        player == red ? redMark : blackMark);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->Type, int(match::EEndType::Surrender));
        EXPECT_EQ(end->Winner, red->userId);
        EXPECT_EQ(end->Loser, black->userId);
    }
    // Waits for the gold push before reading the standing, so that the numbers kept for comparison
    // are the settled ones.
    ASSERT_TRUE(black->client.waitNotify(OperationCode::NOTIFY_UPDATE_GOLD, blackMark));
    const Standing after = standingOf(fixture, black->userId);
    // Leaving the screen afterwards sends another surrender: answered, nothing more changes.
    EXPECT_EQ(black->call(OperationCode::SURRENDER), "SUCCESS");
    EXPECT_EQ(red->call(OperationCode::SURRENDER), "SUCCESS");
    EXPECT_EQ(standingOf(fixture, black->userId).gold, after.gold);
    EXPECT_EQ(standingOf(fixture, black->userId).elo, after.elo);
    // One end notice for Black and one rating push for Red show that the repeated surrenders set
    // off no second settlement.
    EXPECT_EQ(black->countNotifies(OperationCode::NOTIFY_MATCH_END, blackMark), 1);
    EXPECT_EQ(red->countNotifies(OperationCode::NOTIFY_UPDATE_ELO, redMark), 1);
}

// Follows an offer through its states: while one is open the asker can neither repeat nor accept
// it, after a refusal he must wait until a move has been played, and an accepted one ends the
// match.
TEST_F(MatchPlay, ADrawOfferRefusedThenAccepted)
{
    const std::size_t redMark = red->notifyMark();
    const std::size_t blackMark = black->notifyMark();
    EXPECT_EQ(red->call(OperationCode::ASK_FOR_DRAW), "SUCCESS");
    ASSERT_TRUE(black->client.waitNotify(OperationCode::NOTIFY_ASK_FOR_DRAW, blackMark));
    EXPECT_EQ(red->call(OperationCode::ASK_FOR_DRAW), "FAILED") << "one offer at a time";
    EXPECT_EQ(red->call(OperationCode::ANSWER_DRAW, net::AnswerForDrawRequestData(true)), "FAILED")
        << "the asker cannot accept his own offer";
    EXPECT_EQ(black->call(OperationCode::ANSWER_DRAW, net::AnswerForDrawRequestData(false)), "SUCCESS");
    ASSERT_TRUE(red->client.waitNotify(OperationCode::NOTIFY_ANSWER_DRAW, redMark));
    EXPECT_EQ(red->call(OperationCode::ASK_FOR_DRAW), "FAILED") << "no second offer before a move";

    ASSERT_EQ(moveResult(*red, 1, 9, 2, 7), "SUCCESS");
    // A fresh mark, because the notice of the first offer is already in Black's stream and would
    // satisfy the wait below at once.
    const std::size_t blackOffer = black->notifyMark();
    EXPECT_EQ(red->call(OperationCode::ASK_FOR_DRAW), "SUCCESS");
    ASSERT_TRUE(black->client.waitNotify(OperationCode::NOTIFY_ASK_FOR_DRAW, blackOffer));
    EXPECT_EQ(black->call(OperationCode::ANSWER_DRAW, net::AnswerForDrawRequestData(true)), "SUCCESS");
    for (Player *player : {red, black}) {
        const auto end = player->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END,
                                                                        player == red ? redMark : blackMark);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->Type, int(match::EEndType::Draw));
        EXPECT_EQ(end->DrawReason, int(match::EDrawReason::Agreed));
        // A draw has neither winner nor loser, and both ids are sent as 0.
        EXPECT_EQ(end->Winner, 0);
        EXPECT_EQ(end->Loser, 0);
        const auto elo = player->waitNotifyPayload<net::UpdateMoneyData>(OperationCode::NOTIFY_UPDATE_ELO,
                                                                         player == red ? redMark : blackMark);
        ASSERT_TRUE(elo);
        // With equal ratings a draw moves nobody's rating, yet the push is still sent, with a
        // change of 0.
        EXPECT_EQ(elo->IncValue, 0);
    }
    EXPECT_EQ(fixture.server->users().stats(red->userId).Draw, 1);
    // The offer lapses with the match.
    EXPECT_EQ(black->call(OperationCode::ASK_FOR_DRAW), "FAILED");
}

// Time moves only when the test advances the fixture's clock, so the limits can be checked to the
// millisecond without real waiting.
TEST_F(MatchPlay, TheSideToMoveLosesWhenItsTurnTimeRunsOut)
{
    ASSERT_EQ(moveResult(*red, 1, 9, 2, 7), "SUCCESS");
    const std::size_t redMark = red->notifyMark();
    fixture.clock.advance(29s);
    EXPECT_EQ(moveResult(*black, 1, 0, 2, 2), "SUCCESS");
    const auto clock =
        red->waitNotifyPayload<net::NotifyUpdateClockInfo>(OperationCode::NOTIFY_UPDATE_CLOCK, redMark);
    ASSERT_TRUE(clock);
    // Red moved before any time passed and keeps his full 300000 ms. Black used 29 s, so 300000 -
    // 29000 leaves 271000, and Red's new turn starts with a full 30000.
    EXPECT_EQ(clock->RedClock, 300000);
    EXPECT_EQ(clock->BlackClock, 271000);
    EXPECT_EQ(clock->TurnTime, 30000);

    const std::size_t blackMark = black->notifyMark();
    // One millisecond short of Red's 30 s: the match must still be running here and end on the
    // next millisecond.
    fixture.clock.advance(29999ms);
    EXPECT_FALSE(fixture.service().matchOf(red->userId)->isOver());
    fixture.clock.advance(1ms);
    const auto end =
        black->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, blackMark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Type, int(match::EEndType::OutOfTime));
    EXPECT_EQ(end->Winner, black->userId);
    EXPECT_EQ(moveResult(*red, 2, 7, 1, 9), "FAILED");
}

TEST_F(MatchPlay, EmojiReachTheWholeMatchWithTheSender)
{
    // The test owns the watcher through this pointer, while red and black are the fixture's, which
    // is why the array below holds plain pointers to all three.
    auto watcher = fixture.guest();
    ASSERT_EQ(watcher->call(OperationCode::WATCH_MATCH, net::IntegerMessageData(paired.match.Id)), "SUCCESS");
    // In the same order as the array of players below, since one index is used for both.
    const std::size_t marks[3] = {red->notifyMark(), black->notifyMark(), watcher->notifyMark()};
    EXPECT_EQ(black->call(OperationCode::SEND_EMOJI, net::IntegerMessageData(103)), "SUCCESS");
    Player *everyone[3] = {red, black, watcher.get()};
    for (int i = 0; i < 3; ++i) {
        const auto emoji =
            everyone[i]->waitNotifyPayload<net::NotifyEmojiData>(OperationCode::NOTIFY_EMOJI, marks[i]);
        ASSERT_TRUE(emoji) << i;
        EXPECT_EQ(emoji->UserId, black->userId);
        EXPECT_EQ(emoji->Index, 103);
    }
    // Only players talk; a watcher's emoji and an index past the table are refused.
    EXPECT_EQ(watcher->call(OperationCode::SEND_EMOJI, net::IntegerMessageData(1)), "FAILED");
    // The first index past the allowed range, so the limit itself is tested and not just some
    // large number.
    EXPECT_EQ(red->call(OperationCode::SEND_EMOJI, net::IntegerMessageData(kLargestMessageIndex + 1)),
              "FAILED");
    // Still one: neither refused emoji was passed on to Red.
    EXPECT_EQ(red->countNotifies(OperationCode::NOTIFY_EMOJI, marks[0]), 1);
}
