// The built-in player and the board a headless client keeps: legal moves only, chosen from what
// the side may know, and a client board that always matches the server's view of the same game.

#include "server/bot/ClientBoard.h"
#include "server/bots/BuiltinPlayer.h"
#include "server/rules/PlayedMove.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pavonex::server {
namespace {

using match::EGameKind;
using match::PieceColor;
using rules::Move;
using rules::Position;

Move between(int fromX, int fromY, int toX, int toY)
{
    return Move(rules::squareAt(fromX, fromY), rules::squareAt(toX, toY));
}

// Plays `plies` random legal moves (fewer when the game ends first).
void playRandomly(Position &pos, int plies, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    for (int i = 0; i < plies; ++i) {
        const rules::MoveList moves = pos.legalMoves();
        if (moves.empty())
            return;
        std::uniform_int_distribution<int> pick(0, moves.size() - 1);
        ASSERT_TRUE(rules::playMove(pos, moves[pick(random)]));
    }
}

// The same position with the true roles of each side's face-down pieces moved round by one: a side
// that sees only the view cannot tell the two apart.
Position withOtherDeal(Position pos)
{
    for (const PieceColor color : {PieceColor::Red, PieceColor::Black}) {
        std::vector<rules::Square> squares;
        std::vector<match::PieceRole> roles;
        for (rules::Square sq = 0; sq < rules::kSquares; ++sq) {
            const rules::Piece p = pos.at(sq);
            if (p != rules::kNoPiece && rules::isFaceDown(p) && rules::colorOf(p) == color) {
                squares.push_back(sq);
                roles.push_back(pos.trueRoleAt(sq));
            }
        }
        std::rotate(roles.begin(), roles.begin() + (roles.empty() ? 0 : 1), roles.end());
        for (std::size_t i = 0; i < squares.size(); ++i)
            pos.put(squares[i], pos.at(squares[i]), roles[i]);
    }
    return pos;
}

struct PositionCase
{
    const char *name;
    EGameKind kind;
    const char *fen;    // Xiangqi set-up; empty: the game's start
    std::uint64_t deal; // the face-down deal
    int randomPlies;    // random moves played from the set-up
};

class BuiltinPlayerPositions : public ::testing::TestWithParam<PositionCase>
{
protected:
    Position position() const
    {
        const PositionCase &c = GetParam();
        Position pos = c.kind == EGameKind::CoUp ? Position::coUpStart(c.deal)
                       : *c.fen                  ? *Position::fromFen(c.fen)
                                                 : Position::xiangqiStart();
        playRandomly(pos, c.randomPlies, c.deal + 17);
        return pos;
    }
};

TEST_P(BuiltinPlayerPositions, ChoosesALegalMoveFromTheViewAloneAtEveryDepth)
{
    const Position pos = position();
    ASSERT_FALSE(pos.legalMoves().empty()) << "the case should leave a move to play";
    const Position otherDeal = withOtherDeal(pos);
    const rules::Viewer viewer = rules::viewerOf(pos.sideToMove());
    ASSERT_EQ(rules::viewOf(pos, viewer).cells, rules::viewOf(otherDeal, viewer).cells);

    for (const int depth : {1, 2, 3}) {
        SCOPED_TRACE(depth);
        BuiltinPlayer player(7);
        BuiltinPlayer samePlayer(7);
        const auto move = player.chooseMove(rules::viewOf(pos, viewer), GetParam().kind, {depth, 30});
        ASSERT_TRUE(move);
        EXPECT_TRUE(pos.isLegal(*move));
        // The hidden roles differ, the view does not: so neither does the choice.
        const auto same =
            samePlayer.chooseMove(rules::viewOf(otherDeal, viewer), GetParam().kind, {depth, 30});
        EXPECT_EQ(same, move);
        EXPECT_TRUE(otherDeal.isLegal(*same));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltinPlayerPositions,
    ::testing::Values(PositionCase{"XiangqiStart", EGameKind::CoTuong, "", 0, 0},
                      PositionCase{"XiangqiMiddleGame", EGameKind::CoTuong, "", 3, 40},
                      PositionCase{"XiangqiLateGame", EGameKind::CoTuong, "", 5, 90},
                      // Red in check from a chariot on the d-file: only the escapes are legal.
                      PositionCase{"XiangqiInCheck", EGameKind::CoTuong, "4k4/9/9/9/9/3r5/9/9/4A4/3K5 w", 0,
                                   0},
                      PositionCase{"FaceDownStart", EGameKind::CoUp, "", 11, 0},
                      PositionCase{"FaceDownAfterCaptures", EGameKind::CoUp, "", 12, 30},
                      PositionCase{"FaceDownLate", EGameKind::CoUp, "", 13, 80},
                      PositionCase{"FaceDownBlackToMove", EGameKind::CoUp, "", 14, 21}),
    [](const auto &info) { return std::string(info.param.name); });

struct TacticCase
{
    const char *name;
    const char *fen;
    std::optional<Move> best; // no value: any move that leaves the opponent without a legal move
};

TEST(BuiltinPlayer, FindsTheMoveThatWinsMaterialOrTheGame)
{
    const std::vector<TacticCase> cases = {
        // The black chariot on the open file is free and attacks ours.
        {"takes a free chariot", "3k5/9/9/9/9/r8/9/9/9/R4K3 w", between(0, 9, 0, 5)},
        // Black in check from a chariot its horse can take.
        {"horse takes the checking chariot", "3k5/9/2n6/9/3R5/9/9/9/9/4K4 b", between(2, 2, 3, 4)},
        // The chariot on rank 1 shuts the king in and our general holds the d-file: a10 mates, and
        // shutting the f-file leaves Black without a move, which loses as well.
        {"ends the game in one", "4k4/8R/9/9/9/9/9/9/R8/3K5 w", std::nullopt},
    };
    for (const TacticCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pos = Position::fromFen(c.fen);
        ASSERT_TRUE(pos);
        for (const int depth : {2, 3}) {
            SCOPED_TRACE(depth);
            BuiltinPlayer player(1);
            const auto move = player.chooseMove(rules::viewOf(*pos, rules::viewerOf(pos->sideToMove())),
                                                EGameKind::CoTuong, {depth, 0});
            ASSERT_TRUE(move);
            if (c.best) {
                EXPECT_EQ(*move, *c.best);
                continue;
            }
            Position after = *pos;
            ASSERT_TRUE(rules::playMove(after, *move));
            EXPECT_TRUE(after.legalMoves().empty());
        }
    }
}

TEST(BuiltinPlayer, HasNoMoveWhenMatedOrWhenTheViewCannotBePlayed)
{
    auto mated = Position::fromFen("4k4/8R/9/9/9/9/9/9/R8/3K5 w");
    ASSERT_TRUE(mated);
    ASSERT_TRUE(rules::playMove(*mated, between(0, 8, 0, 0)));
    BuiltinPlayer player;
    EXPECT_FALSE(player.chooseMove(rules::viewOf(*mated, rules::Viewer::Black), EGameKind::CoTuong, {2, 0}));

    rules::PositionView noGeneral = rules::viewOf(Position::xiangqiStart(), rules::Viewer::Red);
    noGeneral.cells[rules::squareAt(4, 0)] = {};
    EXPECT_FALSE(player.chooseMove(noGeneral, EGameKind::CoTuong, {2, 0}));
    EXPECT_FALSE(seenPosition(noGeneral, EGameKind::CoTuong));

    // A face-down piece off every starting point cannot be: the view is refused, not guessed at.
    rules::PositionView stray = rules::viewOf(Position::coUpStart(1), rules::Viewer::Red);
    stray.cells[rules::squareAt(4, 4)] = {PieceColor::Black, match::PieceRole::None, true};
    EXPECT_FALSE(player.chooseMove(stray, EGameKind::CoUp, {2, 0}));
}

TEST(BuiltinPlayer, ValuesAFaceDownPieceByWhatItsSideHasNotShownYet)
{
    // Black has shown both chariots and both cannons (face up on the board): what stays face down is
    // worth less than at the start, when every role is still possible.
    const Position start = Position::coUpStart(3);
    const auto atStart = seenPosition(rules::viewOf(start, rules::Viewer::Red), EGameKind::CoUp);
    ASSERT_TRUE(atStart);
    EXPECT_EQ(atStart->faceDownValue[0], atStart->faceDownValue[1]);

    rules::PositionView shown = rules::viewOf(start, rules::Viewer::Red);
    // Reveal four Black pieces in place of the face-down ones on those points, as if moved back.
    const std::vector<std::pair<int, match::PieceRole>> reveals = {
        {rules::squareAt(0, 3), match::PieceRole::Chariot},
        {rules::squareAt(2, 3), match::PieceRole::Chariot},
        {rules::squareAt(4, 3), match::PieceRole::Cannon},
        {rules::squareAt(6, 3), match::PieceRole::Cannon}};
    for (const auto &[sq, role] : reveals)
        shown.cells[sq] = {PieceColor::Black, role, false};
    const auto later = seenPosition(shown, EGameKind::CoUp);
    ASSERT_TRUE(later);
    EXPECT_LT(later->faceDownValue[1], atStart->faceDownValue[1]);
    EXPECT_EQ(later->faceDownValue[0], atStart->faceDownValue[0]);
}

// ---- The client's board

bool sameView(const rules::PositionView &a, const rules::PositionView &b)
{
    return a.cells == b.cells && a.sideToMove == b.sideToMove && a.capturedBy == b.capturedBy;
}

TEST(ClientBoard, KeepsTheServersViewOfEverySeatFromTheMoveTextsAlone)
{
    for (const EGameKind kind : {EGameKind::CoUp, EGameKind::CoTuong}) {
        for (const std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " seed " << seed);
            Position pos = kind == EGameKind::CoUp ? Position::coUpStart(seed) : Position::xiangqiStart();
            std::vector<bot::ClientBoard> boards = {bot::ClientBoard(kind, PieceColor::Red),
                                                    bot::ClientBoard(kind, PieceColor::Black),
                                                    bot::ClientBoard(kind, PieceColor::None)};
            const rules::Viewer viewers[] = {rules::Viewer::Red, rules::Viewer::Black,
                                             rules::Viewer::Watcher};
            std::mt19937_64 random(seed);
            int captures = 0;
            for (int ply = 0; ply < 150; ++ply) {
                const rules::MoveList moves = pos.legalMoves();
                if (moves.empty())
                    break;
                std::uniform_int_distribution<int> pick(0, moves.size() - 1);
                const auto played = rules::playMove(pos, moves[pick(random)]);
                ASSERT_TRUE(played);
                captures += played->capturedRole != match::PieceRole::None;
                for (int v = 0; v < 3; ++v) {
                    std::string why;
                    ASSERT_TRUE(boards[v].apply(played->infoFor(viewers[v]), &why)) << why;
                    ASSERT_TRUE(sameView(boards[v].view(), rules::viewOf(pos, viewers[v])))
                        << "viewer " << v << " after ply " << ply;
                }
            }
            EXPECT_GT(captures, 0);
        }
    }
}

struct BadMoveCase
{
    const char *name;
    const char *text;
};

TEST(ClientBoard, RefusesAMoveThatDoesNotFitAndStaysAsItWas)
{
    const std::vector<BadMoveCase> cases = {
        {"the side not to move", "B7977HNFFFF"},       // Black moves first
        {"an empty origin", "R4544SNFFFF"},            // nothing on (4, 5)
        {"the opponent's piece", "R0010RNFFFF"},       // Black's chariot on (0, 0)
        {"an own piece as the victim", "R0919RHFFFF"}, // the chariot onto its own horse
    };
    for (const BadMoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        bot::ClientBoard board(EGameKind::CoTuong, PieceColor::Red);
        const rules::PositionView before = board.view();
        const auto move = match::MoveInfo::Parse(c.text);
        ASSERT_TRUE(move);
        std::string why;
        EXPECT_FALSE(board.apply(*move, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(sameView(board.view(), before));
        EXPECT_EQ(board.plies(), 0);
    }
    // A face-down piece must be named when it moves: the server reveals every piece it moves.
    bot::ClientBoard faceDown(EGameKind::CoUp, PieceColor::Red);
    const auto unnamed = match::MoveInfo::Parse("R0908NNFFFF");
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(faceDown.apply(*unnamed));
}

} // namespace
} // namespace pavonex::server
