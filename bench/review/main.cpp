// The review's figures, each beside its anchor measured in the same run:
//   1. reviewing an 80-ply game with the engine at a fixed move time per position, through the
//      client's ReviewEngine and GameReviewer, against driving the same engine program directly
//      over the same positions with the same move time (one process, blocking reads): our
//      overhead, goal ratio <= 1.1;
//   2. opening a reviewed match (stored review, no engine) until it is drawn (its events handled and
//      one frame rendered), against the same for the profile popup (a player's details panel),
//      medians of RUNS openings each, offscreen with the software scene graph: goal ratio <= 1.5.
// The game is fairy-stockfish playing itself at a small depth from the usual start.
// Usage: bench_review [MOVETIME_MS=50] [PLIES=80] [RUNS=15]

#include "net/records/UserRecords.h"
#include "platform/clock/FrameClock.h"
#include "platform/engine/ReviewEngine.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/UiResources.h"
#include "platform/ui/ViewEngine.h"
#include "review/GameReview.h"
#include "review/ReplayPanel.h"
#include "services/popups/Extension.h"
#include "social/profile/ProfilePopup.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Opening something until the window has drawn it: the events it posts handled, then one frame
// rendered (grabWindow renders the scene as it stands, synchronously).
double msToFrame(QQuickWindow *window, const std::function<void()> &open)
{
    QElapsedTimer timer;
    timer.start();
    open();
    QCoreApplication::processEvents();
    window->grabWindow();
    return timer.nsecsElapsed() / 1e6;
}

void settle(QQuickWindow *window)
{
    for (int i = 0; i < 3; ++i)
        msToFrame(window, [] {});
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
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

    // 2. Opening the reviewed match, against the profile popup.
    popups::Extension::RegisterResources();
    social::registerProfileResources();
    review::registerReviewResources();
    scenes::SceneHost host;
    scenes::SceneHost::registerScene<scenes::IScene>("BenchScene", {});
    scenes::IScene *scene = host.load("BenchScene");
    QQmlApplicationEngine qml;
    QGuiApplication::setFont(QFont("DejaVu Sans"));
    ui::prepareViewEngine(qml);
    qml.setInitialProperties({{"sceneHost", QVariant::fromValue<QObject *>(&host)}});
    qml.load(QUrl("qrc:/Pavonex/app/Main.qml"));
    auto *window =
        qml.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(qml.rootObjects().first());
    if (!window || !scene)
        return 1;
    settle(window);

    history::GameRecord record;
    record.id = 1;
    record.gameType = 1;
    record.redName = QStringLiteral("Đỏ");
    record.blackName = QStringLiteral("Đen");
    for (const match::MoveInfo &move : moves)
        record.moves.push_back(move.ToString());
    record.review = result->toJson();
    net::DomainUser user;
    user.Id = 7;
    user.DisplayName = "Khách 7";
    net::DomainUserStat stats;

    // The replay closes as its QUAY LẠI closes it (kept for the next opening); the rest go.
    auto closeAll = [&] {
        for (ui::UiElement *popup : scene->popupParent()->popups()) {
            if (auto *replay = qobject_cast<review::ReplayPanel *>(popup))
                replay->Close();
            else
                popup->destroy();
        }
        settle(window);
    };
    std::vector<double> replayMs, profileMs;
    for (int run = 0; run < runs + 1; ++run) {
        const double r = msToFrame(window, [&] { history::GameRecordHooks::openReplay(record); });
        closeAll();
        const double p =
            msToFrame(window, [&] { popups::Extension::ShowProfile(scene->popupParent(), user, stats); });
        closeAll();
        if (run > 0) { // the first of each builds caches both share
            replayMs.push_back(r);
            profileMs.push_back(p);
        }
    }
    const double replay = median(replayMs), profile = median(profileMs);
    std::printf("opening: reviewed match %.1f ms to its first frame, profile popup %.1f ms: ratio %.2f (goal "
                "<= 1.5)\n",
                replay, profile, replay / profile);
    return 0;
}
