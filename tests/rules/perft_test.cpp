/*
 * Counts the leaf positions of the move tree and compares them with known totals, which exposes
 * errors in move generation that single-move tests can miss. Each table row is parsed once, then
 * counted to growing depths on the same Position, which must come back unchanged. The divide test
 * splits a total by first move and checks the engine's move names, and the command tests run the
 * same counts through runPerftCommand, looking at its printed lines and its return value.
 */
#include "server/rules/Perft.h"
#include "server/rules/PerftCommand.h"
#include "tests/rules/RulesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace pavonex::rules {
namespace {

constexpr const char *kStartFen = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1";

// Node counts by depth (index 0 is depth 1), taken from the reference engine for these positions.
struct PerftCase
{
    // Used unchanged as the test name, so it may hold only letters, digits and underscores.
    const char *name;
    const char *fen;
    // The length of the list sets how deep the row is counted, so a costly position can simply
    // have fewer entries.
    std::vector<std::uint64_t> counts;
};

// The bare generals can be checked by hand. Red's general on (4, 9) may go to (5, 9) or (4, 8),
// but not to (3, 9), where it would face Black's, which gives 2. Black then has two replies to the
// first move and one to the second, which gives 3. The two rows of zeros have no legal first move,
// so no depth has any leaves.
const std::vector<PerftCase> kPerftCases = {
    {"start", kStartFen, {44, 1920, 79666, 3290240}},
    {"horse_legs_blocked_by_both_sides", "4k4/9/9/9/2nNn4/3p5/2P1P4/9/9/3K5 w - - 0 1", {6, 108, 990, 15659}},
    {"elephant_eyes_and_river", "3ak4/4a4/4b4/9/2b6/2B3B2/3p5/4C4/9/3AKA3 w - - 0 1", {19, 148, 2748, 25293}},
    {"cannon_screens_on_the_palace_file",
     "2b1ka3/4a4/4c4/2p1R1p2/9/2C3C2/9/4P4/9/3K5 b - - 0 1",
     {15, 488, 7671, 260951}},
    {"horse_pinned_by_flying_general", "4k4/9/9/9/4n4/9/9/9/9/4K4 b - - 0 1", {3, 7, 66, 148}},
    {"bare_generals_may_not_face", "3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1", {2, 3, 6, 14}},
    {"checkmated", "3k5/3R5/3R5/9/9/9/9/9/9/4K4 b - - 0 1", {0, 0, 0}},
    {"no_legal_move_without_check", "3k5/4R4/4R4/9/9/9/9/9/9/4K4 b - - 0 1", {0, 0, 0}},
    {"soldiers_across_the_river_and_on_the_last_rank",
     "P3k4/9/9/2P1P1P2/P7p/p7P/9/9/9/4K4 w - - 0 1",
     {14, 80, 1150, 6373}},
    {"middle_game_red",
     "1n1akab1r/r8/4b3n/p1p6/4p3p/2C3B2/P1c1P3P/9/9/1RBAK3R w - - 0 1",
     {31, 1053, 34578, 1184892}},
    {"middle_game_black",
     "2ba1a2r/3k5/4b1n1n/1C2p1R2/9/9/2r1P1P1P/9/9/1RBAKAB2 b - - 0 1",
     {32, 1054, 33445, 1151562}},
    {"cannon_and_chariot_attack",
     "5R1Cn/4k4/8b/4p1p2/8p/8P/2P3P2/4B4/9/1N1AKA3 w - - 0 1",
     {37, 302, 11414, 99450}},
    {"general_off_the_back_rank",
     "3a1a3/4k4/b8/4p3p/2P6/P3P4/8P/9/4K2p1/2B6 w - - 0 1",
     {12, 130, 1476, 15608}},
    {"double_chariot_checks", "3ak1b2/4a4/2n3r2/9/6p2/p8/9/9/3K5/5r3 w - - 0 1", {2, 75, 154, 5662}},
    {"lone_chariot_against_general", "4R4/5k3/9/9/9/9/9/4B4/4A4/3AK1B2 w - - 0 1", {21, 35, 763, 1425}},
    {"soldiers_near_the_palace", "3k5/9/3P5/8P/9/9/6P2/Bp7/4K4/3A5 w - - 0 1", {12, 39, 412, 1406}},
    {"developed_black",
     "2b1ka3/4a4/4b4/p1p1p1p1p/9/P1P3B2/4P1P1N/2N6/9/3AK1B2 b - - 0 1",
     {13, 247, 3152, 58123}},
    {"cannon_behind_the_lines",
     "2b3b2/4k4/6r2/p5p2/2pNp2C1/9/9/9/3K2c2/9 b - - 0 1",
     {29, 541, 15434, 297817}},
};

class PerftTable : public ::testing::TestWithParam<PerftCase>
{};

TEST_P(PerftTable, MatchesReferenceCountsAtEveryDepth)
{
    const PerftCase &c = GetParam();
    // Not const, because perft plays its moves on this object.
    auto pos = Position::fromFen(c.fen);
    ASSERT_TRUE(pos.has_value()) << c.fen;
    const std::string fenBefore = pos->fen();
    const std::uint64_t hashBefore = pos->hash();
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
        // EXPECT lets the deeper counts run after a mismatch; the shallowest depth that fails is
        // the easiest place to start looking.
        EXPECT_EQ(perft(*pos, static_cast<int>(i) + 1), c.counts[i]) << c.name << " depth " << i + 1;
    }
    // Checked once after all depths, so a move left unmade in any of them shows here or in a later
    // count.
    EXPECT_EQ(pos->fen(), fenBefore);
    EXPECT_EQ(pos->hash(), hashBefore);
}

INSTANTIATE_TEST_SUITE_P(Xiangqi, PerftTable, ::testing::ValuesIn(kPerftCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Perft, DivideSumsToTheTotalAndNamesMovesLikeTheEngine)
{
    Position pos = Position::xiangqiStart();
    // One entry for each first move, with the number of leaves below it; the 44 entries and their
    // sum of 1920 match the first two counts of the start row.
    const auto divide = perftDivide(pos, 2);
    ASSERT_EQ(divide.size(), 44u);
    std::uint64_t total = 0;
    bool sawCentralCannon = false;
    for (const auto &[move, nodes] : divide) {
        total += nodes;
        // Files become letters from a, and ranks are counted from Red's side as 10 minus the board
        // rank, so (7, 7) to (4, 7) is h3e3.
        if (engineMoveText(move) == "h3e3") {
            sawCentralCannon = true;
            EXPECT_EQ(move, mv(7, 7, 4, 7));
        }
    }
    EXPECT_EQ(total, 1920u);
    // Without this, the comparison inside the loop would be skipped unnoticed if no move had that
    // name.
    EXPECT_TRUE(sawCentralCannon);
    // Board rank 0 becomes 10, the one rank with two digits, so engine move texts don't all have
    // the same length.
    EXPECT_EQ(engineMoveText(mv(1, 0, 2, 2)), "b10c8");
}

TEST(Perft, FaceDownStartMovesExactlyLikeTheXiangqiStart)
{
    // Every face-down piece moves as the piece of its starting point, so the first ply is the same.
    for (const std::uint64_t seed : {1ull, 42ull, 987654321ull}) {
        // The seed may change what lies under the pieces but not this count.
        Position pos = Position::coUpStart(seed);
        EXPECT_EQ(perft(pos, 1), 44u) << seed;
    }
}

// getline doesn't report an extra empty line after the final newline, so the number of lines
// equals the number printed.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(PerftCommand, PrintsOneLinePerMoveAndTheTotalLast)
{
    std::ostringstream out;
    EXPECT_EQ(runPerftCommand(kStartFen, 3, out), 0);
    const auto lines = linesOf(out.str());
    // One line for each of the 44 first moves, plus the total.
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines.back(), "79666");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "h3e3: 1564"), lines.end());
}

TEST(PerftCommand, DepthZeroCountsTheRoot)
{
    std::ostringstream out;
    EXPECT_EQ(runPerftCommand(kStartFen, 0, out), 0);
    // With no move to make, the root is itself the only leaf, so just the total is printed.
    EXPECT_EQ(out.str(), "1\n");
}

TEST(PerftCommand, RejectsBadInputWithAnErrorLine)
{
    struct Bad
    {
        std::string fen;
        int depth;
    };
    // The depths -1 and kMaxPerftDepth + 1 lie just outside the accepted range. The last FEN has
    // only nine ranks, so a nearly complete board is refused as well.
    for (const Bad &bad : std::vector<Bad>{{"not a position", 2},
                                           {kStartFen, -1},
                                           {kStartFen, kMaxPerftDepth + 1},
                                           {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9 w", 1}}) {
        std::ostringstream out;
        EXPECT_EQ(runPerftCommand(bad.fen, bad.depth, out), 2) << bad.fen << " " << bad.depth;
        // rfind with start position 0 can match only at the very beginning, which makes this a
        // prefix test.
        EXPECT_EQ(out.str().rfind("error: ", 0), 0u) << out.str();
    }
}

} // namespace
} // namespace pavonex::rules
