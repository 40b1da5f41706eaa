/*
 * Checks the rules for single moves: which are legal, when the side to move has lost, what playing
 * a move reports, and that taking a move back leaves no trace. The case tables hold small
 * positions as FEN text, parsed afresh for each row, so rows share no state. The last two tests
 * play random games instead and compare two ways to the same answer: a position after undo with
 * the one before, a board reached by play with one set up by hand, and isLegal with the generated
 * list.
 */
#include "server/rules/PlayedMove.h"
#include "server/rules/Position.h"
#include "tests/rules/RulesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace pavonex::rules {
namespace {

// One row of the legality table. The FEN also names the side to move, and the move is judged for
// that side.
struct LegalityCase
{
    // Shown when the check fails and, through caseName, used as the test's name, so two rows must
    // still differ once spaces and punctuation have become '_'.
    const char *rule;
    const char *fen;
    Move move;
    bool legal;
};

// Small positions, one rule each; moves in board coordinates (file, rank; rank 9 is Red's back rank).
const char *const kHorse = "4k4/9/9/9/2nNn4/3p5/2P1P4/9/9/3K5 w - - 0 1";
// The soldier on (3, 6) sits on the eye between (2, 5) and (4, 7). The elephant on (6, 5) reaches
// the same point through (5, 6), which is empty, so only the eye separates the two verdicts.
const char *const kElephant = "3ak4/4a4/4b4/9/2b6/2B3B2/3p5/9/4C4/3AKA3 w - - 0 1";
// The board of kElephant with the cannon moved from (4, 8) to (4, 7): the advisor needs the palace
// centre empty, while the elephants above need (4, 7) empty.
const char *const kPalace = "3ak4/4a4/4b4/9/2b6/2B3B2/3p5/4C4/9/3AKA3 w - - 0 1";
// Black's cannon on (4, 2) has Red's chariot right below it on (4, 3) and Red's soldier further
// down on (4, 7). The chariot is thus an illegal capture when taken directly and the screen when
// the soldier is taken.
const char *const kCannon = "2b1ka3/4a4/4c4/2p1R1p2/9/2C3C2/9/4P4/9/3K5 b - - 0 1";
// Red's cannon looks up an empty file 4 at Black's general, which is no check until some piece
// lands between them. Red's general stands on file 3, so that file is closed to Black's general as
// well.
const char *const kCannonCheck = "4k4/9/9/9/r8/9/9/4C4/9/3K5 b - - 0 1";
// The horse on (4, 1) is all that shields Black's general from the chariot on (4, 5). Of the
// general's two sideways steps, (5, 0) is free and (3, 0) faces Red's general down an open file.
const char *const kPinnedHorse = "4k4/4n4/9/9/9/4R4/9/9/9/3K5 b - - 0 1";
// The horse's jump to (3, 2) has a free leg on (4, 3), so it can be refused only because it leaves
// the generals facing each other.
const char *const kFacingGenerals = "4k4/9/9/9/4n4/9/9/9/9/4K4 b - - 0 1";
// Soldiers at each stage: on the last rank (0, 0), across the river on (2, 3), and still at home
// on (8, 5) with an enemy straight ahead. The soldier on (4, 3) keeps the generals apart.
const char *const kSoldiers = "P3k4/9/9/2P1P1P2/P7p/p7P/9/9/9/4K4 w - - 0 1";

// Rows come mostly in pairs, a refused move beside a similar allowed one, so that a rule applied
// too strictly fails as surely as one applied too loosely.
const std::vector<LegalityCase> kXiangqiCases = {
    {"horse with a free leg", kHorse, mv(3, 4, 2, 2), true},
    {"horse leg blocked by an enemy", kHorse, mv(3, 4, 1, 5), false},
    {"horse leg blocked to the right", kHorse, mv(3, 4, 5, 3), false},
    {"elephant with a free eye", kElephant, mv(2, 5, 0, 7), true},
    {"elephant eye blocked", kElephant, mv(2, 5, 4, 7), false},
    {"the other elephant reaches the same point", kElephant, mv(6, 5, 4, 7), true},
    {"elephant may not cross the river", kElephant, mv(2, 5, 0, 3), false},
    {"elephant steps back from the river bank", kElephant, mv(6, 5, 8, 7), true},
    {"advisor inside the palace", kPalace, mv(3, 9, 4, 8), true},
    {"advisor may not leave the palace", kPalace, mv(3, 9, 2, 8), false},
    {"general steps inside the palace", kSoldiers, mv(4, 9, 3, 9), true},
    {"general may not leave the palace", kHorse, mv(3, 9, 2, 9), false},
    {"cannon may not capture without a screen", kCannon, mv(4, 2, 4, 3), false},
    {"cannon captures over one screen", kCannon, mv(4, 2, 4, 7), true},
    {"cannon may not move quietly over a piece", kCannon, mv(4, 2, 4, 5), false},
    {"cannon moves quietly along an open rank", kCannon, mv(4, 2, 0, 2), true},
    {"soldier steps one point only", kCannon, mv(2, 3, 2, 5), false},
    {"a piece may not become the screen of a check", kCannonCheck, mv(0, 4, 4, 4), false},
    {"the same piece elsewhere on its rank", kCannonCheck, mv(0, 4, 1, 4), true},
    {"general may not step onto an open file facing the other", kCannonCheck, mv(4, 0, 3, 0), false},
    {"general steps along its file behind nothing", kCannonCheck, mv(4, 0, 4, 1), true},
    {"piece pinned by a chariot", kPinnedHorse, mv(4, 1, 3, 3), false},
    {"general leaves the pinned file", kPinnedHorse, mv(4, 0, 5, 0), true},
    {"general may not face the other general", kPinnedHorse, mv(4, 0, 3, 0), false},
    {"the last piece between the generals may not leave", kFacingGenerals, mv(4, 4, 3, 2), false},
    {"general may step towards the other behind a blocker", kFacingGenerals, mv(4, 0, 4, 1), true},
    {"soldier on the last rank moves sideways", kSoldiers, mv(0, 0, 1, 0), true},
    {"soldier never moves backwards", kSoldiers, mv(0, 0, 0, 1), false},
    {"soldier across the river moves sideways", kSoldiers, mv(2, 3, 1, 3), true},
    {"soldier across the river moves forward", kSoldiers, mv(2, 3, 2, 2), true},
    {"soldier across the river never moves back", kSoldiers, mv(2, 3, 2, 4), false},
    {"soldier on its own side may not move sideways", kSoldiers, mv(8, 5, 7, 5), false},
    {"soldier on its own side captures forward", kSoldiers, mv(8, 5, 8, 4), true},
};

// Empty on purpose: the fixture only carries the parameter, which makes each row a separate test,
// so one broken rule does not hide the rest.
class XiangqiLegality : public ::testing::TestWithParam<LegalityCase>
{};

TEST_P(XiangqiLegality, MoveIsJudgedByTheRule)
{
    const LegalityCase &c = GetParam();
    const auto pos = Position::fromFen(c.fen);
    // An ASSERT, since the next line dereferences the optional, which must not be empty.
    ASSERT_TRUE(pos.has_value()) << c.fen;
    EXPECT_EQ(pos->isLegal(c.move), c.legal) << c.rule;
}

// GoogleTest takes only letters, digits and '_' in a parameter name, hence caseName: "horse with a
// free leg" runs as horse_with_a_free_leg.
INSTANTIATE_TEST_SUITE_P(Rules, XiangqiLegality, ::testing::ValuesIn(kXiangqiCases),
                         [](const auto &info) { return caseName(info.param.rule); });

TEST(GameEnd, MateAndNoLegalMoveBothLoseForTheSideToMove)
{
    struct Case
    {
        const char *fen;
        GameState state;
        bool inCheck;
    };
    // In the checkmate, the chariot on (3, 1) is guarded by the one behind it and (4, 0) faces
    // Red's general. In the lock mate nothing attacks (3, 0), but the chariot on (4, 1) covers
    // both (3, 1) and (4, 0). The last row drops the guard, so the general has a way out of check.
    const std::vector<Case> cases = {
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1", GameState::Ongoing, false},
        {"3k5/3R5/3R5/9/9/9/9/9/9/4K4 b - - 0 1", GameState::Checkmated, true},
        {"3k5/4R4/4R4/9/9/9/9/9/9/4K4 b - - 0 1", GameState::LockCheckmated, false},
        {"3k5/3R5/9/9/9/9/9/9/9/4K4 b - - 0 1", GameState::Ongoing, true}, // the general takes the chariot
    };
    for (const Case &c : cases) {
        const auto pos = Position::fromFen(c.fen);
        ASSERT_TRUE(pos.has_value()) << c.fen;
        EXPECT_EQ(pos->gameState(), c.state) << c.fen;
        EXPECT_EQ(pos->inCheck(), c.inCheck) << c.fen;
    }
}

TEST(PlayMove, ReportsCheckMateAndLockMateInTheMoveText)
{
    struct Case
    {
        const char *fen;
        Move move;
        const char *text;
    };
    // The digits are the two cells: 8131 goes from (8, 1) to (3, 1). The last three flags tell
    // check, mate and lock mate: TTF is a check that mates, FFT a lock mate without check, and TFF
    // a check that can be answered.
    const std::vector<Case> cases = {
        {"3k5/R7R/9/9/9/9/9/9/9/4K4 w - - 0 1", mv(8, 1, 3, 1), "R8131RNFTTF"},
        {"3k5/9/9/9/9/4R4/9/9/9/4K4 w - - 0 1", mv(4, 5, 4, 1), "R4541RNFFFT"},
        {"3k5/9/9/9/9/2R6/9/9/9/4K4 w - - 0 1", mv(2, 5, 2, 0), "R2520RNFTFF"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1", mv(1, 7, 1, 0),
         "R1710CHFFFF"},
    };
    for (const Case &c : cases) {
        auto pos = Position::fromFen(c.fen);
        ASSERT_TRUE(pos.has_value()) << c.fen;
        const auto played = playMove(*pos, c.move);
        ASSERT_TRUE(played.has_value()) << c.fen;
        for (const Viewer v : {Viewer::Red, Viewer::Black, Viewer::Watcher}) {
            EXPECT_EQ(played->infoFor(v).ToString(), c.text) << c.fen;
        }
    }
}

TEST(PlayMove, RefusesIllegalMovesAndLeavesThePosition)
{
    Position pos = Position::xiangqiStart();
    // Compared once after all the refusals, so a change made by any one of them shows.
    const std::string before = pos.fen();
    EXPECT_FALSE(playMove(pos, mv(0, 9, 0, 3)).has_value()); // chariot through its own soldier
    EXPECT_FALSE(playMove(pos, mv(0, 3, 0, 4)).has_value()); // Black's soldier on Red's turn
    EXPECT_FALSE(playMove(pos, mv(4, 4, 4, 5)).has_value()); // empty square
    EXPECT_EQ(pos.fen(), before);
}

TEST(Coordinates, MovesAndDestinationsUseBoardCells)
{
    const Position pos = Position::xiangqiStart();
    // Only the cells are looked at here; no position is passed, so legality plays no part. Files
    // run from 0 to 8 and ranks from 0 to 9, and the three refusals below step just outside.
    EXPECT_EQ(moveBetween({7, 9}, {6, 7}), mv(7, 9, 6, 7));
    EXPECT_FALSE(moveBetween({9, 0}, {0, 0}).has_value());
    EXPECT_FALSE(moveBetween({0, 0}, {0, 10}).has_value());
    EXPECT_FALSE(moveBetween({-1, 0}, {0, 0}).has_value());

    std::vector<Square> horse;
    for (const ChessCoordinate &c : legalDestinations(pos, {7, 9})) {
        horse.push_back(squareOf(c));
    }
    // The comparison is ordered, so the destinations must also come in this order. The horse's
    // sideways jump to (5, 8) is missing because the elephant on (6, 9) blocks its leg.
    EXPECT_EQ(horse, (std::vector<Square>{squareAt(6, 7), squareAt(8, 7)}));
    EXPECT_TRUE(legalDestinations(pos, {7, 0}).empty()); // Black's horse, not Black's turn
    EXPECT_TRUE(legalDestinations(pos, {4, 4}).empty()); // empty cell
    EXPECT_TRUE(legalDestinations(pos, {12, 4}).empty());
}

TEST(MakeUnmake, RandomGamesOfBothKindsRestoreEveryPosition)
{
    // A fixed seed, and the engine's output is set by the C++ standard, so a failing game can be
    // played again.
    std::mt19937_64 rng(7);
    for (int game = 0; game < 8; ++game) {
        Position pos = game % 2 ? Position::coUpStart(rng()) : Position::xiangqiStart();
        for (int ply = 0; ply < 120; ++ply) {
            MoveList moves;
            pos.generateLegalMoves(moves);
            // The game is over; going on would also take a remainder by zero when the next move is
            // picked.
            if (moves.empty()) {
                break;
            }
            const std::string fen = pos.fen();
            const std::uint64_t hash = pos.hash();
            for (const Move m : moves) {
                pos.makeMove(m);
                // Even a quiet move must change the key, as the other side is now to move.
                EXPECT_NE(pos.hash(), hash);
                pos.unmakeMove();
                // ASSERT rather than EXPECT: once an undo has gone wrong, every later comparison
                // in this game would fail too.
                ASSERT_EQ(pos.fen(), fen);
                ASSERT_EQ(pos.hash(), hash);
            }
            pos.makeMove(moves[static_cast<int>(rng() % static_cast<std::uint64_t>(moves.size()))]);
        }
        // A position reached by play and the same board set up afresh share one key.
        Position rebuilt;
        rebuilt.setKind(pos.kind());
        for (Square sq = 0; sq < kSquares; ++sq) {
            // A face-down piece needs both values, what it shows and what it really is; copying
            // only the first would lose the hidden role.
            rebuilt.put(sq, pos.at(sq), pos.trueRoleAt(sq));
        }
        // The game may have stopped after an odd number of plies, and the same board with the
        // other side to move has another key.
        rebuilt.setSideToMove(pos.sideToMove());
        EXPECT_EQ(rebuilt.hash(), pos.hash());
        EXPECT_EQ(rebuilt.legalMoves().size(), pos.legalMoves().size());
    }
}

// One move is judged on its own exactly as the full list of legal moves judges it, for every pair
// of cells, along random games of both kinds (pins, checks, facing generals and face-down pieces).
TEST(Legality, OneMoveIsJudgedAsTheFullListJudgesIt)
{
    std::mt19937_64 rng(11);
    for (int game = 0; game < 6; ++game) {
        Position pos = game % 2 ? Position::coUpStart(rng()) : Position::xiangqiStart();
        for (int ply = 0; ply < 100; ++ply) {
            const MoveList moves = pos.legalMoves();
            if (moves.empty()) {
                break;
            }
            for (Square from = 0; from < kSquares; ++from) {
                // Every pair counts, including a cell to itself, empty cells and the opponent's
                // pieces, which isLegal must refuse without help from the generator.
                for (Square to = 0; to < kSquares; ++to) {
                    const Move m(from, to);
                    const bool listed = std::find(moves.begin(), moves.end(), m) != moves.end();
                    // Equality catches both errors: a move isLegal lets through that the list
                    // lacks, and a listed move it refuses.
                    ASSERT_EQ(pos.isLegal(m), listed) << pos.fen() << " " << int(from) << "->" << int(to);
                }
            }
            pos.makeMove(moves[static_cast<int>(rng() % static_cast<std::uint64_t>(moves.size()))]);
        }
    }
}

} // namespace
} // namespace pavonex::rules
