// The replay in the real window, offscreen, opened over a screen through the hook the history and
// the result panel use: stepped by its buttons, by the arrow keys and by a drag along the move
// strip, with the board's cells, the last-move marks, the trays and the strip's mark checked at
// every step; a face-down game as the player saw it; the review from a stored result (no engine
// run), from the real engine (kept with the match when done), and without an engine. Screenshots
// at the phone shape, a tall one and a wide one go to PAVONEX_SCREENSHOT_DIR (else
// <temp>/pavonex-views).

#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/scenes/SceneHost.h"
#include "review/ReplayPanel.h"
#include "support/TextFit.h"
#include "support/ViewWindow.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;
using namespace pavonex::review;

namespace {

// 1. Cannon h3 takes the horse on h10; the rook takes it back. 2. The other cannon to the centre;
// the other horse out.
history::GameRecord shortGame()
{
    history::GameRecord record;
    record.id = 42;
    record.matchId = 9001;
    record.gameType = 1;
    record.redId = 1;
    record.blackId = 2;
    record.viewerId = 1;
    record.redName = QStringLiteral("Khách 4711");
    record.blackName = QStringLiteral("Đối thủ");
    record.moves = {"R7770CHFFFF", "B8070RCFFFF", "R1747CNFFFF", "B1022HNFFFF"};
    return record;
}

// A review of shortGame as the engine might give it: Red's first move a blunder, Black's
// recapture the engine's own, the last move an inaccuracy.
QByteArray storedReview()
{
    ReviewResult result;
    result.engine = QStringLiteral("Fairy-Stockfish");
    result.moves = {"h3h10", "i10h10", "b3e3", "b10c8"};
    result.positions = {
        {{false, 20}, true, QStringLiteral("h3e3"), {QStringLiteral("h3e3")}},
        {{false, 450}, false, QStringLiteral("i10h10"), {QStringLiteral("i10h10")}},
        {{false, -450}, true, QStringLiteral("b3e3"), {QStringLiteral("b3e3"), QStringLiteral("b10c8")}},
        {{false, 450}, false, QStringLiteral("h10h4"), {QStringLiteral("h10h4")}},
        {{false, -300}, true, QStringLiteral("b1c3"), {QStringLiteral("b1c3")}}};
    return result.toJson();
}

// A longer game than shortGame, so the move list has more to show than a few entries.
history::GameRecord longerGame()
{
    history::GameRecord record = shortGame();
    record.moves = {"R7770CHFFFF", "B8070RCFFFF", "R1747CNFFFF", "B1022HNFFFF", "R8987RNFFFF",
                    "B0010RNFFFF", "R8777RNFFFF", "B1011RNFFFF", "R6656PNFFFF", "B7276CNFFFF"};
    // The stored review of the first four moves, the rest even.
    std::optional<ReviewResult> review = ReviewResult::fromJson(storedReview(), 4);
    review->moves << "i1i3"
                  << "a10b10"
                  << "i3h3"
                  << "b10b9"
                  << "g4g5"
                  << "h8h4";
    for (int i = 5; i <= 10; ++i)
        review->positions.push_back({{false, 0}, i % 2 == 0, QStringLiteral("a1a2"), {}});
    record.review = review->toJson();
    return record;
}

class ReplayView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerReviewResources();
        scenes::SceneHost::registerScene<scenes::IScene>("ReplayTestScene", {});
        scene = host.load("ReplayTestScene");
        ASSERT_TRUE(scene);
        useShape({405, 720});
        // No engine unless a test brings one.
        ReplayPanel::setEngineFactory([this] {
            ++enginesMade;
            return engine::makeUciReviewEngine({.program = QStringLiteral("/nonexistent/engine")});
        });
        history::GameRecordHooks::setReviewKeeper([this](std::int64_t id, const QByteArray &json) {
            keptId = id;
            kept = json;
        });
    }
    void TearDown() override
    {
        if (panel)
            panel->destroy();
        ReplayPanel::setEngineFactory({});
        history::GameRecordHooks::setReviewKeeper({});
        ui::UiResources::remove("ReplayTestScene");
    }

    void useShape(QSize shape) { ASSERT_TRUE(testsupport::showAtShape(engine, host, window, shape)); }

    ReplayPanel *open(const history::GameRecord &record)
    {
        EXPECT_TRUE(history::GameRecordHooks::openReplay(record));
        const QList<ui::UiElement *> popups = scene->popupParent()->popups();
        panel = popups.isEmpty() ? nullptr : qobject_cast<ReplayPanel *>(popups.constLast());
        EXPECT_TRUE(panel);
        settle();
        return panel;
    }
    void settle() { testsupport::runFrames(3); }

    QQuickItem *item(const QString &name, QQuickItem *under = nullptr) const
    {
        return testsupport::firstNamed(under ? under : window->contentItem(), name, true);
    }
    void tap(const QString &name)
    {
        QQuickItem *target = item(name, item("ReplayPanel"));
        ASSERT_TRUE(target) << name.toStdString();
        testsupport::tapCentre(window, target);
        settle();
    }
    void key(Qt::Key which)
    {
        QTest::keyClick(window, which);
        settle();
    }
    // Whether the item lies within the window and is not covered by its own elision.
    bool onScreen(QQuickItem *target) const { return testsupport::wholeInWindow(window, target, 1); }
    void screenshot(const QString &name)
    {
        EXPECT_TRUE(testsupport::saveScreenshot(window, name)) << name.toStdString();
    }

    // What the board shows at a cell: the piece's picture name, empty for none.
    QString pieceAt(int x, int y) const
    {
        match::GridPiece *cell = panel->grid->GetGridPiece(x, y);
        if (!cell || !cell->hasPiece())
            return {};
        const QString path = cell->chessItem->chess->source();
        return path.mid(path.lastIndexOf('/') + 1);
    }
    // The cells marked as where the last move came from and went to.
    std::pair<QString, QString> lastMoveMarks() const
    {
        QString from, to;
        for (match::GridPiece *cell : panel->grid->gridPieces) {
            if (cell->isLastMoved())
                from += cell->objectName();
            if (cell->isHighlighted())
                to += cell->objectName();
        }
        return {from, to};
    }
    int currentMove() const
    {
        int current = 0;
        for (int i = 0; i < panel->moves->count(); ++i) {
            if (static_cast<ReplayMove *>(panel->moves->itemAt(i))->current())
                current = current ? -1 : i + 1;
        }
        return current;
    }

    scenes::SceneHost host;
    QPointer<scenes::IScene> scene;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QPointer<ReplayPanel> panel;
    int enginesMade = 0;
    std::int64_t keptId = 0;
    QByteArray kept;
};

TEST_F(ReplayView, SteppingByButtonsKeysAndTheStrip)
{
    history::GameRecord record = shortGame();
    record.review = storedReview();
    open(record);
    ASSERT_TRUE(panel);
    // A stored review opens with the replay: no engine is started.
    EXPECT_EQ(enginesMade, 0);

    struct Step
    {
        int ply;
        QString text;
        std::pair<QString, QString> marks;
        std::vector<std::tuple<int, int, QString>> cells;
        int redTook, blackTook;
    };
    const Step steps[] = {
        {0,
         QStringLiteral("Thế cờ ban đầu"),
         {},
         {{7, 0, "knightBlack"}, {7, 7, "cannonRed"}, {1, 7, "cannonRed"}},
         0,
         0},
        {1,
         QStringLiteral("Nước 1/4"),
         {"7 - 7", "7 - 0"},
         {{7, 0, "cannonRed"}, {7, 7, ""}, {8, 0, "rookBlack"}},
         1,
         0},
        {2, QStringLiteral("Nước 2/4"), {"8 - 0", "7 - 0"}, {{7, 0, "rookBlack"}, {8, 0, ""}}, 1, 1},
        {3, QStringLiteral("Nước 3/4"), {"1 - 7", "4 - 7"}, {{4, 7, "cannonRed"}, {1, 7, ""}}, 1, 1},
        {4, QStringLiteral("Nước 4/4"), {"1 - 0", "2 - 2"}, {{2, 2, "knightBlack"}, {1, 0, ""}}, 1, 1},
    };
    auto check = [&](int ply, const char *how) {
        SCOPED_TRACE(how);
        const Step &step = steps[ply];
        ASSERT_EQ(panel->ply(), step.ply);
        EXPECT_EQ(panel->txtPly->text(), step.text);
        EXPECT_EQ(lastMoveMarks(), step.marks);
        for (const auto &[x, y, piece] : step.cells)
            EXPECT_EQ(pieceAt(x, y), piece) << x << "," << y;
        EXPECT_EQ(panel->redCaptured->count(), step.redTook);
        EXPECT_EQ(panel->blackCaptured->count(), step.blackTook);
        EXPECT_EQ(currentMove(), step.ply) << "the strip marks the move shown, alone";
        EXPECT_EQ(panel->btnBack->isInteractable(), step.ply > 0);
        EXPECT_EQ(panel->btnForward->isInteractable(), step.ply < 4);
    };

    check(4, "opens at the end");
    EXPECT_EQ(static_cast<ReplayMove *>(panel->moves->itemAt(0))->mark(), QStringLiteral("??"));
    EXPECT_EQ(static_cast<ReplayMove *>(panel->moves->itemAt(3))->mark(), QStringLiteral("?!"));
    EXPECT_EQ(panel->txtRedCounts->text(), QStringLiteral("?! 0   ? 0   ?? 1"));
    EXPECT_EQ(panel->txtBlackCounts->text(), QStringLiteral("?! 1   ? 0   ?? 0"));
    EXPECT_EQ(panel->txtEval->text(), QStringLiteral("-3.0"));
    screenshot("replay-end-405x720");

    tap("btnFirst");
    check(0, "first");
    EXPECT_EQ(panel->txtEval->text(), QStringLiteral("+0.2"));
    EXPECT_TRUE(panel->arrow->isActive());
    tap("btnForward");
    check(1, "forward");
    EXPECT_EQ(panel->redCaptured->itemAt(0)->property("source").toString().section('/', -1),
              QStringLiteral("knightBlack"));
    tap("btnForward");
    check(2, "forward again");
    tap("btnBack");
    check(1, "back");
    tap("btnLast");
    check(4, "last");
    tap("btnForward");
    check(4, "nothing beyond the end");

    key(Qt::Key_Left);
    check(3, "left key");
    key(Qt::Key_Home);
    check(0, "home key");
    key(Qt::Key_Left);
    check(0, "nothing before the start");
    key(Qt::Key_Right);
    check(1, "right key");
    key(Qt::Key_End);
    check(4, "end key");

    // A drag along the strip: pressed on the first move, drawn to the third.
    QQuickItem *first = item("move1", item("ReplayPanel"));
    QQuickItem *third = item("move3", item("ReplayPanel"));
    ASSERT_TRUE(first && third);
    const QPoint a = first->mapToScene({first->width() / 2, first->height() / 2}).toPoint();
    const QPoint b = third->mapToScene({third->width() / 2, third->height() / 2}).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, a);
    settle();
    check(1, "press on the strip");
    QTest::mouseMove(window, (a + b) / 2);
    QTest::mouseMove(window, b);
    settle();
    check(3, "dragged along");
    QTest::mouseRelease(window, Qt::LeftButton, {}, b);
    settle();
    check(3, "released");
    screenshot("replay-move3-405x720");

    for (const QSize shape : {QSize(360, 800), QSize(960, 540)}) {
        useShape(shape);
        settle();
        const QString suffix = QStringLiteral("-%1x%2").arg(shape.width()).arg(shape.height());
        for (const char *name : {"btnFirst", "btnBack", "btnForward", "btnLast", "btnClose", "txtEval",
                                 "evalBar", "txtRedCounts", "txtBlackCounts", "moves", "grid"})
            EXPECT_TRUE(onScreen(item(QString::fromLatin1(name), item("ReplayPanel"))))
                << name << " at " << suffix.toStdString();
        screenshot("replay-move3" + suffix);
    }
    useShape({405, 720});

    // Back where it was opened from: the panel is out of sight, the screen stays.
    tap("btnClose");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(item("ReplayPanel"));
    EXPECT_TRUE(scene);
    EXPECT_EQ(host.activeScene(), scene.data());
}

TEST_F(ReplayView, OpenedAgainItShowsTheNewMatchAlone)
{
    open(longerGame());
    ASSERT_TRUE(panel);
    ReplayPanel *first = panel;
    tap("btnClose");
    // Another match, without a review and with no engine: nothing of the last one's review stays.
    open(shortGame());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel.data(), first) << "the closed panel is opened again";
    EXPECT_TRUE(item("ReplayPanel"));
    EXPECT_EQ(panel->plyCount(), 4);
    EXPECT_EQ(panel->txtPly->text(), QStringLiteral("Nước 4/4"));
    EXPECT_FALSE(panel->reviewResult());
    EXPECT_FALSE(panel->evalBar->isActive());
    EXPECT_FALSE(panel->txtRedCounts->isActive());
    EXPECT_FALSE(panel->arrow->isActive());
    for (int i = 0; i < panel->moves->count(); ++i)
        EXPECT_EQ(static_cast<ReplayMove *>(panel->moves->itemAt(i))->mark(), QString()) << i;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !panel->txtReviewStatus->text().startsWith(ReplayPanel::kReviewRunning); }));
    EXPECT_EQ(panel->txtReviewStatus->text(),
              engine::ReviewEngine::describe(engine::ReviewEngine::Failure::Missing) +
                  ReplayPanel::kReviewOff);
    key(Qt::Key_Home);
    EXPECT_EQ(panel->ply(), 0) << "the keys reach the panel opened again";
    EXPECT_EQ(pieceAt(7, 0), QStringLiteral("knightBlack"));

    // Something opened over the screen since the closing: the replay is a new panel above it.
    tap("btnClose");
    ASSERT_TRUE(ui::UiResources::instantiate(QStringLiteral("ReplayPanel"), scene->popupParent()));
    open(shortGame());
    ASSERT_TRUE(panel);
    EXPECT_EQ(scene->popupParent()->popups().constLast(), panel.data());
}

// The panel kept between openings keeps what it worked out for a match (its moves' notation,
// the decoded review, the strip's entries, the trays' pictures): matches opened in turn, some
// sharing moves or review with the one before, each show exactly what a panel of their own shows.
TEST_F(ReplayView, MatchesOpenedInTurnShowEachItsOwnMovesMarksAndReview)
{
    history::GameRecord reviewedShort = shortGame();
    reviewedShort.review = storedReview();
    // The same moves with another review: every position even, so no move is marked.
    history::GameRecord evenShort = reviewedShort;
    {
        std::optional<ReviewResult> even = ReviewResult::fromJson(storedReview(), 4);
        for (PositionReview &position : even->positions)
            position.score = {false, 0};
        evenShort.review = even->toJson();
    }
    // Another game without a review: another first move.
    history::GameRecord other = shortGame();
    other.id = 43;
    other.moves = {"R1747CNFFFF", "B1022HNFFFF"};
    const struct
    {
        const char *what;
        history::GameRecord record;
    } openings[] = {
        {"the longer game, reviewed", longerGame()},   {"its first four moves, reviewed", reviewedShort},
        {"the same moves, another review", evenShort}, {"another game, no review", other},
        {"the longer game again", longerGame()},       {"the first reviewed short game again", reviewedShort},
    };
    for (const auto &opening : openings) {
        SCOPED_TRACE(opening.what);
        open(opening.record);
        ASSERT_TRUE(panel);
        ReplayPanel fresh;
        fresh.SetRecord(opening.record);

        ASSERT_EQ(panel->moves->count(), fresh.moves->count());
        for (int i = 0; i < fresh.moves->count(); ++i) {
            const auto *shown = static_cast<ReplayMove *>(panel->moves->itemAt(i));
            const auto *own = static_cast<ReplayMove *>(fresh.moves->itemAt(i));
            EXPECT_EQ(shown->text(), own->text()) << i;
            EXPECT_EQ(shown->mark(), own->mark()) << i;
            EXPECT_EQ(shown->red(), own->red()) << i;
            EXPECT_EQ(shown->current(), own->current()) << i;
        }
        EXPECT_EQ(currentMove(), fresh.plyCount());
        EXPECT_EQ(panel->reviewResult().has_value(), fresh.reviewResult().has_value());
        // The review's texts are read only while shown; an unreviewed match hides them.
        for (auto [shown, own] :
             {std::pair{panel->txtRedCounts, fresh.txtRedCounts},
              std::pair{panel->txtBlackCounts, fresh.txtBlackCounts},
              std::pair{panel->txtEval, fresh.txtEval}, std::pair{panel->txtLine, fresh.txtLine}}) {
            EXPECT_EQ(shown->isActive(), own->isActive());
            if (own->isActive())
                EXPECT_EQ(shown->text(), own->text());
        }
        for (auto [tray, own] : {std::pair{panel->redCaptured, fresh.redCaptured},
                                 std::pair{panel->blackCaptured, fresh.blackCaptured}}) {
            ASSERT_EQ(tray->count(), own->count());
            for (int i = 0; i < own->count(); ++i)
                EXPECT_EQ(static_cast<ui::ImageElement *>(tray->itemAt(i))->source(),
                          static_cast<ui::ImageElement *>(own->itemAt(i))->source());
        }
        // Stepped back to the start, the trays empty and the board is the usual start.
        key(Qt::Key_Home);
        EXPECT_EQ(panel->redCaptured->count() + panel->blackCaptured->count(), 0);
        EXPECT_EQ(pieceAt(7, 0), QStringLiteral("knightBlack"));
        EXPECT_EQ(pieceAt(1, 7), QStringLiteral("cannonRed"));
        tap("btnClose");
    }
    // The marks of the reviewed games were really shown (not only equal to an unmarked panel's).
    open(reviewedShort);
    ASSERT_TRUE(panel);
    EXPECT_EQ(static_cast<ReplayMove *>(panel->moves->itemAt(0))->mark(), MarkText(MoveMark::Blunder));
}

TEST_F(ReplayView, EveryShapeReadsAndAWideOneFillsTheColumnBesideTheBoard)
{
    history::GameRecord record = longerGame();
    // A bot's name of three words: the title breaks between the names, never inside one.
    record.blackName = QStringLiteral("Máy Tân Binh");
    for (const QSize shape :
         {QSize(405, 720), QSize(360, 800), QSize(960, 540), QSize(1280, 800), QSize(1920, 1080)}) {
        const QString suffix = QStringLiteral("%1x%2").arg(shape.width()).arg(shape.height());
        SCOPED_TRACE(suffix.toStdString());
        useShape(shape);
        open(record);
        ASSERT_TRUE(panel);
        panel->GoTo(5);
        settle();
        screenshot("replay-reviewed-" + suffix);
        for (const QString &fault : testsupport::textFaults(window))
            ADD_FAILURE() << fault.toStdString();
        QQuickItem *root = item("ReplayPanel");
        if (QQuickItem *title = item("txtTitle", root)) {
            const QString text = title->property("text").toString();
            const qsizetype dash = text.indexOf(QStringLiteral("–"));
            for (int start : testsupport::lineStarts(text, title->property("font").value<QFont>(),
                                                     title->width(), title->property("wrapMode").toInt()))
                EXPECT_TRUE(start == 0 || start == dash || text.left(start).trimmed().endsWith(u'–'))
                    << "a line starts inside a name: " << text.mid(start).toStdString();
        } else {
            ADD_FAILURE() << "no title";
        }
        for (const char *name : {"btnFirst", "btnLast", "btnClose", "txtEval", "evalBar", "txtRedCounts",
                                 "txtBlackCounts", "txtLine", "moves", "grid"})
            EXPECT_TRUE(onScreen(item(QString::fromLatin1(name), root))) << name;
        if (shape.width() > shape.height()) {
            // The moves stand in a column beside the board, one full move a row, and the list
            // reaches down to the step buttons: no empty band under the column's texts.
            QQuickItem *list = item("moves", root);
            QQuickItem *first = item("move1", root), *third = item("move3", root);
            QQuickItem *steps = item("btnFirst", root), *grid = item("grid", root);
            ASSERT_TRUE(list && first && third && steps && grid);
            const QRectF listBox = list->mapRectToScene(list->boundingRect());
            const QRectF stepBox = steps->mapRectToScene(steps->boundingRect());
            EXPECT_GT(third->mapToScene({0, 0}).y(), first->mapToScene({0, 0}).y() + 1);
            EXPECT_GE(listBox.left(), grid->mapRectToScene(grid->boundingRect()).right());
            EXPECT_GT(listBox.height(), shape.height() * 0.25);
            EXPECT_LT(stepBox.top() - listBox.bottom(), shape.height() * 0.08);
        }
        panel->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReplayView, FaceDownGameAsThePlayerSawIt)
{
    history::GameRecord record = shortGame();
    record.gameType = 0;
    // A face-down piece from a soldier's place turns out a chariot; Black's from (1, 2) stays face down
    // as it moves (the server did not name it).
    record.moves = {"R0605RNFFFF", "B1252NNFFFF"};
    open(record);
    ASSERT_TRUE(panel);
    EXPECT_EQ(enginesMade, 0);
    EXPECT_EQ(panel->txtReviewStatus->text(), ReplayPanel::kCoUpNoReview);
    EXPECT_FALSE(panel->evalBar->isActive());

    EXPECT_EQ(pieceAt(0, 5), QStringLiteral("rookRed"));
    EXPECT_EQ(pieceAt(5, 2), QStringLiteral("xanh-8"));
    EXPECT_EQ(pieceAt(1, 9), QStringLiteral("do-8"));
    EXPECT_EQ(pieceAt(4, 9), QStringLiteral("kingRed"));
    screenshot("replay-coup-405x720");
    tap("btnFirst");
    EXPECT_EQ(pieceAt(0, 6), QStringLiteral("do-8"));
    EXPECT_EQ(pieceAt(0, 5), QString());
    EXPECT_EQ(pieceAt(1, 2), QStringLiteral("xanh-8"));
}

TEST_F(ReplayView, AGameFromAnotherPositionStartsThere)
{
    // Red's rook goes from e2 to a2 in an ending of a rook and two generals; a FEN the rules refuse
    // and an empty one replay from the usual start.
    struct Case
    {
        QString fen;
        std::vector<std::tuple<int, int, QString>> start;
    };
    const Case cases[] = {
        {QStringLiteral("3k5/9/9/9/9/9/9/9/4R4/4K4 w - - 0 1"),
         {{3, 0, "kingBlack"}, {4, 0, ""}, {4, 9, "kingRed"}, {4, 8, "rookRed"}, {0, 9, ""}, {0, 6, ""}}},
        {QStringLiteral("not a position"), {{4, 0, "kingBlack"}, {0, 9, "rookRed"}, {0, 6, "pawnRed"}}},
        {QString(), {{4, 0, "kingBlack"}, {0, 9, "rookRed"}, {0, 6, "pawnRed"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen.toStdString());
        history::GameRecord record = shortGame();
        record.startFen = c.fen;
        record.moves = {"R4808RNFFFF"};
        open(record);
        ASSERT_TRUE(panel);
        EXPECT_EQ(pieceAt(0, 8), QStringLiteral("rookRed")) << "the end of the game";
        tap("btnFirst");
        for (const auto &[x, y, piece] : c.start)
            EXPECT_EQ(pieceAt(x, y), piece) << x << "," << y;
        if (c.fen.startsWith('3'))
            screenshot("replay-fen-start-405x720");
        panel->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReplayView, TheBoardIsThePlayersChosenOne)
{
    net::SignalRController *link = net::SignalRController::Create();
    ASSERT_TRUE(link);
    // Theme 0 is the first board; an unknown one falls back to it.
    for (const auto &[theme, board] :
         {std::pair{0, "boards/1"}, {5, "boards/5"}, {9, "boards/9"}, {12, "boards/1"}}) {
        link->User.BoardThemeId = theme;
        history::GameRecord record = shortGame();
        record.review = storedReview();
        open(record);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->board->source(), QString::fromLatin1(board)) << theme;
        if (theme == 5)
            screenshot("replay-board5-405x720");
        panel->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    net::SignalRController::Discard();
}

TEST_F(ReplayView, WithoutAnEngineTheReplayGoesOn)
{
    open(shortGame());
    ASSERT_TRUE(panel);
    EXPECT_EQ(enginesMade, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !panel->txtReviewStatus->text().startsWith(ReplayPanel::kReviewRunning); }));
    EXPECT_EQ(panel->txtReviewStatus->text(),
              engine::ReviewEngine::describe(engine::ReviewEngine::Failure::Missing) +
                  ReplayPanel::kReviewOff);
    EXPECT_FALSE(panel->evalBar->isActive());
    EXPECT_FALSE(panel->progress->isActive());
    settle();
    screenshot("replay-no-engine-405x720");
    tap("btnBack");
    EXPECT_EQ(panel->ply(), 3);
    EXPECT_EQ(keptId, 0);
}

TEST_F(ReplayView, TheRealEngineReviewsAndTheReviewIsKept)
{
    if (engine::findReviewProgram().isEmpty())
        GTEST_SKIP() << "fairy-stockfish is not installed";
    ReplayPanel::setEngineFactory([this] {
        ++enginesMade;
        return engine::makeUciReviewEngine({.moveTimeMs = 30});
    });
    open(shortGame());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->progress->isActive());
    EXPECT_TRUE(panel->txtReviewStatus->text().startsWith(ReplayPanel::kReviewRunning));
    // The replay steps while the engine works.
    tap("btnBack");
    EXPECT_EQ(panel->ply(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->reviewResult().has_value(); }, 20000));
    settle();
    EXPECT_FALSE(panel->progress->isActive());
    EXPECT_TRUE(panel->evalBar->isActive());
    EXPECT_EQ(keptId, 42);
    const auto back = ReviewResult::fromJson(kept, 4);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->positions.size(), 5u);
    screenshot("replay-reviewed-405x720");

    // Opened again with what was kept: at once, no engine.
    panel->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    history::GameRecord again = shortGame();
    again.review = kept;
    open(again);
    ASSERT_TRUE(panel);
    EXPECT_EQ(enginesMade, 1);
    ASSERT_TRUE(panel->reviewResult());
    EXPECT_EQ(panel->reviewResult()->marks, back->marks);
}

} // namespace
