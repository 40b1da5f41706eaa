// The match screen's response figures, each beside its anchor measured in the same run. The real
// client runs in this process as the app builds it (root window, screens, views, art, hub link,
// frame clock), offscreen with the software scene graph, in a home folder of this run. A
// pavonex-server child (fresh database, a bot only for the search of figure 4, match clock moved only by
// hand, so no turn runs out) answers over loopback, and a second child of this program logs in as the
// opponent and only listens. The client is seated as Red through the control surface, so the first turn is
// its own.
//
//   1. A tap on a piece to the first frame that shows its marks (the piece raised, every legal
//      destination marked), against the raw round trip of GET_VALID_MOVES for the same piece
//      through the same hub link plus the frame that then draws the answer. Measured and anchor
//      take turns, --taps of each; p50 and p99. Goal: at most 1.2x at both.
//   2. Frame time, sync and render (beforeSynchronizing to frameSwapped), of every frame drawn
//      while a piece slides on the full starting board: --moves of the client's own moves per
//      match, tapped, and as many of the opponent's, played through the control surface; no
//      captures. Anchor: the 16.7 ms frame of a 60 Hz screen. Goal: p99 at most 8 ms.
//   3. NOTIFY_MATCHMAKING_DONE (its arrival at the hub link, in the lobby) to the first frame that
//      shows the full board (90 cells, 32 pieces with their art, the board picture), once per
//      match; against a bare board of 90 rectangles (../BareBoard.qml) loaded into a bare window
//      of this process, from the start of its load to its first frame, once before each match.
//      Medians of --runs matches; the first of each, the first load in the process, is also
//      given. Goal: at most 1.5x.
//   4. A tap on an open level of the ladder ("Vượt ải") to the first frame that shows the level's
//      board in full (its own pieces, with their art, and the board picture), against a tap on the
//      lowest CỜ TƯỚNG stake in the lobby to the first frame of the full board of a match with a
//      server bot seated (due a millisecond after the search began: the bench moves the server's
//      hand-driven clock on as soon as the search is answered). Taken in turns, --runs of each after one
//      of each not counted (the first loads); medians. Goal: at most 1.2x.
// Each figure is followed by where its time goes.
//
// How to run (from the repository root):
//   cmake --build <build> --target bench_match_screen      # builds the server too
//   <build>/bench/match/bench_match_screen [--runs 5] [--taps 200] [--moves 10] [--server PATH] [--keep]
//                                          [--verbose]
//   <build>/bench/match/bench_match_screen --bare-board    # one first load of the bare board in a
//                                                          # fresh process (match_bench.sh's anchor)

#include "account/AccountOptions.h"
#include "account/login/ClientScenes.h"
#include "app/WindowClock.h"
#include "app/automation/ElementTree.h"
#include "app/automation/Finger.h"
#include "bench/support/SpinUntil.h"
#include "bench/support/StopProcess.h"
#include "economy/EconomyResources.h"
#include "levels/LevelMode.h"
#include "lobby/HomeScene.h"
#include "net/OperationCode.h"
#include "net/link/HubAddress.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"
#include "platform/clock/FrameClock.h"
#include "platform/hub/HubConnection.h"
#include "platform/log/DebugConsole.h"
#include "platform/log/LogSink.h"
#include "platform/scenes/SceneHost.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/ViewEngine.h"
#include "services/popups/Extension.h"
#include "services/sound/SoundsManager.h"
#include "social/SocialResources.h"
#include "social/profile/ProfilePopup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace std::chrono_literals;

namespace {

using namespace pavonex;

const QUrl kBareBoard(QStringLiteral("qrc:/PavonexBench/BareBoard.qml"));
constexpr double kScreenFrameMs = 1000.0 / 60;

// The benchmark's own messages; the client's log goes to a file of the run.
FILE *report = stdout;
FILE *problems = stderr;

QElapsedTimer runClock;
double nowMs()
{
    return double(runClock.nsecsElapsed()) / 1e6;
}

bool fail(const char *what)
{
    std::fflush(report);
    std::fprintf(problems, "bench_match_screen: %s\n", what);
    return false;
}

// Nearest rank: the smallest value with at least share p of the values at or below it.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}
double median(const std::vector<double> &values)
{
    return percentile(values, 0.5);
}

// ---------------------------------------------------------------------------------------------
// Frames

// One frame of a window, in ms of the run: when the window began it (the update request or
// exposure that drew it), when its items were polished and its animations advanced
// (afterAnimating, before the frame clock's tick), when the scene graph began to synchronise,
// when the frame was swapped; and whether the frame clock ticked in it.
struct Frame
{
    double start = 0;
    double animated = 0;
    double sync = 0;
    double swap = 0;
    bool ticked = false;
    double syncAndRender() const { return swap - sync; }
    double whole() const { return swap - start; }
};

// Watches a window's frames; made before anything else connects to the window, so its stamps come
// before the frame clock's tick. onFrame runs at each swap, on the thread that draws (the GUI
// thread with the software render loop).
class FrameProbe : public QObject
{
public:
    explicit FrameProbe(QQuickWindow *window, const platform::FrameClock *clock = nullptr)
        : QObject(window), clock_(clock)
    {
        window->installEventFilter(this);
        connect(
            window, &QQuickWindow::afterAnimating, this, [this] { animated_ = nowMs(); },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::beforeSynchronizing, this, [this] { sync_ = nowMs(); },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                Frame frame;
                frame.swap = nowMs();
                frame.sync = sync_;
                // The software render loop draws inside the event that asked for the frame; a
                // request older than the last swap drew nothing, so this frame began at its sync.
                frame.start = begun_ > lastSwap_ ? begun_ : sync_;
                frame.animated = animated_ > lastSwap_ ? animated_ : sync_;
                if (clock_) {
                    frame.ticked = clock_->frameCount() != ticks_;
                    ticks_ = clock_->frameCount();
                }
                lastSwap_ = frame.swap;
                ++count_;
                if (onFrame)
                    onFrame(frame);
            },
            Qt::DirectConnection);
    }

    std::function<void(const Frame &)> onFrame;
    int count() const { return count_; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)
            begun_ = nowMs();
        return false;
    }

private:
    const platform::FrameClock *clock_;
    std::uint64_t ticks_ = 0;
    double begun_ = 0;
    double animated_ = 0;
    double sync_ = 0;
    double lastSwap_ = 0;
    int count_ = 0;
};

// Waits for the next frame of the probe's window that satisfies shows (tried at each swap after
// the call), up to limit.
std::optional<Frame> nextFrame(FrameProbe &probe, const std::function<bool()> &shows,
                               std::chrono::milliseconds limit = 3s)
{
    std::optional<Frame> seen;
    probe.onFrame = [&](const Frame &frame) {
        if (!seen && shows())
            seen = frame;
    };
    bench::spinUntil([&] { return seen.has_value(); }, limit, 2ms);
    probe.onFrame = nullptr;
    return seen;
}

// ---------------------------------------------------------------------------------------------
// The children: the server and the opponent

class Child
{
public:
    explicit Child(QString name) : name_(std::move(name))
    {
        // A child never outlives the benchmark, however it ends.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { output_.append(process_.readAllStandardOutput()); });
    }
    ~Child() { stop(); }

    bool start(const QString &program, const QStringList &arguments, const QString &logFile)
    {
        process_.setStandardErrorFile(logFile);
        process_.start(program, arguments);
        if (process_.waitForStarted(10000))
            return true;
        std::fprintf(problems, "bench_match_screen: cannot start the %s (%s): %s\n", qPrintable(name_),
                     qPrintable(program), qPrintable(process_.errorString()));
        return false;
    }

    // The first capture of pattern in the child's standard output, waiting up to limit.
    std::optional<QString> waitForOutput(const QRegularExpression &pattern, std::chrono::milliseconds limit)
    {
        std::optional<QString> found;
        bench::spinUntil(
            [&] {
                const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output_));
                if (match.hasMatch())
                    found = match.captured(1);
                return found.has_value() || process_.state() == QProcess::NotRunning;
            },
            limit);
        return found;
    }

    void stop() { bench::stopProcess(process_); }

private:
    QString name_;
    QProcess process_;
    QByteArray output_;
};

// The server's control surface, answered synchronously.
class Control
{
public:
    explicit Control(QString base) : base_(std::move(base)) {}

    std::optional<QByteArray> call(const QByteArray &method, const QString &path)
    {
        QNetworkReply *reply = manager_.sendCustomRequest(QNetworkRequest(QUrl(base_ + path)), method);
        bench::spinUntil([reply] { return reply->isFinished(); }, 10s, 1ms);
        std::optional<QByteArray> body;
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
            body = reply->readAll();
        else
            std::fprintf(problems, "bench_match_screen: %s %s failed: %s %s\n", method.constData(),
                         qPrintable(path), qPrintable(reply->errorString()), reply->readAll().constData());
        reply->deleteLater();
        return body;
    }

private:
    QString base_;
    QNetworkAccessManager manager_;
};

std::optional<std::int64_t> firstNumber(const QByteArray &text, const char *key)
{
    const QRegularExpression pattern(QStringLiteral("\"%1\":(\\d+)").arg(QLatin1String(key)));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(text));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

// The opponent: a guest on the hub link's own connection class that logs in and listens, until
// the benchmark ends it.
int runOpponent(int argc, char *argv[], const QString &hubUrl)
{
    QCoreApplication application(argc, argv);
    net::HubAddressParts parts;
    parts.hubUrl = hubUrl;
    hub::HubConnection connection(QUrl(net::buildHubAddress(parts), QUrl::StrictMode));
    QObject::connect(&connection, &hub::HubConnection::closed, &application,
                     [] { QCoreApplication::exit(1); });
    connection.start();
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------------------------------------
// Items of the window

QQuickItem *findNamed(QQuickItem *under, const QString &name)
{
    for (QQuickItem *child : under->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *childNamed(QQuickItem *item, const QString &name)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
    }
    return nullptr;
}

bool imageReady(QQuickItem *image)
{
    return image && image->property("status").toInt() == 1; // QQuickImageBase::Ready
}

// Whether an Image below item (the piece art of a piece view) has its picture.
bool hasReadyImage(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if ((child->inherits("QQuickImage") && imageReady(child)) || hasReadyImage(child))
            return true;
    }
    return false;
}

// The 90 cells of the board on screen, by board coordinate.
class Board
{
public:
    bool read(QQuickWindow *window, scenes::SceneHost &host)
    {
        const app::automation::ElementTree tree(window, host.activeScene());
        for (int x = 0; x < 9; ++x) {
            for (int y = 0; y < 10; ++y) {
                const app::automation::Node *node =
                    tree.find(QStringLiteral("PlayChessScene/grid/%1 - %2").arg(x).arg(y));
                if (!node || !node->item)
                    return fail("a cell of the board has no item");
                cells_[std::size_t(x * 10 + y)] = node->item;
            }
        }
        return true;
    }

    QQuickItem *cell(int x, int y) const { return cells_[std::size_t(x * 10 + y)]; }
    QPointF centre(int x, int y) const
    {
        QQuickItem *item = cell(x, y);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }
    bool pieceShown(int x, int y) const
    {
        QQuickItem *piece = childNamed(cell(x, y), QStringLiteral("chessItem"));
        return piece && piece->isVisible();
    }
    bool destinationShown(int x, int y) const
    {
        QQuickItem *cursor = findNamed(cell(x, y), QStringLiteral("cursor"));
        return cursor && cursor->isVisible();
    }
    bool raised(int x, int y) const { return cell(x, y)->scale() > 1.1; }
    bool anyDestinationShown() const
    {
        return std::any_of(cells_.begin(), cells_.end(), [](const QPointer<QQuickItem> &item) {
            QQuickItem *cursor = item ? findNamed(item, QStringLiteral("cursor")) : nullptr;
            return cursor && cursor->isVisible();
        });
    }

private:
    std::array<QPointer<QQuickItem>, 90> cells_;
};

// The full board on screen: the match screen's 90 cells, 32 pieces shown with their art, and the
// board picture.
// The board of the match screen drawn whole: its 90 cells, `expectedPieces` pieces with their art,
// and the board picture.
bool fullBoardShown(QQuickWindow *window, scenes::SceneHost &host, int expectedPieces = 32)
{
    if (host.activeSceneName() != QLatin1String("PlayChessScene"))
        return false;
    QQuickItem *screen = findNamed(window->contentItem(), QStringLiteral("PlayChessScene"));
    QQuickItem *grid = screen ? findNamed(screen, QStringLiteral("grid")) : nullptr;
    if (!grid || !screen->isVisible() || !imageReady(childNamed(grid, QStringLiteral("board"))))
        return false;
    static const QRegularExpression cellName(QStringLiteral("^\\d - \\d$"));
    int cells = 0;
    int pieces = 0;
    for (QQuickItem *cell : grid->childItems()) {
        if (!cellName.match(cell->objectName()).hasMatch())
            continue;
        ++cells;
        QQuickItem *piece = childNamed(cell, QStringLiteral("chessItem"));
        if (piece && piece->isVisible()) {
            if (!hasReadyImage(piece))
                return false;
            ++pieces;
        }
    }
    return cells == 90 && pieces == expectedPieces;
}

// A level's board drawn whole: the match screen in its level mode, every piece of the level's
// position with its art.
bool levelBoardShown(QQuickWindow *window, scenes::SceneHost &host)
{
    auto *scene = qobject_cast<match::PlayChessScene *>(host.activeScene());
    if (!scene || !qobject_cast<levels::LevelMode *>(scene->mode()) || !scene->matchInfo())
        return false;
    const auto &cells = scene->grid->gridPieces;
    const int pieces =
        int(std::count_if(cells.begin(), cells.end(), [](match::GridPiece *c) { return c->hasPiece(); }));
    return pieces > 0 && pieces < 32 && fullBoardShown(window, host, pieces);
}

// A finger's tap with no rest between press and release, so that only the client's own handling
// lies between the tap and what it shows.
void tapAt(QQuickWindow *window, QPointF point)
{
    const QPointF global = window->mapToGlobal(point);
    QMouseEvent down(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
}

// ---------------------------------------------------------------------------------------------
// The bare board

struct BareLoad
{
    double made = 0;  // the component made and placed in the window
    double begun = 0; // its first frame began
    double shown = 0; // its first frame swapped
};

// Loads the bare board into the bare window and times it to its first frame (ms from the start of
// the load), then takes it away again.
std::optional<BareLoad> loadBareBoard(QQmlEngine &engine, QQuickWindow &window, FrameProbe &probe)
{
    std::optional<Frame> first;
    const double start = nowMs();
    probe.onFrame = [&](const Frame &frame) {
        if (!first)
            first = frame;
    };
    QQmlComponent component(&engine, kBareBoard);
    std::unique_ptr<QQuickItem> board(qobject_cast<QQuickItem *>(component.create()));
    if (!board) {
        probe.onFrame = nullptr;
        std::fprintf(problems, "bench_match_screen: the bare board does not load: %s\n",
                     qPrintable(component.errorString()));
        return std::nullopt;
    }
    board->setParentItem(window.contentItem());
    const double made = nowMs();
    bench::spinUntil([&] { return first.has_value(); }, 3s, 2ms);
    probe.onFrame = nullptr;
    if (!first) {
        fail("the bare board was never drawn");
        return std::nullopt;
    }
    board.reset();
    nextFrame(
        probe, [] { return true; }, 500ms);
    return BareLoad{made - start, first->start - start, first->swap - start};
}

// The bare window: nothing in it until a board is loaded.
std::unique_ptr<QQuickWindow> openBareWindow()
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(405, 720);
    window->setColor(QColor(0x2b, 0x1a, 0x0e));
    return window;
}

// --bare-board: the first load of the bare board in a fresh process whose engine has already
// made one QtQuick item, as the client's has when a match starts from the lobby.
int runBareBoard(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    runClock.start();
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = openBareWindow();
    auto *probe = new FrameProbe(window.get());
    window->show();
    if (!nextFrame(*probe, [] { return true; })) {
        fail("the bare window was never drawn");
        return 1;
    }
    QQmlComponent warm(&engine);
    warm.setData("import QtQuick\nItem {}", QUrl());
    delete warm.create();
    // Idle first, as the client's window is in the lobby, so no frame asked for earlier is due.
    bench::spinUntil([] { return false; }, 300ms);
    const std::optional<BareLoad> load = loadBareBoard(engine, *window, *probe);
    if (!load)
        return 1;
    std::fprintf(report,
                 "bare board load to first frame %.2f ms (made and placed %.2f, its frame begun %.2f)\n",
                 load->shown, load->made, load->begun);
    return 0;
}

// --ring-window STEP_MS: a bare window whose one ring, the client's own ring item, drains a step
// every STEP_MS, until the process is stopped (match_bench.sh's second anchor of the wait).
int runRingWindow(int argc, char *argv[], int stepMs)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    ui::prepareViewEngine(engine);
    engine.setInitialProperties({{QStringLiteral("stepMs"), stepMs}});
    engine.load(QUrl(QStringLiteral("qrc:/PavonexBench/GaugeRingWindow.qml")));
    if (engine.rootObjects().isEmpty()) {
        fail("the ring window did not load");
        return 1;
    }
    return QGuiApplication::exec();
}

// ---------------------------------------------------------------------------------------------
// The figures

struct Settings
{
    int runs = 5;
    int taps = 200;
    int moves = 10;
    QString server = QStringLiteral(PAVONEX_SERVER_PATH);
    bool keep = false;
    // Also each board start on its own line, in ms of CLOCK_MONOTONIC, to line up with a profile
    // (perf record -k CLOCK_MONOTONIC), and the client's log stamped with ms of the run into
    // client-stamped.log of the work folder.
    bool verbose = false;
};

struct Move
{
    int fromX, fromY, toX, toY;
};
// Quiet opening moves that neither capture nor check nor repeat: the board stays full.
constexpr Move kRedMoves[] = {{1, 9, 2, 7}, {7, 9, 6, 7}, {0, 6, 0, 5}, {8, 6, 8, 5}, {2, 9, 4, 7},
                              {3, 9, 4, 8}, {0, 9, 0, 7}, {8, 9, 8, 7}, {2, 6, 2, 5}, {6, 6, 6, 5}};
constexpr Move kBlackMoves[] = {{1, 0, 2, 2}, {7, 0, 6, 2}, {0, 3, 0, 4}, {8, 3, 8, 4}, {2, 0, 4, 2},
                                {3, 0, 4, 1}, {0, 0, 0, 2}, {8, 0, 8, 2}, {2, 3, 2, 4}, {6, 3, 6, 4}};
constexpr int kMaxMoves = int(std::size(kRedMoves));
// Red's pieces at the start, each with somewhere to go.
constexpr std::pair<int, int> kRedPieces[] = {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9},
                                              {8, 9}, {1, 7}, {7, 7}, {0, 6}, {2, 6}, {4, 6}, {6, 6}, {8, 6}};

// What one showing of a piece's marks took, in ms of the run.
struct Marks
{
    double asked = 0;      // the tap or the request began
    double sent = 0;       // the tap's (or request's) handling returned
    double answer = 0;     // the answer reached the hub link
    double handled = 0;    // the match screen had handled it
    Frame frame;           // the first frame that showed the marks
    int framesBetween = 0; // frames after the answer that did not show them yet
};

struct Figures
{
    std::vector<Marks> taps, requests;
    std::vector<Frame> slideFrames;
    std::vector<double> slideIntervals;
    int slides = 0;
    struct Start
    {
        double notified = 0, screenMade = 0;
        Frame frame;
        int framesBefore = 0;
    };
    std::vector<Start> starts;
    std::vector<BareLoad> bareLoads;
    // A tap to the frame of its board: a level's from the ladder, a match's with a bot from the lobby.
    std::vector<double> levelStarts, botStarts;
};

class MatchBench
{
public:
    MatchBench(const Settings &settings, const QString &work) : settings_(settings), work_(work) {}

    bool run()
    {
        if (!startServer() || !startOpponent() || !openClient() || !logIn())
            return false;
        const int runs = std::max(settings_.runs, 1);
        for (int run = 0; run < runs; ++run) {
            const int taps = settings_.taps / runs + (run < settings_.taps % runs ? 1 : 0);
            if (!playMatch(run, taps))
                return false;
        }
        if (!compareStarts(runs))
            return false;
        print();
        return true;
    }

    ~MatchBench()
    {
        // The client goes before the application, as in the app's own main.
        late_ = {};
        early_ = {};
        driver_.reset();
        net::SignalRController::Discard();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (stampedListener_)
            platform::LogSink::removeListener(stampedListener_);
    }

private:
    struct Subscriptions
    {
        net::ServerMessageEvent::Subscription notify, response;
    };

    bool startServer()
    {
        if (!server_.start(settings_.server,
                           {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                            work_ + QStringLiteral("/server"), QStringLiteral("--control"),
                            QStringLiteral("--bot-wait"), QStringLiteral("1"),
                            // Enough for the stake of every match with a bot that figure 4 loses.
                            QStringLiteral("--starting-gold"), QStringLiteral("1000000"),
                            QStringLiteral("--manual-clock")},
                           work_ + QStringLiteral("/server.log")))
            return false;
        const std::optional<QString> hub = server_.waitForOutput(
            QRegularExpression(QStringLiteral("pavonex-server listening on (http://\\S+)")), 15s);
        if (!hub)
            return fail("the server did not start");
        hubUrl_ = *hub;
        QString base = hubUrl_;
        base.chop(base.size() - base.lastIndexOf(QLatin1Char('/')));
        control_ = std::make_unique<Control>(base);
        return true;
    }

    bool startOpponent()
    {
        if (!opponent_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--opponent"), hubUrl_},
                             work_ + QStringLiteral("/opponent.log")))
            return false;
        bench::spinUntil(
            [&] {
                if (const auto users = control_->call("GET", QStringLiteral("/control/users")))
                    opponentId_ = firstNumber(*users, "UserId").value_or(0);
                return opponentId_ != 0;
            },
            15s, 50ms);
        return opponentId_ != 0 || fail("the opponent did not log in");
    }

    // The client as the app's main builds it, with the probes on its window before the clock.
    bool openClient()
    {
        platform::LogSink::install();
        if (settings_.verbose) {
            stamped_.reset(std::fopen(qPrintable(work_ + QStringLiteral("/client-stamped.log")), "w"));
            if (FILE *file = stamped_.get())
                stampedListener_ = platform::LogSink::addListener([file](const QString &line) {
                    std::fprintf(file, "%.3f %s\n", nowMs(), line.toUtf8().constData());
                });
        }
        QGuiApplication::setApplicationName(QStringLiteral("pavonex"));
        QGuiApplication::setOrganizationName(QStringLiteral("Pavonex"));
        QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        platform::AppSettings::setInstance(
            platform::AppSettings::load({QStringLiteral("pavonex"), QStringLiteral("--hub"), hubUrl_},
                                        QProcessEnvironment::systemEnvironment(), QString()));
        account::startAccountServices({});
        popups::Extension::RegisterResources();
        account::registerClientScenes();
        social::registerSocialResources();
        economy::registerEconomyResources();
        social::registerProfileResources();

        ui::prepareViewEngine(engine_);
        engine_.setInitialProperties({{QStringLiteral("sceneHost"), QVariant::fromValue<QObject *>(&host_)},
                                      {QStringLiteral("debugConsole"),
                                       QVariant::fromValue<QObject *>(&platform::DebugConsole::instance())}});
        engine_.load(QUrl(QStringLiteral("qrc:/Pavonex/app/Main.qml")));
        window_ = engine_.rootObjects().isEmpty()
                      ? nullptr
                      : qobject_cast<QQuickWindow *>(engine_.rootObjects().constFirst());
        if (!window_)
            return fail("the root window does not load");
        probe_ = new FrameProbe(window_, &platform::FrameClock::main());
        driver_ = app::driveClockFromWindow(window_, platform::FrameClock::main());
        sound::SoundsManager::instance();
        QObject::connect(&host_, &scenes::SceneHost::activeSceneChanged, [this] {
            if (host_.activeSceneName() == QLatin1String("PlayChessScene") && start_)
                start_->screenMade = nowMs();
        });

        bare_ = openBareWindow();
        bareProbe_ = new FrameProbe(bare_.get());
        bare_->show();
        host_.load(QStringLiteral("LoginScene"));
        if (!nextFrame(
                *probe_, [this] { return host_.activeSceneName() == QLatin1String("LoginScene"); }, 10s))
            return fail("the entry screen was never drawn");
        return bareProbe_->count() > 0 || nextFrame(*bareProbe_, [] { return true; }) ||
               fail("the bare window was never drawn");
    }

    bool logIn()
    {
        link_ = net::SignalRController::Instance();
        if (!link_)
            return fail("the entry screen made no hub link");
        // Subscribed before every screen after the entry screen, so these stamps come first.
        early_.notify = net::ServerMessageEvent::Subscription(
            link_->OnServerNotify, [this](const net::ServerMessage &m) { onNotify(m); });
        early_.response = net::ServerMessageEvent::Subscription(
            link_->OnServerResponse, [this](const net::ServerMessage &m) { onResponse(m); });
        app::automation::Finger::tapElement(window_, &host_,
                                            QStringLiteral("LoginScene/startPanel/btnPlaynow"),
                                            [](const app::automation::Touch &touch) {
                                                if (touch.refusal)
                                                    fail(qPrintable(touch.message));
                                            });
        if (!waitForScreen("HomeScene"))
            return fail("the guest login did not reach the lobby");
        bench::spinUntil([this] { return link_->User.Id != 0; }, 5s);
        return link_->User.Id != 0 || fail("the login answer named no user");
    }

    bool waitForScreen(const char *name)
    {
        return bench::spinUntil([&] { return host_.activeSceneName() == QLatin1String(name); }, 15s);
    }

    void onNotify(const net::ServerMessage &message)
    {
        const std::string code = message.OperationCode.value_or(std::string());
        if (code == net::OperationCode::NOTIFY_MATCHMAKING_DONE && start_ && !start_->notified) {
            start_->notified = nowMs();
        } else if (code == net::OperationCode::NOTIFY_CHESS_MOVE) {
            ++movesSeen_;
            if (slideFrom_ && !*slideFrom_)
                *slideFrom_ = nowMs();
        } else if (code == net::OperationCode::NOTIFY_MATCH_END) {
            ++endsSeen_;
        }
    }

    void onResponse(const net::ServerMessage &message)
    {
        // The match clock moves only by hand: the bot's seat, due a millisecond after the search
        // began, is taken as soon as the search is on.
        if (message.OperationCode == net::OperationCode::FIND_GAME && botWanted_) {
            QTimer::singleShot(
                0, [this] { control_->call("POST", QStringLiteral("/control-match/clock?advance=1")); });
            return;
        }
        if (message.OperationCode != net::OperationCode::GET_VALID_MOVES || !marks_)
            return;
        marks_->answer = nowMs();
        if (const auto moves = net::readPayload<net::ValidMoves>(message))
            destinations_ = moves->ListMoves.value_or(std::vector<net::BoardPosition>{});
    }

    // One match: the board's start, then the taps, then the slides, then back to the lobby.
    bool playMatch(int run, int taps)
    {
        bench::spinUntil([] { return false; }, 1500ms); // the lobby settles
        const std::optional<BareLoad> bare = loadBareBoard(engine_, *bare_, *bareProbe_);
        if (!bare)
            return false;
        figures_.bareLoads.push_back(*bare);
        bench::spinUntil([] { return false; }, 300ms);

        if (!startMatch())
            return false;
        late_.response = net::ServerMessageEvent::Subscription(
            link_->OnServerResponse, [this](const net::ServerMessage &m) {
                if (marks_ && m.OperationCode == net::OperationCode::GET_VALID_MOVES)
                    marks_->handled = nowMs();
            });
        if (!board_.read(window_, host_))
            return false;
        bench::spinUntil([] { return false; }, 2200ms); // the start effect plays out
        if (!net::GameStateManager::Instance().IsYourTurn)
            return fail("the client was not seated on the move");

        for (int i = 0; i < taps; ++i) {
            const auto [x, y] = kRedPieces[std::size_t(i + run * 5) % std::size(kRedPieces)];
            // Taken in turns, the tap first every other time, so neither side always follows the other.
            for (const bool byTap : {i % 2 == 0, i % 2 != 0}) {
                const std::optional<Marks> shown = showMarks(x, y, byTap);
                if (!shown || !clearMarks(x, y))
                    return false;
                (byTap ? figures_.taps : figures_.requests).push_back(*shown);
                // A pause as a person's between taps, varied against the frame clock's phase, and
                // longer than the window of the debug console's ten-tap gesture.
                bench::spinUntil([] { return false; }, std::chrono::milliseconds(350 + (i * 37) % 101));
            }
        }

        for (int k = 0; k < std::min(settings_.moves, kMaxMoves); ++k) {
            if (!slideOwnMove(kRedMoves[k]) || !slideOpponentMove(kBlackMoves[k]))
                return false;
        }

        const int ends = endsSeen_;
        if (!control_->call("POST", QStringLiteral("/control-match/finish?id=%1&type=5").arg(matchId_)))
            return false;
        if (!bench::spinUntil([&] { return endsSeen_ > ends; }, 10s))
            return fail("the match did not end");
        late_ = {};
        bench::spinUntil([] { return false; }, 300ms);
        host_.load(QStringLiteral("HomeScene"));
        return waitForScreen("HomeScene") || fail("the lobby did not come back");
    }

    bool startMatch()
    {
        start_.emplace();
        probe_->onFrame = [this](const Frame &frame) {
            if (!start_->notified || start_->frame.swap > 0)
                return;
            if (fullBoardShown(window_, host_))
                start_->frame = frame;
            else
                ++start_->framesBefore;
        };
        const auto seated = control_->call(
            "POST", QStringLiteral("/control-match/start?player1=%1&player2=%2&game=1&stake=0&red=1")
                        .arg(link_->User.Id)
                        .arg(opponentId_));
        matchId_ = seated ? firstNumber(*seated, "MatchId").value_or(0) : 0;
        const bool shown = matchId_ && bench::spinUntil([this] { return start_->frame.swap > 0; }, 15s, 2ms);
        probe_->onFrame = nullptr;
        if (!shown)
            return fail("the board of a new match was never drawn in full");
        figures_.starts.push_back(*start_);
        if (settings_.verbose) {
            const double zero = double(runClock.msecsSinceReference());
            std::fprintf(report,
                         "  board start: notified at %.1f, screen made at %.1f, frame begun at %.1f, swapped "
                         "at %.1f\n",
                         zero + start_->notified, zero + start_->screenMade, zero + start_->frame.start,
                         zero + start_->frame.swap);
        }
        start_.reset();
        return true;
    }

    // Asks for a piece's marks by a tap on it (byTap) or by the request alone, and waits for the
    // first frame that shows them all.
    std::optional<Marks> showMarks(int x, int y, bool byTap)
    {
        Marks marks;
        marks_ = &marks;
        destinations_.clear();
        bool seen = false;
        probe_->onFrame = [&](const Frame &frame) {
            if (seen || !marks.answer)
                return;
            const bool all = board_.raised(x, y) && std::all_of(destinations_.begin(), destinations_.end(),
                                                                [this](const net::BoardPosition &p) {
                                                                    return board_.destinationShown(p.X, p.Y);
                                                                });
            if (all) {
                marks.frame = frame;
                seen = true;
            } else {
                ++marks.framesBetween;
            }
        };
        marks.asked = nowMs();
        if (byTap)
            tapAt(window_, board_.centre(x, y));
        else
            link_->GetValidMoves(net::BoardPosition(x, y));
        marks.sent = nowMs();
        bench::spinUntil([&] { return seen; }, 3s, 2ms);
        probe_->onFrame = nullptr;
        marks_ = nullptr;
        if (!seen) {
            fail("the marks of a piece were never drawn");
            return std::nullopt;
        }
        return marks;
    }

    // A tap on the raised piece puts it down and takes its marks away.
    bool clearMarks(int x, int y)
    {
        tapAt(window_, board_.centre(x, y));
        return nextFrame(*probe_, [&] { return !board_.raised(x, y) && !board_.anyDestinationShown(); }) ||
               fail("the marks of a piece did not go");
    }

    // Starts a slide with begin() and collects the frames drawn from `from` (ms of the run, 0
    // until known) until the piece has left the cell (fromX, fromY), that frame included.
    bool collectSlide(const Move &move, const double &from, const std::function<void()> &begin)
    {
        std::vector<Frame> frames;
        bool done = false;
        probe_->onFrame = [&](const Frame &frame) {
            if (done || !from || frame.swap <= from)
                return;
            frames.push_back(frame);
            done = !board_.pieceShown(move.fromX, move.fromY);
        };
        begin();
        bench::spinUntil([&] { return done; }, 5s, 2ms);
        probe_->onFrame = nullptr;
        if (!done)
            return fail("a slide did not end");
        for (std::size_t i = 0; i < frames.size(); ++i) {
            figures_.slideFrames.push_back(frames[i]);
            if (i > 0)
                figures_.slideIntervals.push_back(frames[i].swap - frames[i - 1].swap);
        }
        ++figures_.slides;
        return true;
    }

    // The client's own move: a tap on the piece, its marks, a tap on the destination; the piece
    // slides at once and the server confirms the move afterwards.
    bool slideOwnMove(const Move &move)
    {
        if (!showMarks(move.fromX, move.fromY, true))
            return false;
        const int seen = movesSeen_;
        double from = 0;
        const bool slid = collectSlide(move, from, [&] {
            from = nowMs();
            tapAt(window_, board_.centre(move.toX, move.toY));
        });
        return slid && (bench::spinUntil([&] { return movesSeen_ > seen; }, 5s) ||
                        fail("the server did not confirm a move"));
    }

    // The opponent's move, played through the control surface: it slides from the moment the
    // server's notice reaches the hub link.
    bool slideOpponentMove(const Move &move)
    {
        double from = 0;
        slideFrom_ = &from;
        const bool slid = collectSlide(move, from, [&] {
            control_->call("POST", QStringLiteral("/control-match/move?id=%1&from=%2,%3&to=%4,%5")
                                       .arg(matchId_)
                                       .arg(move.fromX)
                                       .arg(move.fromY)
                                       .arg(move.toX)
                                       .arg(move.toY));
        });
        slideFrom_ = nullptr;
        bench::spinUntil([] { return false; }, 100ms);
        return slid;
    }

    // Figure 4: a level's start and a bot match's start, each from its tap, in turns.
    bool compareStarts(int runs)
    {
        for (int run = 0; run <= runs; ++run) {
            const std::optional<double> bot = botMatchStart();
            if (!bot)
                return false;
            const std::optional<double> level = levelStart();
            if (!level)
                return false;
            if (run > 0) {
                figures_.botStarts.push_back(*bot);
                figures_.levelStarts.push_back(*level);
            }
        }
        return true;
    }

    bool tap(const QString &path)
    {
        bool refused = false;
        app::automation::Finger::tapElement(window_, &host_, path, [&](const app::automation::Touch &touch) {
            refused = touch.refusal;
            if (touch.refusal)
                fail(qPrintable(touch.message));
        });
        return !refused;
    }

    // From the tap to the first frame for which shown() holds; nothing after 15 s.
    std::optional<double> tapToFrame(const QString &path, std::function<bool()> shown)
    {
        double done = 0;
        probe_->onFrame = [&](const Frame &frame) {
            if (!done && shown())
                done = frame.swap;
        };
        const double tapped = nowMs();
        const bool ok = tap(path) && bench::spinUntil([&] { return done > 0; }, 15s, 1ms);
        probe_->onFrame = nullptr;
        if (!ok)
            return std::nullopt;
        return done - tapped;
    }

    std::optional<double> botMatchStart()
    {
        const QString stake = QStringLiteral("HomeScene/cotuongPopup/buttonParent/level 0");
        if (!waitForScreen("HomeScene"))
            return fail("no lobby for a match with a bot"), std::nullopt;
        bench::spinUntil([] { return false; }, 800ms); // the lobby settles
        botWanted_ = true;
        // The lobby reopens the game's choice when it comes back from a match or a level.
        auto *home = qobject_cast<lobby::HomeScene *>(host_.activeScene());
        if (home && !home->cotuongPopup->isActive()) {
            if (!tap(QStringLiteral("HomeScene/btnCoTuong")))
                return std::nullopt;
            bench::spinUntil([] { return false; }, 500ms);
        }
        // The stake's explanation, once remembered, is not shown again.
        link_->preferences().SetInt(net::Constant::TutorialKey(0), 1);
        const std::optional<double> took =
            tapToFrame(stake, [this] { return fullBoardShown(window_, host_); });
        if (!took)
            return fail("the board of a match with a bot was never drawn"), std::nullopt;
        // Leave the match: surrender, and from its end back to the lobby.
        bench::spinUntil([] { return false; }, 300ms);
        const int ends = endsSeen_;
        link_->Surrender();
        if (!bench::spinUntil([&] { return endsSeen_ > ends; }, 15s))
            return fail("the match with a bot did not end on the surrender"), std::nullopt;
        host_.load(QStringLiteral("HomeScene"));
        return took;
    }

    std::optional<double> levelStart()
    {
        if (!waitForScreen("HomeScene"))
            return fail("no lobby after the match with a bot"), std::nullopt;
        host_.load(QStringLiteral("LevelScene"));
        const QString row = QStringLiteral("LevelScene/levelList/level 1");
        if (!bench::spinUntil(
                [&] {
                    QQuickItem *item = findNamed(window_->contentItem(), QStringLiteral("level 1"));
                    return item && item->isVisible();
                },
                15s))
            return fail("the ladder never showed level 1"), std::nullopt;
        bench::spinUntil([] { return false; }, 300ms);
        const std::optional<double> took =
            tapToFrame(row, [this] { return levelBoardShown(window_, host_); });
        if (!took)
            return fail("the board of a level was never drawn"), std::nullopt;
        bench::spinUntil([] { return false; }, 300ms);
        if (auto *scene = qobject_cast<match::PlayChessScene *>(host_.activeScene()))
            scene->OnBtnBackClicked(); // gives the level up, back on the ladder
        if (!waitForScreen("LevelScene"))
            return fail("the level did not go back to the ladder"), std::nullopt;
        host_.load(QStringLiteral("HomeScene"));
        return took;
    }

    void print() const
    {
        auto ms = [](const std::vector<Marks> &all, auto of) {
            std::vector<double> values;
            for (const Marks &m : all)
                values.push_back(of(m));
            return values;
        };
        const auto tapTotal = ms(figures_.taps, [](const Marks &m) { return m.frame.swap - m.asked; });
        // Both sides from their start to the swap of the frame that shows the marks, so both
        // include the wait the platform puts between a change and its frame.
        const auto anchorTotal = ms(figures_.requests, [](const Marks &m) { return m.frame.swap - m.asked; });
        std::vector<double> syncRender, whole;
        for (const Frame &f : figures_.slideFrames) {
            syncRender.push_back(f.syncAndRender());
            whole.push_back(f.whole());
        }
        std::vector<double> boardMs, bareMs;
        for (const auto &s : figures_.starts)
            boardMs.push_back(s.frame.swap - s.notified);
        for (const BareLoad &b : figures_.bareLoads)
            bareMs.push_back(b.shown);

        const double tap50 = percentile(tapTotal, 0.5), tap99 = percentile(tapTotal, 0.99);
        const double anchor50 = percentile(anchorTotal, 0.5), anchor99 = percentile(anchorTotal, 0.99);
        const double slide99 = percentile(syncRender, 0.99);
        const double board = median(boardMs), bareBoard = median(bareMs);

        std::fprintf(report, "\n  %-62s %10s %10s %8s  %s\n", "figure", "measured", "anchor", "ratio",
                     "goal");
        auto row = [](const char *figure, double measured, double anchor, const char *goal) {
            std::fprintf(report, "  %-62s %7.2f ms %7.2f ms %7.2fx  %s\n", figure, measured, anchor,
                         measured / anchor, goal);
        };
        row("tap on a piece to its marks frame, p50 / GET_VALID_MOVES + frame", tap50, anchor50, "<= 1.2x");
        row("tap on a piece to its marks frame, p99 / GET_VALID_MOVES + frame", tap99, anchor99, "<= 1.2x");
        row("sync + render while a piece slides, p99 / 60 Hz frame", slide99, kScreenFrameMs, "p99 <= 8 ms");
        row("matchmaking done to full board, median / bare 90-rectangle board", board, bareBoard, "<= 1.5x");
        row("tap on a level to its board, median / tap on a stake, bot seated", median(figures_.levelStarts),
            median(figures_.botStarts), "<= 1.2x");

        std::fprintf(report, "\n  where the time goes (medians, ms; %zu taps and %zu requests)\n",
                     figures_.taps.size(), figures_.requests.size());
        auto stages = [&](const char *name, const std::vector<Marks> &all) {
            std::fprintf(report,
                         "    %-8s handling of the input %.3f, to the answer %.3f, screen handles it %.3f, "
                         "until the frame begins %.3f, the frame %.3f; frames before the marks: %d\n",
                         name, median(ms(all, [](const Marks &m) { return m.sent - m.asked; })),
                         median(ms(all, [](const Marks &m) { return m.answer - m.asked; })),
                         median(ms(all, [](const Marks &m) { return m.handled - m.answer; })),
                         median(ms(all, [](const Marks &m) { return m.frame.start - m.handled; })),
                         median(ms(all, [](const Marks &m) { return m.frame.whole(); })),
                         int(std::count_if(all.begin(), all.end(),
                                           [](const Marks &m) { return m.framesBetween > 0; })));
        };
        stages("tap", figures_.taps);
        stages("request", figures_.requests);
        std::fprintf(
            report, "    request alone to its marks frame: p50 %.2f, p99 %.2f\n",
            percentile(ms(figures_.requests, [](const Marks &m) { return m.frame.swap - m.asked; }), 0.5),
            percentile(ms(figures_.requests, [](const Marks &m) { return m.frame.swap - m.asked; }), 0.99));
        std::vector<double> beforeAnimating, tick;
        int ticked = 0;
        for (const Frame &f : figures_.slideFrames) {
            beforeAnimating.push_back(f.animated - f.start);
            tick.push_back(f.sync - f.animated);
            ticked += f.ticked ? 1 : 0;
        }
        std::fprintf(
            report,
            "    slides: %d, %zu frames, %d of them ticked the frame clock; sync + render p50 %.2f, max "
            "%.2f, %zu over 8 ms\n",
            figures_.slides, syncRender.size(), ticked, percentile(syncRender, 0.5),
            syncRender.empty() ? 0.0 : *std::max_element(syncRender.begin(), syncRender.end()),
            std::size_t(std::count_if(syncRender.begin(), syncRender.end(), [](double v) { return v > 8; })));
        std::fprintf(
            report,
            "    slides, whole frame from its request to its swap: p50 %.2f, p99 %.2f (polish p99 %.2f, "
            "clock tick p99 %.2f); interval between frames p50 %.2f, p99 %.2f\n",
            percentile(whole, 0.5), percentile(whole, 0.99), percentile(beforeAnimating, 0.99),
            percentile(tick, 0.99), percentile(figures_.slideIntervals, 0.5),
            percentile(figures_.slideIntervals, 0.99));
        std::vector<double> made, begun, frame;
        for (const auto &s : figures_.starts) {
            made.push_back(s.screenMade - s.notified);
            begun.push_back(s.frame.start - s.notified);
            frame.push_back(s.frame.whole());
        }
        std::vector<double> bareMade, bareBegun;
        for (const BareLoad &b : figures_.bareLoads) {
            bareMade.push_back(b.made);
            bareBegun.push_back(b.begun);
        }
        std::fprintf(
            report,
            "    board start: screen made %.2f, its frame begins %.2f, the frame %.2f; frames before "
            "the full board (all starts) %d; first start %.2f\n",
            median(made), median(begun), median(frame),
            int(std::accumulate(figures_.starts.begin(), figures_.starts.end(), 0,
                                [](int sum, const auto &s) { return sum + s.framesBefore; })),
            boardMs.empty() ? 0.0 : boardMs.front());
        std::fprintf(
            report,
            "    bare board: made and placed %.2f, its frame begins %.2f, swapped %.2f; first load %.2f\n",
            median(bareMade), median(bareBegun), bareBoard, bareMs.empty() ? 0.0 : bareMs.front());
        auto spread = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values.empty() ? std::pair{0.0, 0.0} : std::pair{values.front(), values.back()};
        };
        const auto [levelLeast, levelMost] = spread(figures_.levelStarts);
        const auto [botLeast, botMost] = spread(figures_.botStarts);
        std::fprintf(report,
                     "    starts from a tap: level %.2f..%.2f, match with a bot %.2f..%.2f (%zu of each)\n",
                     levelLeast, levelMost, botLeast, botMost, figures_.levelStarts.size());
    }

    const Settings settings_;
    const QString work_;
    struct CloseFile
    {
        void operator()(FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<FILE, CloseFile> stamped_;
    int stampedListener_ = 0;
    Child server_{QStringLiteral("server")};
    Child opponent_{QStringLiteral("opponent")};
    std::unique_ptr<Control> control_;
    QString hubUrl_;
    std::int64_t opponentId_ = 0;
    std::int64_t matchId_ = 0;

    scenes::SceneHost host_;
    QQmlApplicationEngine engine_;
    QQuickWindow *window_ = nullptr;
    FrameProbe *probe_ = nullptr;
    std::unique_ptr<platform::FrameDriver> driver_;
    std::unique_ptr<QQuickWindow> bare_;
    FrameProbe *bareProbe_ = nullptr;
    net::SignalRController *link_ = nullptr;
    Subscriptions early_, late_;
    Board board_;

    Marks *marks_ = nullptr;
    std::vector<net::BoardPosition> destinations_;
    std::optional<Figures::Start> start_;
    int movesSeen_ = 0;
    double *slideFrom_ = nullptr; // the start of the opponent's slide, stamped by its notice
    int endsSeen_ = 0;
    bool botWanted_ = false; // a search for a game is on, for a bot to take the other seat
    Figures figures_;
};

std::optional<Settings> parse(int argc, char *argv[])
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            settings.runs = std::atoi(argv[++i]);
        else if (arg == "--taps" && hasValue)
            settings.taps = std::atoi(argv[++i]);
        else if (arg == "--moves" && hasValue)
            settings.moves = std::atoi(argv[++i]);
        else if (arg == "--server" && hasValue)
            settings.server = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--keep")
            settings.keep = true;
        else if (arg == "--verbose")
            settings.verbose = true;
        else
            return std::nullopt;
    }
    if (settings.runs < 1 || settings.taps < 2 || settings.moves < 1 || settings.moves > kMaxMoves)
        return std::nullopt;
    return settings;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen with the software scene graph, whatever the caller's environment says.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    if (argc == 3 && std::string(argv[1]) == "--opponent")
        return runOpponent(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::string(argv[1]) == "--bare-board")
        return runBareBoard(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--ring-window" && std::atoi(argv[2]) > 0)
        return runRingWindow(argc, argv, std::atoi(argv[2]));
    const std::optional<Settings> settings = parse(argc, argv);
    if (!settings) {
        std::fprintf(
            stderr,
            "usage: %s [--runs N>=1] [--taps N>=2] [--moves 1..%d] [--server PATH] [--keep] [--verbose]\n"
            "       %s --bare-board\n"
            "       %s --ring-window STEP_MS\n",
            argv[0], kMaxMoves, argv[0], argv[0]);
        return 2;
    }

    // A home folder of this run: no earlier preference, token or cache of the user's takes part.
    char folder[] = "/tmp/pavonex-match-screen-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const QString work = QString::fromLocal8Bit(folder);
    const QByteArray home = QByteArray(folder) + "/home";
    QDir().mkpath(QString::fromLocal8Bit(home));
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        ::setenv(name, home.constData(), 1);
    // The client logs every message to stderr, as the app does: into a file of the run here.
    problems = ::fdopen(::dup(STDERR_FILENO), "w");
    const QByteArray log = QByteArray(folder) + "/client.log";
    const int logFile = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (logFile >= 0) {
        ::dup2(logFile, STDERR_FILENO);
        ::close(logFile);
    }

    bool ok = false;
    {
        QGuiApplication application(argc, argv);
        runClock.start();
        std::fprintf(report, "work folder %s\n", folder);
        std::fprintf(
            report,
            "match screen figures, offscreen, software scene graph: %d matches, %d taps, %d moves of "
            "each side a match\n",
            settings->runs, settings->taps, settings->moves);
        std::fprintf(
            report,
            "shared machine: other work may run beside it; both sides of each figure share its load\n");
        std::fflush(report);
        MatchBench bench(*settings, work);
        ok = bench.run();
    }
    if (!settings->keep && ok)
        QDir(work).removeRecursively();
    else
        std::fprintf(report, "kept %s\n", folder);
    return ok ? 0 : 1;
}
