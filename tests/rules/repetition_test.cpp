/*
 * Exercises the detector that rules on repeated positions, and the test for whether a move is a
 * chase. The detector is fed one ply at a time: the key of the position reached, the side that
 * moved, and flags for check, chase, capture and reveal; its verdict concerns the cycle that the
 * latest ply belongs to. Hand-written histories use invented keys, where only equality matters, so
 * they need no board. The last test takes keys and flags from a real Position and so joins the
 * parts.
 */
#include "server/rules/Repetition.h"
#include "tests/rules/RulesTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pavonex::rules {

// Verdicts read in failure messages.
void PrintTo(const RepetitionDetector::Verdict &v, std::ostream *os)
{
    // Indexed by the value of Kind, so the names must keep the enum's order, and a new kind needs
    // its name here or the lookup runs past the end. GoogleTest finds PrintTo through the
    // namespace of its argument, which is why it stands outside the unnamed one.
    static const char *const kinds[] = {"None", "Repetition", "PerpetualCheck", "PerpetualChase"};
    *os << kinds[static_cast<int>(v.kind)] << " culprit " << static_cast<int>(v.culprit) << " seen "
        << v.occurrences << (v.newRound ? " new round" : "");
}

namespace {

using Kind = RepetitionDetector::Kind;
using Ply = RepetitionDetector::Ply;

// Plies of a two-move cycle that returns to the start position (key 0): each side goes out and back.
// Flags per ply: 'c' check, 'h' chase, 'x' capture, 'r' reveal, '-' nothing.
std::vector<Ply> cycle(const std::string &redFlags, const std::string &blackFlags, int rounds = 1)
{
    // One round gives the keys 100, 101, 102, 0. The base key stays the same from round to round,
    // so a second round repeats the same four positions.
    std::vector<Ply> plies;
    std::uint64_t key = 100;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            for (const PieceColor mover : {PieceColor::Red, PieceColor::Black}) {
                // Each side makes two plies a round, so each flag string needs two characters;
                // they are used again in every round.
                const char f = (mover == PieceColor::Red ? redFlags : blackFlags)[i];
                Ply p;
                p.mover = mover;
                p.check = f == 'c';
                p.chase = f == 'h';
                p.capture = f == 'x';
                p.reveal = f == 'r';
                // Keys: out, out, back, back to the start.
                const int step = i * 2 + (mover == PieceColor::Red ? 0 : 1);
                // The fourth ply is Black's return, which restores the start position and
                // therefore its key.
                p.key = step == 3 ? 0 : key + static_cast<std::uint64_t>(step);
                plies.push_back(p);
            }
        }
    }
    return plies;
}

RepetitionDetector::Verdict verdictOf(const std::vector<Ply> &plies)
{
    // The start position counts as seen once before any ply, under the key 0 that cycle() and
    // scripted() come back to.
    RepetitionDetector detector(0);
    for (const Ply &p : plies) {
        detector.push(p);
    }
    return detector.verdict();
}

TEST(Repetition, CycleVerdictsNameTheForcingSide)
{
    struct Case
    {
        const char *name;
        std::string red;
        std::string black;
        Kind kind;
        PieceColor culprit;
    };
    // A side is to blame only if each of its plies in the cycle forces and the other side does not
    // force as much. Checks on every ply weigh most; a mixture such as "ch" counts as a chase.
    // When both sides force equally the repetition has no culprit.
    const std::vector<Case> cases = {
        {"nobody forces", "--", "--", Kind::Repetition, PieceColor::None},
        {"red checks every move", "cc", "--", Kind::PerpetualCheck, PieceColor::Red},
        {"black checks every move", "--", "cc", Kind::PerpetualCheck, PieceColor::Black},
        {"one check is not perpetual", "c-", "--", Kind::Repetition, PieceColor::None},
        {"both check every move", "cc", "cc", Kind::Repetition, PieceColor::None},
        {"red chases every move", "hh", "--", Kind::PerpetualChase, PieceColor::Red},
        {"checks and chases mixed", "ch", "--", Kind::PerpetualChase, PieceColor::Red},
        {"perpetual check outweighs a chase", "cc", "hh", Kind::PerpetualCheck, PieceColor::Red},
        {"both chase", "hh", "hh", Kind::Repetition, PieceColor::None},
        {"black chases, red idles", "--", "hh", Kind::PerpetualChase, PieceColor::Black},
    };
    for (const Case &c : cases) {
        const auto v = verdictOf(cycle(c.red, c.black));
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.culprit, c.culprit) << c.name;
        // The start and the return to it make two.
        EXPECT_EQ(v.occurrences, 2) << c.name;
    }
}

TEST(Repetition, CountsOccurrencesOverSeveralRounds)
{
    // Start plus two returns makes three occurrences, and the round is new because the last ply
    // completes it.
    EXPECT_EQ(verdictOf(cycle("cc", "--", 2)),
              (RepetitionDetector::Verdict{Kind::PerpetualCheck, PieceColor::Red, 3, true}));
    EXPECT_EQ(verdictOf(cycle("--", "--", 3)).occurrences, 4);
}

TEST(Repetition, CapturesAndRevealsCannotBeRepeatedAcross)
{
    // The irreversible ply is Red's first; the start position cannot come back after it.
    EXPECT_EQ(verdictOf(cycle("x-", "--")).kind, Kind::None);
    // A reveal bars the way back just as a capture does, even though the key at the end equals the
    // start key.
    EXPECT_EQ(verdictOf(cycle("r-", "--")).kind, Kind::None);
    // A repetition that begins right after the capture still counts.
    std::vector<Ply> plies = cycle("x-", "--");
    const std::vector<Ply> more = cycle("--", "--");
    // Key 0 now stands at the start, after ply 4 and after ply 8. The capture on ply 1 cuts off
    // the first of these, so two occurrences are expected and not three.
    plies.insert(plies.end(), more.begin(), more.end());
    EXPECT_EQ(verdictOf(plies).kind, Kind::Repetition);
    EXPECT_EQ(verdictOf(plies).occurrences, 2);
}

TEST(Repetition, NoVerdictWithoutARepeatAndPopTakesBack)
{
    RepetitionDetector detector(0);
    EXPECT_EQ(detector.verdict().kind, Kind::None);
    for (const Ply &p : cycle("--", "--")) {
        detector.push(p);
    }
    EXPECT_EQ(detector.verdict().kind, Kind::Repetition);
    // Without the fourth ply the history ends on key 102, seen only once, so the verdict must go
    // back to None.
    detector.pop();
    EXPECT_EQ(detector.verdict().kind, Kind::None);
    EXPECT_EQ(detector.plies(), 3);
    RepetitionDetector empty;
    // Taking back with no plies left must do nothing; in particular the count must not drop below
    // zero.
    empty.pop();
    EXPECT_EQ(empty.plies(), 0);
}

TEST(QuietCounter, CountsPliesSinceTheLastCaptureOnly)
{
    RepetitionDetector detector;
    EXPECT_EQ(detector.pliesWithoutCapture(), 0);
    Ply quiet;
    Ply capture;
    capture.capture = true;
    Ply reveal;
    reveal.reveal = true;
    detector.push(quiet);
    // A reveal adds to this counter like a quiet ply, although it cannot be repeated across. Only
    // a capture sets the counter back to zero.
    detector.push(reveal);
    EXPECT_EQ(detector.pliesWithoutCapture(), 2);
    detector.push(capture);
    EXPECT_EQ(detector.pliesWithoutCapture(), 0);
    for (int i = 0; i < RepetitionDetector::kDrawWarningPlies; ++i) {
        detector.push(quiet);
    }
    EXPECT_EQ(detector.pliesWithoutCapture(), RepetitionDetector::kDrawWarningPlies);
}

TEST(Chase, NewThreatsOnUndefendedOrWorthierPieces)
{
    // A chase is a threat the move creates: an attack that already existed does not count, while
    // one uncovered for another piece does, as when the horse leaves (2, 5) and opens the
    // chariot's rank. The victim must be undefended or worth more than its attacker. Pins matter
    // on both sides: a pinned chariot threatens nothing, and a pinned horse defends nothing.
    struct Case
    {
        const char *name;
        const char *fen;
        Move move;
        // False also covers the exemptions: threats by a general or a soldier, threats against a
        // soldier that has not crossed the river, and a chariot offered to a chariot that can take
        // it.
        bool chase;
    };
    // The legal moves of every position here, and of the positions after the move with the chaser to
    // move, agree with the reference engine.
    const std::vector<Case> cases = {
        {"chariot attacks a lone horse", "4k4/9/6n2/9/9/R8/9/9/9/3K5 w - - 0 1", mv(0, 5, 6, 5), true},
        {"the horse is defended and worth less", "4k1r2/9/6n2/9/9/R8/9/9/9/3K5 w - - 0 1", mv(0, 5, 6, 5),
         false},
        {"horse attacks a defended chariot", "4k3r/9/8r/9/9/5N3/9/9/9/3K5 w - - 0 1", mv(5, 5, 6, 3), true},
        {"a soldier on its own side is no chase target", "4k4/9/9/6p2/9/R8/9/9/9/3K5 w - - 0 1",
         mv(0, 5, 6, 5), false},
        {"an attack that was already there", "4k4/9/6n2/9/9/6R2/9/9/9/3K5 w - - 0 1", mv(6, 5, 6, 6), false},
        {"a plain developing move", "4k4/9/6n2/9/9/R8/9/9/9/3K5 w - - 0 1", mv(0, 5, 0, 6), false},
        {"a general may attack a lone horse", "3k5/9/9/9/9/9/9/4n4/9/4K4 w - - 0 1", mv(4, 9, 4, 8), false},
        {"a crossed soldier may attack a lone chariot", "3k5/9/4r4/3P5/9/9/9/9/9/5K3 w - - 0 1",
         mv(3, 3, 4, 3), false},
        {"a pinned chariot does not threaten", "3k5/4r4/9/9/9/n8/9/4R4/9/4K4 w - - 0 1", mv(4, 7, 4, 5),
         false},
        {"a pinned defender does not defend", "4k4/9/4n4/9/3c5/9/4R4/N8/9/3K5 w - - 0 1", mv(0, 7, 1, 5),
         true},
        {"a chariot uncovered by the move", "4k4/9/9/9/9/R1N3c2/9/9/9/3K5 w - - 0 1", mv(2, 5, 1, 7), true},
        {"a chariot offered for a trade", "4k4/9/6r2/9/9/R8/9/9/9/3K5 w - - 0 1", mv(0, 5, 0, 2), false},
    };
    for (const Case &c : cases) {
        const auto pos = Position::fromFen(c.fen);
        ASSERT_TRUE(pos.has_value()) << c.name;
        // Guards the table itself: for an illegal move, an expected false could pass for the wrong
        // reason.
        ASSERT_TRUE(pos->isLegal(c.move)) << c.name;
        // Takes the position before the move, so that threats already there can be told from new
        // ones.
        EXPECT_EQ(isChasingMove(*pos, c.move), c.chase) << c.name;
    }
}

// Plies written as one token each: the key after the ply (a letter; '0' is the start position), then
// what it did ('c' check, 'h' chase, '-' nothing). Red moves first.
std::vector<Ply> scripted(const std::vector<std::string> &tokens)
{
    std::vector<Ply> plies;
    PieceColor mover = PieceColor::Red;
    for (const std::string &t : tokens) {
        Ply p;
        // A letter's character code serves as its key, so equal letters mean equal positions, and
        // no letter can collide with the start's 0.
        p.key = t[0] == '0' ? 0 : static_cast<std::uint64_t>(t[0]);
        p.mover = mover;
        p.check = t[1] == 'c';
        p.chase = t[1] == 'h';
        plies.push_back(p);
        // Sides alternate strictly, so a token's place in the list decides whose check or chase it
        // is.
        mover = mover == PieceColor::Red ? PieceColor::Black : PieceColor::Red;
    }
    return plies;
}

TEST(Repetition, EachCycleIsCountedOnItsOwn)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> plies;
        RepetitionDetector::Verdict verdict;
    };
    // The count follows one cycle, not one position. When the second cycle returns to 0 that key
    // has been seen three times, yet the verdict says 2, as the plies between differ. In the row
    // with an idle cycle first, the cycle is F, G, H, E, in which both of Red's plies check. The
    // last row repeats B after two plies, so the earlier round of four does not add to it.
    const std::vector<Case> cases = {
        {"the first round of a cycle",
         {"B-", "C-", "D-", "0-"},
         {Kind::Repetition, PieceColor::None, 2, true}},
        {"one ply into the second round",
         {"B-", "C-", "D-", "0-", "B-"},
         {Kind::Repetition, PieceColor::None, 2, false}},
        {"the second round",
         {"B-", "C-", "D-", "0-", "B-", "C-", "D-", "0-"},
         {Kind::Repetition, PieceColor::None, 3, true}},
        {"another cycle through the same position starts its own count",
         {"B-", "C-", "D-", "0-", "Ec", "F-", "Gc", "0-"},
         {Kind::PerpetualCheck, PieceColor::Red, 2, true}},
        {"a perpetual check after an idle cycle",
         {"B-", "C-", "D-", "0-", "Ec", "F-", "Gc", "H-", "Ec"},
         {Kind::PerpetualCheck, PieceColor::Red, 2, true}},
        {"a ply off the cycle ends it",
         {"B-", "C-", "D-", "0-", "B-", "C-", "D-", "0-", "E-", "F-", "B-"},
         {Kind::Repetition, PieceColor::None, 2, true}},
        {"a shorter cycle inside a longer one",
         {"B-", "C-", "D-", "0-", "B-", "C-", "B-"},
         {Kind::Repetition, PieceColor::None, 2, true}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(verdictOf(scripted(c.plies)), c.verdict) << c.name;
    }
}

TEST(Repetition, RealPerpetualCheckIsFoundFromPositionKeys)
{
    // Red's chariot checks from two points while Black's general steps back and forth.
    auto pos = Position::fromFen("9/4k4/9/9/9/9/9/9/R8/5K3 w - - 0 1");
    ASSERT_TRUE(pos.has_value());
    // Seeded with the real key of the start, which never returns here: the chariot leaves (0, 8)
    // for good.
    RepetitionDetector detector(pos->hash());
    const std::vector<Move> moves = {
        mv(0, 8, 0, 1), mv(4, 1, 4, 2), mv(0, 1, 0, 2), mv(4, 2, 4, 1), mv(0, 2, 0, 1), mv(4, 1, 4, 2),
    };
    for (const Move m : moves) {
        ASSERT_TRUE(pos->isLegal(m));
        Ply ply;
        // Mover, chase and capture are read before makeMove: afterwards the turn has passed to the
        // other side and the destination holds the moved piece.
        ply.mover = pos->sideToMove();
        ply.chase = isChasingMove(*pos, m);
        ply.capture = pos->at(m.to) != kNoPiece;
        pos->makeMove(m);
        // After the move the opponent is to move, so inCheck now tells whether this ply gave
        // check. The key likewise belongs to the position reached.
        ply.check = pos->inCheck();
        ply.key = pos->hash();
        detector.push(ply);
    }
    // The position after ply 1 comes back at ply 5, which opens the round; ply 6 repeats ply 2
    // within the same cycle, so the count is 2 and the round is no longer new.
    EXPECT_EQ(detector.verdict(),
              (RepetitionDetector::Verdict{Kind::PerpetualCheck, PieceColor::Red, 2, false}));
}

} // namespace
} // namespace pavonex::rules
