// One match without any network: how it ends (mate, no legal move, time, fouls, repetition, material
// that cannot mate, the quiet-move rule), the order and audience of what it says, and its clocks, on a
// hand-driven clock.

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "server/match/Match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pavonex::match {
// Ends and colours read in failure messages.
void PrintTo(EEndType type, std::ostream *os)
{
    *os << "end type " << static_cast<int>(type);
}
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of the enums. Moved elsewhere, they would compile but failure messages would fall back
// to the default form.
void PrintTo(PieceColor color, std::ostream *os)
{
    *os << (color == PieceColor::Red ? "Red" : color == PieceColor::Black ? "Black" : "nobody");
}
} // namespace pavonex::match

using namespace pavonex;
using namespace pavonex::server;
using namespace std::chrono_literals;
using match::PieceColor;
using net::OperationCode;

namespace {

// One delivered message. It owns copies of its strings because deliver receives a view and a
// reference that need not outlive the call.
struct Said
{
    Match::Audience audience;
    std::string operation;
    std::string payload;
};

// Stands in for the network: it keeps what the match says and how it ends, in order, so a test can
// check sequence and audience afterwards.
class Recorder : public Match::Listener
{
public:
    // Called once for each audience, so a message for everybody leaves three entries. Tests that
    // count messages therefore pick one audience first.
    void deliver(Match &, Match::Audience audience, std::string_view operation,
                 const std::string &payload) override
    {
        said.push_back({audience, std::string(operation), payload});
    }
    // Outcomes are collected in a list rather than one slot, so that a match ending twice is
    // caught by a size check.
    void ended(Match &, const MatchOutcome &outcome) override { outcomes.push_back(outcome); }

    // Filters by audience but keeps the order of delivery, which lets tests compare whole
    // sequences.
    std::vector<std::string> operationsTo(Match::Audience audience) const
    {
        std::vector<std::string> ops;
        for (const Said &s : said)
            if (s.audience == audience)
                ops.push_back(s.operation);
        return ops;
    }
    std::vector<Said> said;
    std::vector<MatchOutcome> outcomes;
};

// Builds a match between user 11 as Red and user 22 as Black, on the first clock of the table,
// which gives 300 s in total and 30 s a turn. Without a FEN the start position stays unset and the
// match begins from the usual one. A FEN that does not parse fails the test but still returns a
// setup.
MatchSetup setupFrom(const char *fen, MatchRuleNumbers rules = {})
{
    MatchSetup setup;
    setup.id = 7;
    setup.player1 = MatchPlayer{11, "Red one", 0, 0, 1000, false};
    setup.player2 = MatchPlayer{22, "Black two", 0, 0, 1000, false};
    setup.clock = kClockTable[0];
    setup.rules = rules;
    if (fen) {
        std::string error;
        setup.startPosition = rules::Position::fromFen(fen, &error);
        EXPECT_TRUE(setup.startPosition) << error;
    }
    return setup;
}

// Shorthand for a move as from file, from rank, to file, to rank, with rank 0 at Black's back row.
net::ChessMoveRequestData mv(int fx, int fy, int tx, int ty)
{
    return net::ChessMoveRequestData(fx, fy, tx, ty);
}

// Holds a match together with the clock and listener it works with. The constructor starts the
// match, so the messages of the start are already recorded when a test gets the rig.
struct MatchRig
{
    explicit MatchRig(MatchSetup setup) : match(std::move(setup), clock, recorder) { match.start(); }

    // Plays moves alternately, Red first (or whoever is to move), each expected to be accepted.
    void play(const std::vector<net::ChessMoveRequestData> &moves)
    {
        for (const auto &m : moves) {
            // A fatal assertion leaves only this function, not the calling test, so the caller's
            // own checks still run after a refused move.
            ASSERT_FALSE(match.isOver());
            ASSERT_TRUE(match.move(match.sideToMove(), m)) << m.FromX << m.FromY << m.ToX << m.ToY;
        }
    }

    // The clock and recorder must be declared before the match: members are built in this order
    // and destroyed in reverse, so both exist for the match's whole life.
    ManualMatchClock clock;
    Recorder recorder;
    Match match;
};

// The perpetual-check cycle: Red's chariot checks on ranks 0 and 1, Black's general steps between.
const char *kCheckingChariot = "9/4k4/R8/9/9/9/9/9/9/3K5 w";
// Leads into the cycle. The chariot checks from 0,1 and the general steps to 4,0, which is the
// very position each full round of kCheckCycle returns to.
const std::vector<net::ChessMoveRequestData> kCheckCycleStart = {mv(0, 2, 0, 1), mv(4, 1, 4, 0)};
const std::vector<net::ChessMoveRequestData> kCheckCycle = {mv(0, 1, 0, 0), mv(4, 0, 4, 1), mv(0, 0, 0, 1),
                                                            mv(4, 1, 4, 0)};

} // namespace

TEST(MatchRules, MateFromTheStartEndsNormallyAfterTheMoveIsToldToEveryone)
{
    MatchRig rig(setupFrom(nullptr));
    // The cannon on 2,0 checks along the rank over the advisor on 3,0. The other advisor has moved
    // to 4,1 and blocks that way out, and on 5,0 the general would still stand behind a single
    // screen, so there is no escape.
    rig.play({mv(1, 7, 1, 5), mv(0, 0, 0, 1), mv(1, 5, 2, 5), mv(5, 0, 4, 1), mv(2, 5, 2, 0)});

    ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
    EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::Normal);
    EXPECT_EQ(rig.recorder.outcomes[0].winner, PieceColor::Red);
    // The last thing anyone heard is the mating move, flagged as check and mate; no clock after it.
    const Said &last = rig.recorder.said.back();
    EXPECT_EQ(last.audience, Match::Audience::Watchers);
    EXPECT_EQ(last.operation, OperationCode::NOTIFY_CHESS_MOVE);
    const auto text = net::readRecord<net::StringMessageData>(last.payload);
    ASSERT_TRUE(text && text->Text);
    EXPECT_EQ(*text->Text, "R2520CEFTTF");
    // Once over, the match takes neither a move nor a surrender, so its recorded outcome stays as
    // it is.
    EXPECT_FALSE(rig.match.move(PieceColor::Black, mv(4, 0, 5, 0)));
    EXPECT_FALSE(rig.match.surrender(PieceColor::Black));
}

// After the chariot reaches 8,1 the Black general on 3,0 is not in check, but it cannot move: 3,1
// is on the chariot's rank and 4,0 would face the Red general down an open file. In this game that
// loses and is not a draw.
TEST(MatchRules, NoLegalMoveWithoutCheckLosesAsLockCheckmate)
{
    MatchRig rig(setupFrom("3k5/9/8R/9/9/9/9/9/9/4K4 w"));
    rig.play({mv(8, 2, 8, 1)});
    ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
    EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::LockCheckmated);
    EXPECT_EQ(rig.recorder.outcomes[0].winner, PieceColor::Red);
}

TEST(MatchRules, EveryMoveIsToldToAllThenTheClockOfTheNextSide)
{
    MatchRig rig(setupFrom(nullptr));
    // Drops the messages of the start, so the sequences below contain only what one move causes.
    rig.recorder.said.clear();
    rig.clock.advance(4s);
    rig.play({mv(1, 9, 2, 7)});

    for (const auto audience : {Match::Audience::Red, Match::Audience::Black, Match::Audience::Watchers})
        EXPECT_EQ(rig.recorder.operationsTo(audience),
                  (std::vector<std::string>{std::string(OperationCode::NOTIFY_CHESS_MOVE),
                                            std::string(OperationCode::NOTIFY_UPDATE_CLOCK)}));
    const auto clock = net::readRecord<net::NotifyUpdateClockInfo>(rig.recorder.said.back().payload);
    ASSERT_TRUE(clock);
    // The 4 s Red spent come off his total, 300000 - 4000. Black's total is untouched, and his
    // turn begins with the full 30 s.
    EXPECT_EQ(clock->RedClock, 296000);
    EXPECT_EQ(clock->BlackClock, 300000);
    EXPECT_EQ(clock->TurnTime, 30000);
}

TEST(MatchRules, TheTurnTimeAndThenTheTotalRunOut)
{
    // The turn: Black lets his 30 s pass.
    {
        MatchRig rig(setupFrom(nullptr));
        rig.play({mv(1, 9, 2, 7)});
        // Stops one millisecond before the limit, to show that the match ends exactly at 30 s and
        // not earlier.
        rig.clock.advance(29999ms);
        EXPECT_TRUE(rig.recorder.outcomes.empty());
        rig.clock.advance(1ms);
        ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
        EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::OutOfTime);
        EXPECT_EQ(rig.recorder.outcomes[0].winner, PieceColor::Red);
        // The whole lost turn is charged to the total: 300000 - 30000.
        EXPECT_EQ(rig.match.clockInfo().BlackClock, 270000);
    }
    // The total: Red thinks 29 s a move for ten moves; his eleventh turn has only the 10 s left.
    {
        MatchRuleNumbers noDraws;
        // The horses go out and back, so the start position returns every four plies. With the
        // usual limit the match would be drawn long before the total runs out.
        noDraws.repetitionsToDraw = 1000;
        MatchRig rig(setupFrom(nullptr, noDraws));
        // Only Red uses time, 29 s before each of his moves. Black answers while the clock stands
        // still. Even rounds take both horses out and odd rounds bring them back.
        for (int i = 0; i < 10; ++i) {
            rig.clock.advance(29s);
            rig.play(
                {i % 2 == 0 ? mv(1, 9, 2, 7) : mv(2, 7, 1, 9), i % 2 == 0 ? mv(1, 0, 2, 2) : mv(2, 2, 1, 0)});
        }
        EXPECT_EQ(rig.match.clockInfo().RedClock, 10000);
        // Turn time is cut to what is left of the total: after 10 times 29 s, 10 s remain of 300,
        // less than the usual 30.
        EXPECT_EQ(rig.match.clockInfo().TurnTime, 10000);
        rig.clock.advance(10s);
        ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
        EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::OutOfTime);
        EXPECT_EQ(rig.recorder.outcomes[0].winner, PieceColor::Black);
    }
}

TEST(MatchRules, PerpetualCheckEarnsFoulsAndTheThirdLoses)
{
    MatchRig rig(setupFrom(kCheckingChariot));
    rig.play(kCheckCycleStart);
    std::vector<int> foulNumbers;
    // The position after the first check returns at plies 5, 9 and 13, and each return is a foul.
    // The third foul falls in the middle of the last round, hence the test for the end inside the
    // inner loop as well.
    for (int cycle = 0; cycle < 3 && !rig.match.isOver(); ++cycle) {
        for (const auto &m : kCheckCycle) {
            if (rig.match.isOver())
                break;
            ASSERT_TRUE(rig.match.move(rig.match.sideToMove(), m));
        }
    }
    for (const Said &s : rig.recorder.said) {
        // A foul is told to both players, so counting only Red's copies gives one number per foul.
        if (s.operation != OperationCode::NOTIFY_FOUL || s.audience != Match::Audience::Red)
            continue;
        const auto foul = net::readRecord<net::NotifyFoulData>(s.payload);
        ASSERT_TRUE(foul);
        // The id of Red's player, the side giving the checks, even though the same notice goes to
        // Black.
        EXPECT_EQ(foul->FoulPlayer, 11);
        foulNumbers.push_back(foul->FoulNumber);
    }
    EXPECT_EQ(foulNumbers, (std::vector<int>{1, 2, 3}));
    // Both players hear each foul; watchers do not.
    const auto toBlack = rig.recorder.operationsTo(Match::Audience::Black);
    const auto toWatchers = rig.recorder.operationsTo(Match::Audience::Watchers);
    EXPECT_EQ(std::count(toBlack.begin(), toBlack.end(), OperationCode::NOTIFY_FOUL), 3);
    EXPECT_EQ(std::count(toWatchers.begin(), toWatchers.end(), OperationCode::NOTIFY_FOUL), 0);
    ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
    EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::Foul);
    EXPECT_EQ(rig.recorder.outcomes[0].winner, PieceColor::Black);
}

TEST(MatchRules, PerpetualChaseThreatensTheChaserAloneAndTheThirdLoses)
{
    // Red's chariot attacks Black's lone cannon on rank 1, then on rank 0, as it flees.
    MatchRig rig(setupFrom("R8/7c1/4k4/9/9/9/9/9/9/3K5 w"));
    // Each round returns to the starting position, so it comes back at plies 4, 8 and 12, each
    // time bringing a threat notice. The third one ends the match on the last move of the third
    // round.
    const std::vector<net::ChessMoveRequestData> cycle = {mv(0, 0, 0, 1), mv(7, 1, 7, 0), mv(0, 1, 0, 0),
                                                          mv(7, 0, 7, 1)};
    for (int round = 0; round < 3 && !rig.match.isOver(); ++round) {
        for (const auto &m : cycle) {
            if (!rig.match.isOver()) {
                ASSERT_TRUE(rig.match.move(rig.match.sideToMove(), m));
            }
        }
    }

    const auto toRed = rig.recorder.operationsTo(Match::Audience::Red);
    const auto toBlack = rig.recorder.operationsTo(Match::Audience::Black);
    // Unlike a foul notice, the threat goes only to the chaser: three to Red, none to Black.
    EXPECT_EQ(std::count(toRed.begin(), toRed.end(), OperationCode::NOTIFY_REPEAT_THREAT), 3);
    EXPECT_EQ(std::count(toBlack.begin(), toBlack.end(), OperationCode::NOTIFY_REPEAT_THREAT), 0);
    ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
    EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::Foul);
    EXPECT_EQ(rig.recorder.outcomes[0].winner, PieceColor::Black);
}

TEST(MatchRules, AQuietRepetitionDrawsOnTheThirdOccurrence)
{
    MatchRig rig(setupFrom("4k4/9/9/9/9/9/9/9/9/R2K5 w"));
    const std::vector<net::ChessMoveRequestData> cycle = {mv(0, 9, 0, 8), mv(4, 0, 4, 1), mv(0, 8, 0, 9),
                                                          mv(4, 1, 4, 0)};
    // The starting position counts as the first occurrence, this round brings the second at ply 4,
    // and the next brings the third at ply 8.
    rig.play(cycle);
    EXPECT_FALSE(rig.match.isOver()) << "a position seen twice is not yet a draw";
    rig.play(cycle);
    ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
    EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::Draw);
    EXPECT_EQ(rig.recorder.outcomes[0].drawReason, match::EDrawReason::Repetition);
    EXPECT_EQ(rig.recorder.outcomes[0].winner, PieceColor::None);
    // The draw falls exactly on the eighth move, not a move later.
    EXPECT_EQ(rig.match.moves().size(), 8u);
}

TEST(MatchRules, MovesWithoutCaptureWarnThePlayersThenDraw)
{
    // Small numbers keep the script short: the first warning comes after 4 plies without a
    // capture, the second 2 plies later, and the draw at ply 8, where a third warning would have
    // been due.
    MatchRuleNumbers quick;
    quick.drawWarningPlies = 4;
    quick.drawWarningStep = 2;
    quick.drawWarnings = 2;
    // The starting position also occurs for the third time at ply 8. Without this the match could
    // end there by repetition and the quiet-move rule would not be tested.
    quick.repetitionsToDraw = 1000;
    MatchRig rig(setupFrom("4k4/9/9/9/9/9/9/9/9/R2K5 w", quick));
    const std::vector<net::ChessMoveRequestData> cycle = {mv(0, 9, 0, 8), mv(4, 0, 4, 1), mv(0, 8, 0, 9),
                                                          mv(4, 1, 4, 0)};
    rig.play(cycle);
    // Stops at ply 7, one ply before the draw, to pin down the exact moment.
    rig.play({cycle[0], cycle[1], cycle[2]});
    EXPECT_FALSE(rig.match.isOver());
    rig.play({cycle[3]});

    std::vector<std::int64_t> warnings;
    // Collects only Black's copies, so that the list holds each warning's number once. An
    // unreadable payload becomes a default record instead of crashing the test.
    for (const Said &s : rig.recorder.said)
        if (s.operation == OperationCode::NOTIFY_DRAW_WARNING && s.audience == Match::Audience::Black)
            warnings.push_back(net::readRecord<net::IntegerMessageData>(s.payload)
                                   .value_or(net::IntegerMessageData())
                                   .Value);
    EXPECT_EQ(warnings, (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
    EXPECT_EQ(rig.recorder.outcomes[0].type, match::EEndType::Draw);
    EXPECT_EQ(rig.recorder.outcomes[0].drawReason, match::EDrawReason::NoCapture);
}

TEST(MatchRules, ACaptureStartsTheQuietCountAgain)
{
    MatchRuleNumbers quick;
    quick.drawWarningPlies = 2;
    // A step this large puts any further warning of the same quiet stretch far out of reach, so a
    // second warning can come only from a count that began again.
    quick.drawWarningStep = 100;
    quick.drawWarnings = 1;
    MatchRig rig(setupFrom(nullptr, quick));
    // Red's cannon takes the horse on the second Red move: plies 1 and 2 are quiet (warning at 2),
    // ply 3 captures, so the next warning comes at ply 5.
    rig.play({mv(1, 9, 2, 7), mv(1, 0, 2, 2)});
    rig.play({mv(7, 7, 7, 0)});
    // Ply 4 is the first quiet ply after the capture, one short of the 2 needed, so the total must
    // still be one.
    rig.play({mv(0, 0, 1, 0)});
    int warnings = 0;
    for (const Said &s : rig.recorder.said)
        warnings += s.operation == OperationCode::NOTIFY_DRAW_WARNING && s.audience == Match::Audience::Red;
    EXPECT_EQ(warnings, 1);
    rig.play({mv(2, 7, 1, 9)});
    // The record is not cleared between the two counts, so the second one starts from zero and
    // goes over all messages again.
    warnings = 0;
    for (const Said &s : rig.recorder.said)
        warnings += s.operation == OperationCode::NOTIFY_DRAW_WARNING && s.audience == Match::Audience::Red;
    EXPECT_EQ(warnings, 2);
}

namespace {

// What a scripted match said and how it ended, by ply (1 is the first move).
struct Transcript
{
    std::vector<int> threatPlies; // "NOTIFY_REPEAT_THREAT", to whichever side
    std::vector<int> foulPlies;   // "NOTIFY_FOUL", as Red hears it
    // Stays empty when the script runs out while the match is still going, in which case endPly
    // stays 0.
    std::optional<match::EEndType> end;
    PieceColor winner = PieceColor::None;
    int endPly = 0;
};

// A script and what it should lead to. The cases are filled in as plain aggregates, so the order
// of the fields matters and a new field belongs at the end.
struct ScriptCase
{
    const char *name;
    const char *fen;
    // Played in order, round after round, until the match ends or the rounds run out.
    std::vector<net::ChessMoveRequestData> prelude;
    std::vector<net::ChessMoveRequestData> cycle;
    // An upper limit, not an exact count: rounds left after the match has ended play nothing.
    // Cases that need only their prelude use 0.
    int rounds;
    MatchRuleNumbers rules;
    Transcript expected;
    // Last and with a default, so cases of the ordinary game can leave it out.
    EGameKind kind = EGameKind::CoTuong;
};

// Plays the prelude once and the cycle up to the given number of rounds, and notes at which ply
// threats, fouls and the end came. The ply numbers are what tells a foul at the first repetition
// from one that comes a round late.
Transcript runScript(const ScriptCase &c)
{
    MatchSetup setup = setupFrom(c.fen, c.rules);
    setup.kind = c.kind;
    MatchRig rig(std::move(setup));
    Transcript t;
    int ply = 0;
    // Does nothing once the match is over, so the loops below need no check of their own and a
    // script may be longer than the match.
    const auto playOne = [&](const net::ChessMoveRequestData &m) {
        if (rig.match.isOver())
            return;
        // Remembers where the record stood before the move, so only messages caused by this move
        // are credited to its ply.
        const std::size_t mark = rig.recorder.said.size();
        EXPECT_TRUE(rig.match.move(rig.match.sideToMove(), m))
            << c.name << ": ply " << ply + 1 << " refused " << m.FromX << m.FromY << m.ToX << m.ToY;
        // Raised before the messages are read, which makes the first move ply 1.
        ++ply;
        for (std::size_t i = mark; i < rig.recorder.said.size(); ++i) {
            const Said &s = rig.recorder.said[i];
            // Taken from any audience: the threat goes to the chaser alone, so a copy sent to
            // someone else as well would show as a repeated ply and fail the comparison.
            if (s.operation == OperationCode::NOTIFY_REPEAT_THREAT)
                t.threatPlies.push_back(ply);
            // Both players hear a foul, so only Red's copy is counted. This works whichever side
            // committed it.
            if (s.operation == OperationCode::NOTIFY_FOUL && s.audience == Match::Audience::Red)
                t.foulPlies.push_back(ply);
        }
        if (rig.match.isOver() && !t.end) {
            t.end = rig.match.outcome()->type;
            t.winner = rig.match.outcome()->winner;
            t.endPly = ply;
        }
    };
    for (const auto &m : c.prelude)
        playOne(m);
    for (int round = 0; round < c.rounds; ++round)
        for (const auto &m : c.cycle)
            playOne(m);
    return t;
}

void expectTranscripts(const std::vector<ScriptCase> &cases)
{
    // Uses non-fatal checks that carry the case's name, so one wrong case neither hides the others
    // nor leaves a doubt which script failed.
    for (const ScriptCase &c : cases) {
        const Transcript t = runScript(c);
        EXPECT_EQ(t.threatPlies, c.expected.threatPlies) << c.name;
        EXPECT_EQ(t.foulPlies, c.expected.foulPlies) << c.name;
        EXPECT_EQ(t.end, c.expected.end) << c.name;
        EXPECT_EQ(t.winner, c.expected.winner) << c.name;
        EXPECT_EQ(t.endPly, c.expected.endPly) << c.name;
    }
}

constexpr auto kDraw = match::EEndType::Draw;
constexpr auto kFoul = match::EEndType::Foul;

} // namespace

// In the first three scripts a piece is attacked on every round and yet the match is drawn at ply
// 8, the third occurrence: soldiers and generals may attack again and again, and the pinned
// chariot cannot leave file 4 without exposing its general, so its attack on the horse is no real
// threat. The last script is a true chase, warned at plies 4, 8 and 12 and lost on the third.
TEST(MatchRules, OnlyRealThreatsByPiecesThatMayNotChaseAreChases)
{
    // Every position of these scripts was replayed in the reference engine: each move is legal there
    // and no move but the checks of the check scripts gives check.
    const std::vector<ScriptCase> cases = {
        {"a crossed soldier steps beside a lone chariot and draws by repetition",
         "3k5/9/4r4/3P5/9/9/9/9/5K3/9 w",
         {},
         {mv(3, 3, 4, 3), mv(4, 2, 3, 2), mv(4, 3, 3, 3), mv(3, 2, 4, 2)},
         4,
         {},
         {{}, {}, kDraw, PieceColor::None, 8}},
        {"a general steps beside a lone cannon and draws by repetition",
         "5k3/9/9/9/9/9/9/3c5/4K4/9 w",
         {},
         {mv(4, 8, 3, 8), mv(3, 7, 4, 7), mv(3, 8, 4, 8), mv(4, 7, 3, 7)},
         4,
         {},
         {{}, {}, kDraw, PieceColor::None, 8}},
        {"a pinned chariot attacking a lone horse draws by repetition",
         "3k5/4r4/9/9/9/n8/9/4R4/9/4K4 w",
         {},
         {mv(4, 7, 4, 5), mv(0, 5, 1, 7), mv(4, 5, 4, 7), mv(1, 7, 0, 5)},
         4,
         {},
         {{}, {}, kDraw, PieceColor::None, 8}},
        {"a chariot chasing a lone cannon is threatened each round and loses",
         "R8/7c1/4k4/9/9/9/9/9/9/3K5 w",
         {},
         {mv(0, 0, 0, 1), mv(7, 1, 7, 0), mv(0, 1, 0, 0), mv(7, 0, 7, 1)},
         4,
         {},
         {{4, 8, 12}, {}, kFoul, PieceColor::Black, 12}},
    };
    expectTranscripts(cases);
}

// A repetition must be judged by the moves between its two occurrences, not by how often positions
// have recurred in the match so far. Idle rounds before the checks must not delay or swallow the
// first foul, and checks before idle rounds must not count towards the draw.
TEST(MatchRules, EachRepetitionCycleIsCountedOnItsOwn)
{
    // Red's chariot checks on ranks 1 and 0 while Black's general steps between (kCheckingChariot);
    // the idle cycle before it moves the chariot to rank 3 and the general aside and back.
    const std::vector<net::ChessMoveRequestData> idle = {mv(0, 2, 0, 3), mv(4, 1, 5, 1), mv(0, 3, 0, 2),
                                                         mv(5, 1, 4, 1)};
    std::vector<net::ChessMoveRequestData> idleThreeTimes;
    // Twelve plies. The starting position then stands for the fourth time, counting the start
    // itself.
    for (int i = 0; i < 3; ++i)
        idleThreeTimes.insert(idleThreeTimes.end(), idle.begin(), idle.end());
    std::vector<net::ChessMoveRequestData> idleThenCheck = idle;
    // The idle round takes plies 1 to 4, so the first check comes at ply 5 and its position
    // returns at 9, 13 and 17, the expected fouls.
    idleThenCheck.insert(idleThenCheck.end(), kCheckCycleStart.begin(), kCheckCycleStart.end());
    std::vector<net::ChessMoveRequestData> idleThreeTimesThenCheck = idleThreeTimes;
    idleThreeTimesThenCheck.insert(idleThreeTimesThenCheck.end(), kCheckCycleStart.begin(),
                                   kCheckCycleStart.end());
    // After two rounds of checks the chariot leaves for rank 3 and comes back, the general steps
    // aside and back: an idle cycle through a position the checks went through.
    std::vector<net::ChessMoveRequestData> checksThenIdle = kCheckCycleStart;
    // Two opening plies and two rounds make 10, with fouls at plies 5 and 9, one short of losing.
    // The position at ply 10 is where the idle cycle starts. It returns at 14 and 18, and the draw
    // at 18 shows that its earlier occurrences during the checks were not counted.
    for (int i = 0; i < 2; ++i)
        checksThenIdle.insert(checksThenIdle.end(), kCheckCycle.begin(), kCheckCycle.end());
    MatchRuleNumbers drawOnFifth;
    // Four occurrences in the idle rounds must not end the match. The usual limit would draw at
    // ply 8, before any check was given.
    drawOnFifth.repetitionsToDraw = 5;

    const std::vector<ScriptCase> cases = {
        {"a perpetual check after an idle repetition is warned at its first repetition",
         kCheckingChariot,
         idleThenCheck,
         kCheckCycle,
         4,
         {},
         {{}, {9, 13, 17}, kFoul, PieceColor::Black, 17}},
        {"after a long idle repetition the check is warned at its first repetition too",
         kCheckingChariot,
         idleThreeTimesThenCheck,
         kCheckCycle,
         4,
         drawOnFifth,
         {{}, {17, 21, 25}, kFoul, PieceColor::Black, 25}},
        {"an idle cycle through a position of the checks draws on its own third occurrence",
         kCheckingChariot,
         checksThenIdle,
         {mv(0, 1, 0, 3), mv(4, 0, 5, 0), mv(0, 3, 0, 1), mv(5, 0, 4, 0)},
         3,
         {},
         {{}, {5, 9}, kDraw, PieceColor::None, 18}},
    };
    expectTranscripts(cases);
}

// The test is made right after a capture, so each script is a single move by Black. In the
// ordinary game advisors and elephants cannot leave their own half and so can never reach the
// enemy general, while a remaining horse is enough to play on. In the face-down game a revealed
// advisor may cross the board, so the same kind of ending continues there and only bare generals
// draw.
TEST(MatchRules, MaterialThatCannotMateIsADrawAtOnce)
{
    const std::vector<ScriptCase> cases = {
        {"an advisor takes the last soldier: advisors and elephants are left",
         "3P1k3/4a4/4b4/9/9/9/9/4B4/4A4/3AK4 b",
         {mv(4, 1, 3, 0)},
         {},
         0,
         {},
         {{}, {}, kDraw, PieceColor::None, 1}},
        {"a general takes the checking chariot: bare generals",
         "4k4/4R4/9/9/9/9/9/9/9/3K5 b",
         {mv(4, 0, 4, 1)},
         {},
         0,
         {},
         {{}, {}, kDraw, PieceColor::None, 1}},
        {"a horse left on the board plays on",
         "3P1k3/4a4/4b4/9/9/9/9/4B4/4A4/1N1AK4 b",
         {mv(4, 1, 3, 0)},
         {},
         0,
         {},
         {{}, {}, std::nullopt, PieceColor::None, 0}},
        {"in the face-down game a revealed advisor roams and plays on",
         "3P1k3/4a4/9/9/9/9/9/9/9/4K4 b",
         {mv(4, 1, 3, 0)},
         {},
         0,
         {},
         {{}, {}, std::nullopt, PieceColor::None, 0},
         EGameKind::CoUp},
        {"in the face-down game bare generals draw",
         "4k4/4R4/9/9/9/9/9/9/9/3K5 b",
         {mv(4, 0, 4, 1)},
         {},
         0,
         {},
         {{}, {}, kDraw, PieceColor::None, 1},
         EGameKind::CoUp},
    };
    expectTranscripts(cases);

    // The client names this draw: the outcome says why.
    MatchRig rig(setupFrom("4k4/4R4/9/9/9/9/9/9/9/3K5 b", MatchRuleNumbers()));
    rig.play({mv(4, 0, 4, 1)});
    ASSERT_EQ(rig.recorder.outcomes.size(), 1u);
    EXPECT_EQ(rig.recorder.outcomes[0].drawReason, match::EDrawReason::NoMatingMaterial);
}

namespace {

// What a side's pieces answer "GET_VALID_MOVES" with, cell by cell, in the order of the board.
std::vector<std::vector<std::pair<int, int>>> pieceAnswers(const Match &match, PieceColor side)
{
    // Ends up with 90 lists, one per cell, where cell x,y has index y * 9 + x. The reference
    // builds its lists in the same order, so the two can be compared directly.
    std::vector<std::vector<std::pair<int, int>>> answers;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x) {
            const auto answer = match.validMoves(side, net::BoardPosition(x, y));
            std::vector<std::pair<int, int>> cells;
            // The match gives no answer for an empty cell, an opponent's piece or a side not on
            // turn. All of these become an empty list, the same as a piece without a legal move.
            if (answer)
                for (const net::BoardPosition &to : *answer->ListMoves)
                    cells.emplace_back(int(to.X), int(to.Y));
            answers.push_back(std::move(cells));
        }
    return answers;
}

// The same answers worked out from scratch on a position of our own.
std::vector<std::vector<std::pair<int, int>>> referenceAnswers(const rules::Position &pos, PieceColor side)
{
    std::vector<std::vector<std::pair<int, int>>> answers;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x) {
            std::vector<std::pair<int, int>> cells;
            const rules::Piece piece = pos.at(rules::squareAt(x, y));
            // Repeats the conditions under which the match gives no answer. The test for an empty
            // cell comes before the colour is asked, as an empty cell has none to compare.
            if (side == pos.sideToMove() && piece != rules::kNoPiece && rules::colorOf(piece) == side)
                for (const auto &to : rules::legalDestinations(pos, net::ChessCoordinate(x, y)))
                    cells.emplace_back(int(to.X), int(to.Y));
            answers.push_back(std::move(cells));
        }
    return answers;
}

} // namespace

// The match keeps its position's legal moves between requests: after every move (a capture, a check,
// an answer to it) the pieces' answers and the moves taken are those of the new position, never of
// the one before, and a resumed match answers as the one that played the moves did.
TEST(MatchRules, ThePiecesAnswerAndTheMovesTakenFollowEveryNewPosition)
{
    struct Case
    {
        const char *name;
        const char *fen; // none: the starting position
        // An upper limit, since the walk also stops when the match ends earlier.
        int plies;
        int stride; // which legal move each ply plays, to vary the walk
    };
    const Case cases[] = {
        {"opening with captures", nullptr, 40, 7},
        {"another walk from the start", nullptr, 30, 13},
        {"checks by a lone chariot", kCheckingChariot, 12, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatchRig rig(setupFrom(c.fen));
        // A second board that goes through the same moves but works out its legal moves anew each
        // time, so it cannot share a stale list with the match.
        rules::Position reference =
            c.fen ? *rules::Position::fromFen(c.fen) : rules::Position::xiangqiStart();
        std::vector<rules::Move> played;
        // The legal moves each side had at its previous turn, indexed by colour. Both start empty,
        // so a side's first turn has nothing old to try.
        std::array<rules::MoveList, 2> lastOwnTurn{};
        for (int ply = 0; ply < c.plies && !rig.match.isOver(); ++ply) {
            SCOPED_TRACE("ply " + std::to_string(ply));
            const PieceColor side = reference.sideToMove();
            const PieceColor other = match::opposite(side);
            ASSERT_EQ(rig.match.sideToMove(), side);
            EXPECT_EQ(pieceAnswers(rig.match, side), referenceAnswers(reference, side));
            // The side not on turn must get 90 empty lists, even though its moves were the valid
            // ones a ply ago.
            EXPECT_EQ(pieceAnswers(rig.match, other), referenceAnswers(reference, other));

            const rules::MoveList legal = reference.legalMoves();
            // Also guards the remainder taken below, which would divide by zero on an empty list.
            ASSERT_FALSE(legal.empty());
            // What was legal at this side's last turn and is not now is refused.
            for (const rules::Move old : lastOwnTurn[rules::colorIndex(side)])
                if (std::find(legal.begin(), legal.end(), old) == legal.end())
                    EXPECT_FALSE(rig.match.move(side, mv(rules::fileOf(old.from), rules::rankOf(old.from),
                                                         rules::fileOf(old.to), rules::rankOf(old.to))));
            // Stored only after the old moves were tried. Done earlier, the loop would compare the
            // list with itself and test nothing.
            lastOwnTurn[rules::colorIndex(side)] = legal;

            // Picks a move by a fixed formula, so a failure can be repeated exactly. With stride 7
            // at ply 10 and 40 legal moves the index is 71 % 40 = 31.
            const rules::Move next = legal[(ply * c.stride + 1) % legal.size()];
            ASSERT_TRUE(rig.match.move(side, mv(rules::fileOf(next.from), rules::rankOf(next.from),
                                                rules::fileOf(next.to), rules::rankOf(next.to))));
            // The reference must take the same move as the match, or every later comparison would
            // be between different positions.
            ASSERT_TRUE(rules::playMove(reference, next));
            played.push_back(next);
        }
        // A finished match has nothing to resume. The remaining cases still run.
        if (rig.match.isOver())
            continue;

        ManualMatchClock clock;
        Recorder recorder;
        // Built from the same starting position, because the list of played moves only makes sense
        // from there. It is not started: resume takes the place of start and also receives the
        // state the first match had reached.
        Match resumed(setupFrom(c.fen), clock, recorder);
        ASSERT_TRUE(resumed.resume(played, rig.match.state()));
        for (const PieceColor side : {PieceColor::Red, PieceColor::Black})
            EXPECT_EQ(pieceAnswers(resumed, side), referenceAnswers(reference, side));
    }
}
