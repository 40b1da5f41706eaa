// The UCI engine layer: against the real fairy-stockfish when it is installed, and against small
// engine programs that misbehave the ways a real one can (hangs, dies, floods its output).

#include "game_Support.h"

#include "server/bots/BotStrength.h"
#include "server/bots/ServerBot.h"
#include "server/bots/UciEngine.h"
#include "server/bots/UciNotation.h"
#include "server/rules/PlayedMove.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>

namespace pavonex::server {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

// An empty `move` marks text that must be refused, and such a case is checked in the reading
// direction alone.
struct UciMoveCase
{
    const char *text;
    std::optional<rules::Move> move;
};

// File letters count from a as x = 0, while ranks count from the bottom and y from the top, so y
// is 10 minus the rank: h3 is (7, 7), a10 is (0, 0) and i1 is (8, 9). A rank may take one or two
// digits, so the end of the first square has to be found by parsing, not by a fixed offset.
TEST(UciNotation, ReadsAndWritesEngineMoves)
{
    const std::vector<UciMoveCase> cases = {
        {"h3e3", rules::Move(rules::squareAt(7, 7), rules::squareAt(4, 7))},  // Red's cannon to the centre
        {"a10a8", rules::Move(rules::squareAt(0, 0), rules::squareAt(0, 2))}, // Black's chariot, two digits
        {"i1i10", rules::Move(rules::squareAt(8, 9), rules::squareAt(8, 0))}, // corner to corner
        {"(none)", std::nullopt},
        {"0000", std::nullopt},
        {"j1a1", std::nullopt},  // no file j
        {"a0a1", std::nullopt},  // no rank 0
        {"a11a1", std::nullopt}, // no rank 11
        {"a1a1", std::nullopt},  // not a move
        {"a1a2x", std::nullopt}, // trailing text
        {"", std::nullopt},
    };
    for (const UciMoveCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fromUciMove(c.text), c.move);
        // Writing must give back the exact text that was read, which also pins the two-digit form
        // of rank 10.
        if (c.move) {
            EXPECT_EQ(toUciMove(*c.move), c.text);
        }
    }
}

// A bot turn of Xiangqi after the given moves, as the match service makes it.
BotTurn xiangqiTurn(rules::Position start, const std::vector<rules::Move> &moves)
{
    // `start` is a copy that the loop moves forward, so everything read from it after the loop
    // describes the position to be played now, while `moveRecord` holds the way there.
    BotTurn turn;
    for (const rules::Move m : moves) {
        const auto played = rules::playMove(start, m);
        EXPECT_TRUE(played);
        turn.moveRecord.push_back(played->infoFor(rules::Viewer::Red).ToString());
    }
    // Read after the replay: with the two moves h3e3 and h10g8 it is Red's turn again, and the
    // view, the FEN and the legal moves all belong to that same moment.
    turn.side = start.sideToMove();
    turn.view = rules::viewOf(start, rules::viewerOf(turn.side));
    turn.fen = start.fen();
    turn.turnTimeMs = 30000;
    for (const rules::Move m : start.legalMoves())
        turn.legalMoves.emplace_back(rules::fileOf(m.from), rules::rankOf(m.from), rules::fileOf(m.to),
                                     rules::rankOf(m.to));
    return turn;
}

const rules::Move kCannonToCentre(rules::squareAt(7, 7), rules::squareAt(4, 7)); // h3e3
const rules::Move kHorseOut(rules::squareAt(7, 0), rules::squareAt(6, 2));       // h10g8

// The two halves cover both forms a search can take: a start position plus moves, or a bare
// position with an empty move list.
TEST(EngineSearch, GivesTheEngineTheGameFromItsStartWhenTheRecordReplays)
{
    const UciSearch fromStart =
        engineSearch(xiangqiTurn(rules::Position::xiangqiStart(), {kCannonToCentre, kHorseOut}),
                     botStrength(net::TimeType::TAN_BINH));
    // `turn.fen` is the position after both moves, so getting the start's FEN here shows that the
    // search was rebuilt from the record and not copied from the turn.
    EXPECT_EQ(fromStart.fen, rules::Position::xiangqiStart().fen());
    EXPECT_EQ(fromStart.moves, (std::vector<std::string>{"h3e3", "h10g8"}));
    EXPECT_EQ(fromStart.skillLevel, botStrength(net::TimeType::TAN_BINH).skillLevel);

    // A match set up from another position: its record does not replay from the usual start, so the
    // engine gets the position alone.
    auto other = rules::Position::fromFen("3k5/9/9/9/9/r8/9/9/9/R3K4 w");
    ASSERT_TRUE(other);
    // The record is empty here, which fits the usual start without any replay, yet the turn's FEN
    // is another position and has to win.
    const BotTurn turn = xiangqiTurn(*other, {});
    BotTurn withRecord = turn;
    // This text names a move from (7, 7) to (7, 4), which Red's cannon can make at the usual
    // start. The position it reaches is not `other`, so a record whose moves are playable is not
    // enough: its end must also match the turn.
    withRecord.moveRecord = {"R7774CNFFFF"};
    for (const BotTurn &t : {turn, withRecord}) {
        const UciSearch search = engineSearch(t, botStrength(net::TimeType::DAI_SU));
        EXPECT_EQ(search.fen, other->fen());
        EXPECT_TRUE(search.moves.empty());
    }
}

// The move time is the smaller of a quarter of the turn and the strength's own time. A turn of 200
// ms gives 50 ms; one of 600000 ms would allow 150 s, so the strength's time applies instead.
TEST(EngineSearch, LeavesTheEngineAQuarterOfTheTurnAtMost)
{
    BotTurn turn = xiangqiTurn(rules::Position::xiangqiStart(), {});
    turn.turnTimeMs = 200;
    EXPECT_EQ(engineSearch(turn, botStrength(net::TimeType::DAI_SU)).moveTime, 50ms);
    turn.turnTimeMs = 600000;
    EXPECT_EQ(engineSearch(turn, botStrength(net::TimeType::DAI_SU)).moveTime,
              botStrength(net::TimeType::DAI_SU).engineMoveTime);
}

// Waits for the answer of one search.
std::optional<std::optional<std::string>> searchAndWait(UciEngine &engine, UciSearch search,
                                                        int timeoutMs = 10000)
{
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // move. A timeout therefore returns an empty outer value, which callers assert on before they
    // look inside.
    std::optional<std::optional<std::string>> answer;
    engine.search(std::move(search), [&](std::optional<std::string> best) { answer = std::move(best); });
    waitUntil([&] { return answer.has_value(); }, timeoutMs);
    return answer;
}

// No answer, text that is not a move and a move illegal in `pos` all count as false, so one check
// covers the three.
bool legalIn(const rules::Position &pos, const std::optional<std::string> &best)
{
    const auto move = best ? fromUciMove(*best) : std::nullopt;
    return move && pos.isLegal(*move);
}

class RealEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests below can rely on
        // the program being there.
        if (UciEngine::findProgram().isEmpty())
            GTEST_SKIP() << "fairy-stockfish is not installed";
    }
    // Weakest skill and 20 ms keep the searches short, since the tests ask for legal moves and not
    // good ones. A test that needs the engine to be still busy passes a longer time.
    static UciSearch quick(const rules::Position &start, std::vector<std::string> moves = {},
                           std::chrono::milliseconds moveTime = 20ms)
    {
        UciSearch search;
        search.fen = start.fen();
        search.moves = std::move(moves);
        search.moveTime = moveTime;
        search.skillLevel = 0;
        return search;
    }
};

TEST_F(RealEngine, AnswersEachQueuedSearchWithALegalMoveOfItsPosition)
{
    UciEngine engine;
    ASSERT_TRUE(engine.start());
    rules::Position start = rules::Position::xiangqiStart();
    rules::Position afterTwo = start;
    ASSERT_TRUE(rules::playMove(afterTwo, kCannonToCentre));
    ASSERT_TRUE(rules::playMove(afterTwo, kHorseOut));
    // Black is to move here, unlike in the other two positions, so an answer meant for one of
    // those would be illegal in this one.
    auto other = rules::Position::fromFen("3k5/9/9/9/9/r8/9/9/9/R3K4 b");
    ASSERT_TRUE(other);

    // Queued before the engine is even ready; answered in turn.
    std::vector<std::optional<std::string>> answers;
    // The callbacks append to one list, so an index below matches a search only if the answers
    // come in the order of the calls.
    engine.search(quick(start), [&](auto best) { answers.push_back(best); });
    engine.search(quick(start, {"h3e3", "h10g8"}), [&](auto best) { answers.push_back(best); });
    engine.search(quick(*other), [&](auto best) { answers.push_back(best); });
    EXPECT_TRUE(answers.empty()); // never inside search()
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }, 15000));
    EXPECT_TRUE(legalIn(start, answers[0])) << answers[0].value_or("none");
    EXPECT_TRUE(legalIn(afterTwo, answers[1])) << answers[1].value_or("none");
    EXPECT_TRUE(legalIn(*other, answers[2])) << answers[2].value_or("none");
    EXPECT_EQ(engine.answered(), 3);
}

TEST_F(RealEngine, AKilledEngineFailsItsSearchAndStartsAgainForTheNext)
{
    UciEngineOptions options;
    // One restart lets the test see both outcomes: the first kill is recovered from, the second is
    // final.
    options.maxRestarts = 1;
    UciEngine engine(options);
    int failures = 0;
    QObject::connect(&engine, &UciEngine::failed, [&] { ++failures; });
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(waitUntil([&] { return engine.isReady(); }, 10000));

    std::optional<std::optional<std::string>> answer;
    // With 60 s to think, the search is still running when the kill arrives, so the empty answer
    // must come from the engine's death.
    engine.search(quick(rules::Position::xiangqiStart(), {}, 60s), [&](auto best) { answer = best; });
    // The process id must be positive before it goes to kill(): an id of 0 would signal the test's
    // own process group.
    ASSERT_TRUE(waitUntil([&] { return engine.processId() > 0; }));
    ::kill(pid_t(engine.processId()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // The interrupted search is answered with no move; it is not sent again to a new process.
    EXPECT_FALSE(answer->has_value());
    EXPECT_EQ(failures, 1);
    // The engine stays down after its death. The next search is what starts it again, and that
    // counts as the one restart.
    EXPECT_FALSE(engine.isRunning());

    const auto again = searchAndWait(engine, quick(rules::Position::xiangqiStart()));
    ASSERT_TRUE(again);
    EXPECT_TRUE(legalIn(rules::Position::xiangqiStart(), *again));
    EXPECT_EQ(engine.restarts(), 1);

    // Out of restarts: the next death leaves the engine off, and searches are answered with no move.
    ::kill(pid_t(engine.processId()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !engine.isRunning(); }));
    // The search must still call back with the engine off, or a caller waiting for its bot's move
    // would wait for good.
    const auto none = searchAndWait(engine, quick(rules::Position::xiangqiStart()));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(engine.restarts(), 1);
}

// An engine program as a small script in dir: it answers the handshake, runs onUci before "uciok"
// and onGo for "go ...", and writes every other line it reads to the file "input" beside it.
QString writeEngineScript(const QTemporaryDir &dir, const char *onUci, const char *onGo)
{
    const QString path = dir.filePath(QStringLiteral("engine.sh"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // The script changes to its own directory so that `input` lands beside it whatever the working
    // directory is. Lines starting with "go" are logged too, before `onGo` runs, so the log is
    // complete even if `onGo` ends the shell. The line breaks after %1 and %2 keep the script
    // valid when either is empty.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "cd \"$(dirname \"$0\")\"\n"
                                "while read -r line; do\n"
                                "  case \"$line\" in\n"
                                "    uci) %1\n echo uciok;;\n"
                                "    isready) echo readyok;;\n"
                                "    go*) echo \"$line\" >> input; %2\n ;;\n"
                                "    quit) exit 0;;\n"
                                "    *) echo \"$line\" >> input;;\n"
                                "  esac\n"
                                "done\n")
                     .arg(QString::fromLatin1(onUci), QString::fromLatin1(onGo))
                     .toUtf8());
    // Closed before anyone runs it: Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Engine programs that misbehave, written as small scripts; each answers the handshake.
struct MisbehaviourCase
{
    const char *name;
    const char *onUci; // extra shell commands before "uciok"
    const char *onGo;  // shell commands for "go ..."
    // No value means the search must be answered with no move.
    std::optional<std::string> answer;
    bool fails;
    // Cases that finish the handshake keep this roomy limit; the one that stalls in it sets 200 ms
    // to fail quickly.
    std::chrono::milliseconds startTimeout = std::chrono::seconds(5);
};

class MisbehavingEngine : public ::testing::TestWithParam<MisbehaviourCase>
{};

TEST_P(MisbehavingEngine, IsAnsweredOrGivenUpWithoutGrowingOrHanging)
{
    const MisbehaviourCase &c = GetParam();
    // Declared before the engine and so destroyed after it: the script's directory outlasts the
    // process that runs in it.
    QTemporaryDir dir;
    UciEngineOptions options;
    options.program = writeEngineScript(dir, c.onUci, c.onGo);
    // Together with the 1 ms move time below, this has the hanging engine given up long before its
    // sleep of 30 seconds ends.
    options.answerGrace = 100ms;
    options.startTimeout = c.startTimeout;
    // Far below the 200000 and 5000 characters the flooding script writes on single lines, yet
    // ample for a real answer.
    options.maxLineLength = 1024;
    options.maxRestarts = 0;
    UciEngine engine(options);
    int failures = 0;
    QObject::connect(&engine, &UciEngine::failed, [&] { ++failures; });
    // Expected to succeed even for the program that never says "uciok": starting means launching
    // the process, and a stalled handshake shows up later as a failure.
    ASSERT_TRUE(engine.start());
    UciSearch search;
    search.fen = rules::Position::xiangqiStart().fen();
    search.moveTime = 1ms;
    const auto answer = searchAndWait(engine, search);
    ASSERT_TRUE(answer) << "never answered";
    EXPECT_EQ(*answer, c.answer);
    EXPECT_EQ(failures, c.fails ? 1 : 0);
}

// In the flood, the first echo ends the line of x so that "uciok" stands on its own line. The 5000
// y have no line break after them, so " bestmove a1a2" belongs to their overlong line and b1c3 is
// the first answer that counts. `exec` puts sleep in the shell's place, leaving one process to
// stop.
INSTANTIATE_TEST_SUITE_P(
    Cases, MisbehavingEngine,
    ::testing::Values(
        MisbehaviourCase{"answers", "", "echo 'info depth 1 score cp 3'; echo 'bestmove h3e3 ponder h10g8'",
                         "h3e3", false},
        // A line far over the limit, even one that looks like an answer at its end, is dropped whole.
        MisbehaviourCase{"floods", "head -c 200000 /dev/zero | tr '\\0' x; echo",
                         "head -c 5000 /dev/zero | tr '\\0' y; echo ' bestmove a1a2'; echo 'bestmove b1c3'",
                         "b1c3", false},
        MisbehaviourCase{"hangs", "", "exec sleep 30", std::nullopt, true},
        MisbehaviourCase{"dies", "", "exit 3", std::nullopt, true},
        MisbehaviourCase{"never starts", "exec sleep 30", "", std::nullopt, true, 200ms}),
    [](const auto &info) {
        // GoogleTest accepts letters, digits and underscores in these names, so "never starts"
        // becomes "never_starts".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// An analysis keeps the score of the search's last finished iteration: not a bound, not a further
// principal variation, not an "info string" that happens to hold the word score.
TEST(UciEngineAnalysis, KeepsTheScoreOfTheLastFinishedIteration)
{
    QTemporaryDir dir;
    UciEngineOptions options;
    // Traced line by line: depth 5 sets 40 centipawns, the second variation and the lower bound
    // are passed over, and mate in 2 at depth 6 replaces the score. The "info string" line changes
    // nothing, so the result is mate 2, depth 6.
    options.program = writeEngineScript(dir, "",
                                        "echo 'info depth 5 score cp 40 nodes 9 pv h3e3';"
                                        "echo 'info depth 6 multipv 2 score cp -300 pv b3e3';"
                                        "echo 'info depth 6 score mate 3 lowerbound pv h3e3';"
                                        "echo 'info depth 6 score mate 2 nodes 10 pv h3e3 h10g8';"
                                        "echo 'info string score cp 999';"
                                        "echo 'bestmove h3e3'");
    options.maxRestarts = 0;
    UciEngine engine(options);
    ASSERT_TRUE(engine.start());
    UciSearch search;
    search.fen = rules::Position::xiangqiStart().fen();
    search.depth = 6;
    search.mate = 3;
    search.searchMoves = {"h3e3", "b3e3"};
    search.clearHash = true;
    std::optional<UciAnalysis> analysis;
    engine.analyse(search, [&](UciAnalysis a) { analysis = std::move(a); });
    ASSERT_TRUE(waitUntil([&] { return analysis.has_value(); }));
    EXPECT_EQ(analysis->bestMove, "h3e3");
    EXPECT_EQ(analysis->mateIn, 2);
    // A mate score replaces the earlier 40 centipawns and does not stand beside them.
    EXPECT_EQ(analysis->centipawns, std::nullopt);
    EXPECT_EQ(analysis->depth, 6);

    // The script logs each line before it replies, so once the analysis is here the file already
    // holds the "go" line.
    QFile input(dir.filePath(QStringLiteral("input")));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(input.readAll()).split('\n', Qt::SkipEmptyParts);
    const auto goLine =
        std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("go "); });
    const qsizetype go = goLine - lines.begin();
    ASSERT_GE(go, 1) << lines.join('|').toStdString();
    // Looks only at the lines before "go", because clearing the hash has an effect on this search
    // only if it is sent first.
    EXPECT_TRUE(lines.mid(0, go).contains(QStringLiteral("ucinewgame"))) << lines.join('|').toStdString();
    // The 200 is the default move time, as the test sets none. `searchmoves` stands last because
    // engines such as Stockfish take every word after it as a move.
    EXPECT_EQ(lines[go].toStdString(), "go movetime 200 depth 6 mate 3 searchmoves h3e3 b3e3");
}

TEST(UciEngineWithoutProgram, AnswersEverySearchWithNoMove)
{
    UciEngineOptions options;
    options.program = QStringLiteral("/nonexistent/fairy-stockfish");
    UciEngine engine(options);
    // A configured path that does not exist is reported as no program at all, the same state as an
    // engine that is not installed.
    EXPECT_TRUE(engine.program().isEmpty());
    EXPECT_FALSE(engine.start());
    UciSearch search;
    search.fen = rules::Position::xiangqiStart().fen();
    // Searching is allowed even after start() has failed, and the callback still comes, so callers
    // need no separate path for a missing engine.
    const auto answer = searchAndWait(engine, search);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->has_value());
}

} // namespace
} // namespace pavonex::server
