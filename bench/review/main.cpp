// The review's figures, each beside its anchor measured in the same run:
//   1. reviewing an 80-ply game with the engine at a fixed move time per position, through the
//      client's ReviewEngine and GameReviewer, against driving the same engine program directly
//      over the same positions with the same move time (one process, blocking reads): our
//      overhead, goal ratio <= 1.1;
//   2. opening a reviewed match from the history list, a tap on its row until the replay is drawn
//      (the tap's events handled and one frame rendered), against a tap on the lobby's avatar until
//      the user details panel is drawn, in a lobby logged in as a guest against a pavonex-server
//      child over loopback; taken in turns, medians (and min, max) of RUNS openings each after one
//      of each not counted, offscreen with the software scene graph: goal ratio <= 1.5.
// The game is fairy-stockfish playing itself at a small depth from the usual start.
// Usage: bench_review [MOVETIME_MS=50] [PLIES=80] [RUNS=15]

#include "account/AccountOptions.h"
#include "account/login/ClientScenes.h"
#include "app/automation/ElementTree.h"
#include "bench/support/SpinUntil.h"
#include "bench/support/StopProcess.h"
#include "economy/EconomyResources.h"
#include "history/HistoryList.h"
#include "history/HistoryStore.h"
#include "lobby/HomeScene.h"
#include "net/link/SignalRController.h"
#include "platform/engine/ReviewEngine.h"
#include "platform/scenes/SceneHost.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/ViewEngine.h"
#include "review/GameReview.h"
#include "review/ReplayPanel.h"
#include "services/popups/Extension.h"
#include "social/SocialResources.h"
#include "social/profile/ProfilePopup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;

namespace {

// The engine driven by hand, each answer awaited with a blocking read.
class DirectEngine
{
public:
    explicit DirectEngine(const QString &program)
    {
        process.start(program, {});
        process.waitForStarted();
        ask("uci", "uciok");
        process.write("setoption name UCI_Variant value xiangqi\nsetoption name Threads value 1\n");
        ask("isready", "readyok");
    }
    ~DirectEngine()
    {
        process.write("quit\n");
        process.waitForFinished(2000);
    }
    // Sends the line and reads until a line starting with `until`; gives that line.
    QByteArray ask(const QByteArray &line, const QByteArray &until)
    {
        process.write(line + '\n');
        for (;;) {
            while (!process.canReadLine())
                if (!process.waitForReadyRead(30000))
                    return {};
            const QByteArray read = process.readLine().trimmed();
            if (read.startsWith(until))
                return read;
        }
    }
    QString bestMove(const QStringList &moves, const QByteArray &go)
    {
        QByteArray position = "position startpos";
        if (!moves.isEmpty())
            position += " moves " + moves.join(' ').toLatin1();
        process.write(position + '\n');
        return QString::fromLatin1(ask(go, "bestmove").split(' ').value(1));
    }
    QProcess process;
};

struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values.front(), values[values.size() / 2], values.back()};
}

// Until the window has drawn what was done: the events it posted handled, then one frame rendered
// (grabWindow renders the scene as it stands, synchronously).
void draw(QQuickWindow *window)
{
    QCoreApplication::processEvents();
    window->grabWindow();
}

void settle(QQuickWindow *window)
{
    for (int i = 0; i < 3; ++i)
        draw(window);
}

// A finger's press and release on the centre of the shown element at path, at once (the
// automation surface's finger waits between the two, which is no part of what is timed), then
// the frame that shows the answer: ms from the press. Negative when the element is not shown.
double msTapToFrame(QQuickWindow *window, scenes::SceneHost &host, const QString &path)
{
    QPointF point;
    {
        const app::automation::ElementTree tree(window, host.activeScene());
        const app::automation::Node *node = tree.find(path);
        if (!node || !tree.isShown(*node)) {
            std::fprintf(stderr, "bench_review: %s is not shown; elements of that name:\n", qPrintable(path));
            for (const app::automation::Node &other : tree.nodes())
                if (other.name == path.section(QLatin1Char('/'), -1))
                    std::fprintf(stderr, "  %s%s\n", qPrintable(other.path),
                                 tree.isShown(other) ? "" : " (hidden)");
            return -1;
        }
        point = tree.windowRect(*node).center();
    }
    const QPointF global = window->mapToGlobal(point);
    QElapsedTimer timer;
    timer.start();
    QMouseEvent down(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
    draw(window);
    return timer.nsecsElapsed() / 1e6;
}

// The local server as a child of this run, on a free port, with a fresh database.
class LocalServer
{
public:
    explicit LocalServer(const QString &folder)
    {
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.setStandardErrorFile(folder + QStringLiteral("/server.log"));
        process_.start(QStringLiteral(PAVONEX_SERVER_PATH),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                        folder + QStringLiteral("/server")});
        const QRegularExpression listening(QStringLiteral("pavonex-server listening on (http://\\S+)"));
        QByteArray output;
        bench::spinUntil(
            [&] {
                output += process_.readAllStandardOutput();
                const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
                if (match.hasMatch())
                    hub_ = match.captured(1);
                return !hub_.isEmpty() || process_.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(15));
    }
    ~LocalServer() { bench::stopProcess(process_); }
    // The hub's address; empty when the server did not start.
    const QString &hub() const { return hub_; }

private:
    QProcess process_;
    QString hub_;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // A home folder of this run: no preference, token or history of the user's takes part.
    QTemporaryDir work;
    const QByteArray home = QFile::encodeName(work.path() + QStringLiteral("/home"));
    QDir().mkpath(QFile::decodeName(home));
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home);
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int moveTime = argc > 1 ? std::atoi(argv[1]) : 50;
    const int plies = argc > 2 ? std::atoi(argv[2]) : 80;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
    const QString program = engine::findReviewProgram();
    if (program.isEmpty()) {
        std::fprintf(stderr, "fairy-stockfish is not installed\n");
        return 1;
    }

    // The game.
    std::vector<match::MoveInfo> moves;
    QStringList uci;
    {
        DirectEngine player(program);
        match::NotationBoard board = match::NotationBoard::Start(false);
        while (int(moves.size()) < plies) {
            const QString best = player.bestMove(uci, "go depth 4");
            const auto move = review::MoveFromUci(board, best);
            if (!move)
                break;
            moves.push_back(*move);
            uci.append(best);
            board.Apply(*move);
        }
    }
    std::printf("game: %zu plies, %zu positions, engine at %d ms a position\n", moves.size(),
                moves.size() + 1, moveTime);

    // 1. The engine's own time, then ours, for the same positions.
    QElapsedTimer timer;
    timer.start();
    {
        DirectEngine direct(program);
        const QByteArray go = "go movetime " + QByteArray::number(moveTime);
        for (qsizetype i = 0; i <= uci.size(); ++i)
            direct.bestMove(uci.mid(0, i), go);
    }
    const double directMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    std::optional<review::ReviewResult> result;
    {
        auto engine = engine::makeUciReviewEngine({.moveTimeMs = moveTime});
        review::GameReviewer reviewer(engine.get(), {}, moves);
        QEventLoop loop;
        QObject::connect(&reviewer, &review::GameReviewer::finished, [&](const review::ReviewResult &r) {
            result = r;
            loop.quit();
        });
        QObject::connect(&reviewer, &review::GameReviewer::failed, [&](const QString &why) {
            std::fprintf(stderr, "review failed: %s\n", qPrintable(why));
            loop.quit();
        });
        reviewer.start();
        loop.exec();
    }
    const double reviewMs = timer.nsecsElapsed() / 1e6;
    if (!result)
        return 1;
    std::printf(
        "review: %.0f ms through the client, %.0f ms driving the engine directly: ratio %.3f (goal <= 1.1)\n",
        reviewMs, directMs, reviewMs / directMs);
    std::printf("marks: Red ?! %d ? %d ?? %d, Black ?! %d ? %d ?? %d\n", result->counts[0][0],
                result->counts[0][1], result->counts[0][2], result->counts[1][0], result->counts[1][1],
                result->counts[1][2]);

    // 2. Opening the reviewed match from the history list, against the lobby's details panel.
    LocalServer server(work.path());
    if (server.hub().isEmpty()) {
        std::fprintf(stderr, "bench_review: the local server did not start (log in %s)\n",
                     qPrintable(work.path()));
        work.setAutoRemove(false);
        return 1;
    }
    history::HistoryStore store(history::HistoryStore::Options{work.path() + QStringLiteral("/history")});
    history::HistoryStore::setInstance(&store);
    history::HistoryStore::installReviewKeeper();
    QGuiApplication::setApplicationName(QStringLiteral("pavonex"));
    QGuiApplication::setOrganizationName(QStringLiteral("Pavonex"));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    platform::AppSettings::setInstance(
        platform::AppSettings::load({QStringLiteral("pavonex"), QStringLiteral("--hub"), server.hub()},
                                    QProcessEnvironment::systemEnvironment(), QString()));
    account::startAccountServices({});
    popups::Extension::RegisterResources();
    account::registerClientScenes();
    social::registerSocialResources();
    economy::registerEconomyResources();
    social::registerProfileResources();
    review::registerReviewResources();
    scenes::SceneHost host;
    QQmlApplicationEngine qml;
    ui::prepareViewEngine(qml);
    qml.setInitialProperties({{"sceneHost", QVariant::fromValue<QObject *>(&host)}});
    qml.load(QUrl("qrc:/Pavonex/app/Main.qml"));
    auto *window =
        qml.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(qml.rootObjects().first());
    if (!window)
        return 1;
    auto failed = [&](const char *what) {
        std::fprintf(stderr, "bench_review: %s\n", what);
        net::SignalRController::Discard();
        return 1;
    };
    auto onScreen = [&](const char *name) {
        return bench::spinUntil(
            [&] {
                draw(window);
                return host.activeSceneName() == QLatin1String(name);
            },
            std::chrono::seconds(15));
    };
    host.load(QStringLiteral("LoginScene"));
    if (!onScreen("LoginScene"))
        return failed("the entry screen did not come");
    settle(window);
    if (msTapToFrame(window, host, QStringLiteral("LoginScene/startPanel/btnPlaynow")) < 0 ||
        !onScreen("HomeScene"))
        return failed("the guest login did not reach the lobby");
    const net::SignalRController *link = net::SignalRController::Instance();
    bench::spinUntil([&] { return link && link->User.Id != 0; }, std::chrono::seconds(5));
    if (!link || link->User.Id == 0)
        return failed("the login answer named no user");
    // A little time for the lobby's own arrivals (its lists, the inbox) before anything is timed.
    bench::spinUntil([] { return false; }, std::chrono::milliseconds(500));
    settle(window);

    history::GameRecord record;
    record.gameType = 1;
    record.redId = link->User.Id;
    record.viewerId = link->User.Id;
    record.blackId = 2;
    record.redName = QString::fromStdString(link->User.DisplayName.value_or(std::string()));
    record.blackName = QStringLiteral("Đen");
    record.started = QDateTime::currentDateTimeUtc().addSecs(-1200);
    record.ended = QDateTime::currentDateTimeUtc();
    record.result = QStringLiteral("1-0");
    record.winnerId = link->User.Id;
    for (const match::MoveInfo &move : moves)
        record.moves.push_back(move.ToString());
    record.review = result->toJson();
    const std::int64_t kept = store.add(record);

    const QString user = QStringLiteral("HomeScene/userInfo/");
    const QString avatar = user + QStringLiteral("avatarButton");
    const QString detailsPanel = QStringLiteral("HomeScene/userDetailInfoPanel/");
    const QString closeDetails = detailsPanel + QStringLiteral("closeUderDetailButton");
    const QString row = QStringLiteral("HomeScene/historyList/historyRows/historyRow%1").arg(kept);
    auto tap = [&](const QString &path) {
        const double ms = msTapToFrame(window, host, path);
        settle(window);
        return ms;
    };
    // The list closes as its own button closes it (not timed).
    auto closeList = [&] {
        auto *home = qobject_cast<lobby::HomeScene *>(host.activeScene());
        if (home)
            home->userInfo->historyList->Close();
        settle(window);
        return home != nullptr;
    };
    // The list stands open under the replay; QUAY LẠI closes the replay over it.
    if (tap(avatar) < 0 || tap(detailsPanel + QStringLiteral("historyButton")) < 0)
        return failed("the history list did not open");
    const QString replayClose = QStringLiteral("HomeScene/ReplayPanel/btnClose");
    std::vector<double> replayMs, detailsMs;
    for (int run = 0; run < runs + 1; ++run) {
        const double r = tap(row);
        if (r < 0 || tap(replayClose) < 0)
            return failed("the replay did not open from the history list");
        if (!closeList() || tap(closeDetails) < 0)
            return failed("the history list did not close");
        const double d = tap(avatar);
        if (d < 0 || tap(detailsPanel + QStringLiteral("historyButton")) < 0)
            return failed("the details panel did not open");
        if (run > 0) { // the first of each builds caches both share
            replayMs.push_back(r);
            detailsMs.push_back(d);
        }
    }
    const Spread replay = spread(replayMs), details = spread(detailsMs);
    std::printf("opening (%d each, min/median/max ms): reviewed match from the history list %.1f/%.1f/%.1f, "
                "lobby's details panel %.1f/%.1f/%.1f: ratio of medians %.2f (goal <= 1.5)\n",
                runs, replay.min, replay.median, replay.max, details.min, details.median, details.max,
                replay.median / details.median);
    history::HistoryStore::setInstance(nullptr);
    net::SignalRController::Discard();
    return 0;
}
