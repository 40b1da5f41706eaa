// The review engine as the client runs it: the real fairy-stockfish over a short game (from the
// usual start, and a mate from a set position), and engines that are missing, crash in the middle
// of a review, hang or answer garbage; none of them outlives its engine object. Hangs are found
// by the frame clock, which the test moves on by hand.

#include "platform/clock/FrameClock.h"
#include "platform/engine/ReviewEngine.h"
#include "review/GameReview.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace pavonex;
using namespace pavonex::review;
using engine::ReviewEngine;

namespace {

bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

std::vector<match::MoveInfo> movesOf(std::initializer_list<const char *> texts)
{
    std::vector<match::MoveInfo> moves;
    for (const char *text : texts)
        moves.push_back(*match::MoveInfo::Parse(text));
    return moves;
}

struct Outcome
{
    std::optional<ReviewResult> result;
    QString failure;
    int progressed = 0;
};

// Runs a review to its end (or its failure), the reviewer watched as the replay watches it.
class Review
{
public:
    Review(ReviewEngine &engine, QString fen, std::vector<match::MoveInfo> moves)
        : reviewer(&engine, std::move(fen), std::move(moves))
    {
        QObject::connect(&reviewer, &GameReviewer::progress,
                         [this](int done, int) { outcome.progressed = done; });
        QObject::connect(&reviewer, &GameReviewer::finished,
                         [this](const ReviewResult &r) { outcome.result = r; });
        QObject::connect(&reviewer, &GameReviewer::failed,
                         [this](const QString &why) { outcome.failure = why; });
        reviewer.start();
    }
    bool ended() const { return outcome.result || !outcome.failure.isEmpty(); }

    GameReviewer reviewer;
    Outcome outcome;
};

bool haveFairyStockfish()
{
    return !engine::findReviewProgram().isEmpty();
}

TEST(ReviewEngineReal, ShortGameFromTheStart)
{
    if (!haveFairyStockfish())
        GTEST_SKIP() << "fairy-stockfish is not installed";
    // A depth, not a time: the same answers on every run (one thread).
    auto engine = engine::makeUciReviewEngine({.moveTimeMs = 5000, .depth = 10});
    // 1. C2-5 M8.7 2. M2.3: the usual opening.
    Review review(*engine, {}, movesOf({"R7747CNFFFF", "B7062HNFFFF", "R1927HNFFFF"}));
    ASSERT_TRUE(waitFor([&] { return review.ended(); }));
    ASSERT_TRUE(review.outcome.result) << review.outcome.failure.toStdString();
    const ReviewResult &result = *review.outcome.result;
    EXPECT_TRUE(result.engine.contains(QStringLiteral("Fairy-Stockfish"), Qt::CaseInsensitive))
        << result.engine.toStdString();
    ASSERT_EQ(result.positions.size(), 4u);
    EXPECT_EQ(review.outcome.progressed, 4);
    const bool sides[] = {true, false, true, false};
    match::NotationBoard board = match::NotationBoard::Start(false);
    const auto moves = movesOf({"R7747CNFFFF", "B7062HNFFFF", "R1927HNFFFF"});
    for (std::size_t i = 0; i < result.positions.size(); ++i) {
        const PositionReview &position = result.positions[i];
        EXPECT_EQ(position.redToMove, sides[i]) << i;
        EXPECT_FALSE(position.score.mate) << i;
        // An opening: nobody is far ahead.
        EXPECT_LT(std::abs(position.score.value), 150) << i;
        // The best move is one of the side to move's pieces, and its line reads on our board.
        const auto best = MoveFromUci(board, position.bestMove);
        ASSERT_TRUE(best) << i << " " << position.bestMove.toStdString();
        EXPECT_EQ(best->Color, sides[i] ? match::PieceColor::Red : match::PieceColor::Black) << i;
        ASSERT_FALSE(position.line.isEmpty());
        EXPECT_EQ(position.line.front(), position.bestMove);
        if (i < moves.size())
            board.Apply(moves[i]);
    }
    // Sound opening moves earn no mark.
    EXPECT_EQ(result.marks, std::vector<MoveMark>(3, MoveMark::None));
}

TEST(ReviewEngineReal, MateFromASetPosition)
{
    if (!haveFairyStockfish())
        GTEST_SKIP() << "fairy-stockfish is not installed";
    // A depth, not a time: the same answers on every run (one thread).
    auto engine = engine::makeUciReviewEngine({.moveTimeMs = 5000, .depth = 10});
    // Red's chariots on a9 and b1 against the lone black general: b1-b10 mates; a9-a8 lets it live.
    const QString fen = QStringLiteral("4k4/R8/9/9/9/9/9/9/9/1R1K5 w - - 0 1");
    Review mated(*engine, fen, movesOf({"R1910RNFTTF"}));
    ASSERT_TRUE(waitFor([&] { return mated.ended(); }));
    ASSERT_TRUE(mated.outcome.result) << mated.outcome.failure.toStdString();
    const ReviewResult &result = *mated.outcome.result;
    ASSERT_EQ(result.positions.size(), 2u);
    EXPECT_EQ(FormatEvaluation(result.positions[0].score, true), QStringLiteral("M1"));
    EXPECT_EQ(result.positions[0].bestMove, QStringLiteral("b1b10"));
    // Black is mated: no move, and Red's mate on the board.
    EXPECT_TRUE(result.positions[1].bestMove.isEmpty());
    EXPECT_EQ(FormatEvaluation(result.positions[1].score, false), QStringLiteral("M0"));
    EXPECT_EQ(result.marks, std::vector<MoveMark>{MoveMark::None});
}

TEST(ReviewEngineFailures, MissingProgram)
{
    for (const QString &program :
         {QStringLiteral("/nonexistent/fairy-stockfish"), QStringLiteral("/dev/null")}) {
        auto engine = engine::makeUciReviewEngine({.program = program});
        Review review(*engine, {}, movesOf({"R7747CNFFFF"}));
        ASSERT_TRUE(waitFor([&] { return review.ended(); })) << program.toStdString();
        EXPECT_EQ(engine->failure(), ReviewEngine::Failure::Missing) << program.toStdString();
        EXPECT_EQ(review.outcome.failure, ReviewEngine::describe(ReviewEngine::Failure::Missing));
        EXPECT_FALSE(review.outcome.result);
    }
}

// The fake answers the first position and misbehaves on the second.
struct Misbehaviour
{
    const char *mode;
    ReviewEngine::Failure failure;
    bool needsClock; // found only when the clock passes the deadline
};

TEST(ReviewEngineFailures, CrashHangGarbageMidReview)
{
    const Misbehaviour cases[] = {
        {"crash", ReviewEngine::Failure::Crashed, false},
        {"garbage", ReviewEngine::Failure::Garbage, false},
        {"hang", ReviewEngine::Failure::Timeout, true},
    };
    for (const Misbehaviour &c : cases) {
        SCOPED_TRACE(c.mode);
        qint64 pid = 0;
        {
            auto engine = engine::makeUciReviewEngine({.program = QStringLiteral(PAVONEX_FAKE_ENGINE),
                                                       .arguments = {QString::fromLatin1(c.mode)},
                                                       .moveTimeMs = 100,
                                                       .answerGrace = 5});
            Review review(*engine, {}, movesOf({"R7747CNFFFF", "B7062HNFFFF"}));
            ASSERT_TRUE(waitFor([&] { return review.outcome.progressed >= 1 || review.ended(); }));
            EXPECT_EQ(review.outcome.progressed, 1) << "the first position is answered";
            pid = engine->processId();
            if (c.needsClock) {
                // No answer comes however long the test waits for events: the deadline is the clock's.
                EXPECT_FALSE(waitFor([&] { return review.ended(); }, 300));
                platform::FrameClock::main().tick(6);
            }
            ASSERT_TRUE(waitFor([&] { return review.ended(); }));
            EXPECT_FALSE(review.outcome.result);
            EXPECT_EQ(engine->failure(), c.failure);
            EXPECT_EQ(review.outcome.failure, ReviewEngine::describe(c.failure));
            // A failed engine stays failed: a later request is refused at once, nothing restarted.
            QSignalSpy refused(engine.get(), &ReviewEngine::failed);
            engine->analyse({}, {});
            ASSERT_TRUE(refused.wait(5000));
            EXPECT_EQ(engine->processId(), 0);
        }
        if (pid > 0)
            EXPECT_TRUE(waitFor([&] { return processGone(pid); }, 5000))
                << "the engine process outlived its engine";
    }
}

TEST(ReviewEngineFailures, ProcessEndsWithTheEngineObject)
{
    // A hanging engine in the middle of a search: destroying the engine ends its process.
    qint64 pid = 0;
    {
        auto engine = engine::makeUciReviewEngine(
            {.program = QStringLiteral(PAVONEX_FAKE_ENGINE), .arguments = {QStringLiteral("hang")}});
        Review review(*engine, {}, movesOf({"R7747CNFFFF"}));
        ASSERT_TRUE(waitFor([&] { return review.outcome.progressed >= 1; }));
        pid = engine->processId();
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(processGone(pid));
    }
    EXPECT_TRUE(waitFor([&] { return processGone(pid); }, 5000));
}

} // namespace
