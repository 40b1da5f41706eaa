// Server load: many pavonex-bot players on loopback, paired with each other (the server's bots never
// join), for a bounded time. Prints the move rate, the time from "CHESS_MOVE" sent to its
// "NOTIFY_CHESS_MOVE" (p50, p99, max), the server's CPU, the time it sat runnable waiting for a core
// (a busy machine's share of the latency, not the server's own) and peak memory from /proc, and the
// messages that went missing or came twice, from one machine-readable line that each bot prints at
// its end. The players' own share of a round trip is printed beside it: each move's search and how
// late each pause before a move ended (many players share one event loop per process; fewer per
// process with --clients-per-process, a lighter search with --depth 1). With --hop-times the server
// says where each request's time went inside it (from its frame read to the handler, the handler,
// from the handler's end to the answer's write), by operation, so a tail can be placed on a hop.
//
// The server is pavonex-server on port 0 with --bot-wait 0 (never a server bot); with --in-process
// the game server with the match feature runs inside this program instead, and the CPU and memory
// figures are this process's. The daily missions count every match end as the real server does;
// --no-missions leaves them out (the anchor their cost is read against).

#include "bench/support/SpinUntil.h"
#include "server/game/GameServer.h"
#include "server/hub/HopTimes.h"
#include "server/match/MatchService.h"
#include "server/missions/MissionsModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Settings
{
    int bots = 200;
    int seconds = 60;
    int thinkMs = 50;
    int clientsPerProcess = 1;
    QString game = QStringLiteral("cotuong");
    QString botProgram;
    QString serverProgram;
    bool inProcess = false;
    bool missions = true;
    bool hopTimes = false;
    int searchDepth = 2;
};

// utime + stime of a process, in seconds (fields 14 and 15 of /proc/PID/stat).
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    // The command name stands in parentheses and may itself hold spaces or a ')', so counting
    // fields is reliable only after the last ')'.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // close + 2 skips the ") ", so index 0 is field 3 of the line and fields 14 and 15 are at
    // indexes 11 and 12. That is why 13 entries are needed.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    // /proc counts in clock ticks: with 100 ticks per second, 250 ticks are 2.5 s.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Time a process's main thread spent runnable but waiting for a core, in seconds (the second field
// of /proc/PID/schedstat, in nanoseconds).
std::optional<double> runQueueSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return double(fields[1].toLongLong()) / 1e9;
}

// Peak resident memory of a process in MiB (VmHWM of /proc/PID/status).
std::optional<double> peakRssMib(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The kernel writes the figure in kB after some padding: "VmHWM:   20480 kB" is trimmed to
        // "20480 kB", whose first word gives 20.0 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return std::nullopt;
}

std::optional<Settings> parse(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Load of the game server: pavonex-bot players paired with each other."));
    parser.addHelpOption();
    const QString here = QCoreApplication::applicationDirPath();
    const QCommandLineOption bots(QStringLiteral("bots"), QStringLiteral("Players (two per match)."),
                                  QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Length of the run."),
                                     QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption think(QStringLiteral("think-ms"),
                                   QStringLiteral("Each player's pause before a move."), QStringLiteral("MS"),
                                   QStringLiteral("50"));
    const QCommandLineOption perProcess(QStringLiteral("clients-per-process"),
                                        QStringLiteral("Players in each pavonex-bot process."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption game(QStringLiteral("game"), QStringLiteral("cotuong or coup."),
                                  QStringLiteral("GAME"), QStringLiteral("cotuong"));
    const QCommandLineOption bot(QStringLiteral("bot"), QStringLiteral("The pavonex-bot program."),
                                 QStringLiteral("PATH"),
                                 QDir(here).filePath(QStringLiteral("../server/pavonex-bot")));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The pavonex-server program."),
                                    QStringLiteral("PATH"),
                                    QDir(here).filePath(QStringLiteral("../server/pavonex-server")));
    const QCommandLineOption inProcess(QStringLiteral("in-process"),
                                       QStringLiteral("Run the game server inside this program."));
    const QCommandLineOption noMissions(QStringLiteral("no-missions"),
                                        QStringLiteral("A server without the daily missions."));
    const QCommandLineOption hopTimes(
        QStringLiteral("hop-times"),
        QStringLiteral("Where the requests' time went inside the server, by hop (a server that has "
                       "--hop-times)."));
    const QCommandLineOption depth(
        QStringLiteral("depth"), QStringLiteral("The players' search depth (a lighter load generator at 1)."),
        QStringLiteral("N"), QStringLiteral("2"));
    parser.addOptions(
        {bots, seconds, think, perProcess, game, bot, server, inProcess, noMissions, hopTimes, depth});
    parser.process(app);
    Settings s;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false, ok5 = false;
    s.bots = parser.value(bots).toInt(&ok1);
    s.seconds = parser.value(seconds).toInt(&ok2);
    s.thinkMs = parser.value(think).toInt(&ok3);
    s.clientsPerProcess = parser.value(perProcess).toInt(&ok4);
    s.searchDepth = parser.value(depth).toInt(&ok5);
    if (!ok1 || !ok2 || !ok3 || !ok4 || !ok5 || s.searchDepth < 1 || s.searchDepth > 4 || s.bots < 2 ||
        s.bots > 4000 || s.seconds < 1 || s.seconds > 3600 || s.thinkMs < 0 || s.clientsPerProcess < 1) {
        std::cerr << "bench_server_load: --bots 2..4000, --seconds 1..3600, --think-ms >= 0, "
                     "--clients-per-process >= 1, --depth 1..4\n";
        return std::nullopt;
    }
    s.game = parser.value(game);
    s.botProgram = QDir::cleanPath(parser.value(bot));
    s.serverProgram = QDir::cleanPath(parser.value(server));
    s.inProcess = parser.isSet(inProcess);
    s.missions = !parser.isSet(noMissions);
    s.hopTimes = parser.isSet(hopTimes);
    return s;
}

using pavonex::bench::spinUntil;

// The bots stand for players at addresses of their own, each with a deployment's allowance of new
// guest accounts (200 in a row): a bot that has lost its gold logs in as a new guest, so a run of a
// minute or more makes far more accounts than there are bots, all from this one address.
int newGuestsInARow(const Settings &settings)
{
    return settings.bots * 200;
}

// The external server; its URL once it said where it listens.
struct ExternalServer
{
    QProcess process;
    // Empty until the server has printed its address. main() relies on that to tell a server that
    // is up from one that exited first.
    QString hubUrl;
};

// Takes ascending microseconds and returns milliseconds, by the nearest index and without
// interpolation; an empty list gives 0. With 200 values, p 0.99 gives 0.99 * 199 + 0.5 = 197.51,
// so index 197, and p 1.0 gives the last value.
double percentile(const std::vector<std::int64_t> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const std::size_t index = std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5));
    return double(sorted[index]) / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("pavonex.*.debug=false\npavonex.*.info=false"));
    const auto settings = parse(app);
    if (!settings)
        return 2;
    QTemporaryDir dataDir;

    // ---- The server.
    std::unique_ptr<ExternalServer> external;
    std::unique_ptr<pavonex::server::GameServer> inProcess;
    QString hubUrl;
    qint64 serverPid = 0;
    const bool useInProcess = settings->inProcess;
    if (useInProcess) {
        pavonex::server::GameServerOptions options;
        options.dataDir = dataDir.path();
        options.port = 0;
        options.featureModules = false;
        // All the bots come from this machine's one address.
        options.hub.maxConnectionsPerAddress = std::size_t(settings->bots) + 100;
        options.storageWritesPerAddress.burst = newGuestsInARow(*settings);
        inProcess = std::make_unique<pavonex::server::GameServer>(options);
        if (settings->hopTimes)
            options.hub.hopTimes = std::make_shared<pavonex::server::HopTimes>();
        pavonex::server::MatchServiceOptions matchOptions;
        matchOptions.botJoinAfter = 0ms; // players meet each other only
        inProcess->addModule(std::make_unique<pavonex::server::MatchModule>(matchOptions));
        if (settings->missions)
            inProcess->addModule(std::make_unique<pavonex::server::MissionsModule>());
        if (!inProcess->start()) {
            std::cerr << "bench_server_load: the game server did not start: "
                      << inProcess->errorString().toStdString() << "\n";
            return 1;
        }
        hubUrl = inProcess->hubUrl();
        serverPid = QCoreApplication::applicationPid();
    } else {
        external = std::make_unique<ExternalServer>();
        external->process.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments{QStringLiteral("--port"),
                              QStringLiteral("0"),
                              QStringLiteral("--data"),
                              dataDir.path(),
                              QStringLiteral("--bot-wait"),
                              QStringLiteral("0"),
                              QStringLiteral("--per-address"),
                              QString::number(settings->bots + 100),
                              QStringLiteral("--new-guests-per-address"),
                              QString::number(newGuestsInARow(*settings))};
        if (!settings->missions)
            arguments << QStringLiteral("--no-missions");
        if (settings->hopTimes)
            arguments << QStringLiteral("--hop-times");
        external->process.start(settings->serverProgram, arguments);
        static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
        QByteArray said;
        const bool up = spinUntil(
            [&] {
                said += external->process.readAllStandardOutput();
                const auto match = listening.match(QString::fromUtf8(said));
                if (match.hasMatch())
                    external->hubUrl = match.captured(1);
                return !external->hubUrl.isEmpty() || external->process.state() == QProcess::NotRunning;
            },
            10s);
        if (!up || external->hubUrl.isEmpty()) {
            std::cerr << "bench_server_load: " << settings->serverProgram.toStdString()
                      << " did not say where it listens";
            if (external->process.state() == QProcess::NotRunning)
                std::cerr << " (it exited with " << external->process.exitCode()
                          << "; a server without --bot-wait refuses it)";
            std::cerr << "\n";
            return 1;
        }
        hubUrl = external->hubUrl;
        serverPid = external->process.processId();
    }
    const double cpuAtStart = cpuSeconds(serverPid).value_or(0);
    const double waitAtStart = runQueueSeconds(serverPid).value_or(0);

    // ---- The players.
    const int processes = (settings->bots + settings->clientsPerProcess - 1) / settings->clientsPerProcess;
    std::vector<std::unique_ptr<QProcess>> players;
    int running = 0;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < processes; ++i) {
        const int clients =
            std::min(settings->clientsPerProcess, settings->bots - i * settings->clientsPerProcess);
        auto process = std::make_unique<QProcess>();
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process.get(), &QProcess::finished, [&running] { --running; });
        process->start(settings->botProgram,
                       {QStringLiteral("--hub"), hubUrl, QStringLiteral("--matches"),
                        QStringLiteral("1000000"), QStringLiteral("--game"), settings->game,
                        QStringLiteral("--think-ms"), QString::number(settings->thinkMs),
                        QStringLiteral("--seconds"), QString::number(settings->seconds),
                        QStringLiteral("--seed"), QString::number(1000 + i * 131),
                        QStringLiteral("--clients"), QString::number(clients), QStringLiteral("--depth"),
                        QString::number(settings->searchDepth), QStringLiteral("--stats-json")});
        ++running;
        players.push_back(std::move(process));
    }
    // Players stop by themselves after --seconds; a grace period bounds the wait, then they are killed.
    const bool allEnded =
        spinUntil([&] { return running == 0; }, std::chrono::seconds(settings->seconds + 30));
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double cpuUsed = cpuSeconds(serverPid).value_or(0) - cpuAtStart;
    const double waited = runQueueSeconds(serverPid).value_or(0) - waitAtStart;
    const double peakRss = peakRssMib(serverPid).value_or(0);
    // The players are the load and share the machine with the server: their CPU tells how much of
    // it they took. The server, a child too, is reaped only later.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double playersCpu = double(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                              double(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    if (!allEnded) {
        for (auto &p : players)
            if (p->state() != QProcess::NotRunning)
                p->kill();
        spinUntil([&] { return running == 0; }, 5s);
    }

    // ---- Their figures.
    std::int64_t matches = 0, moves = 0, errors = 0, lost = 0, duplicated = 0, logins = 0;
    int reporting = 0, failed = 0;
    std::map<QString, std::int64_t> ends;
    std::vector<std::int64_t> latency, search, thinkLate;
    std::vector<QString> errorTexts;
    for (auto &p : players) {
        const QList<QByteArray> lines = p->readAllStandardOutput().trimmed().split('\n');
        const QJsonDocument doc = QJsonDocument::fromJson(lines.isEmpty() ? QByteArray() : lines.back());
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++failed;
        if (!doc.isObject())
            continue;
        ++reporting;
        const QJsonObject o = doc.object();
        matches += o.value(QStringLiteral("matches")).toInteger();
        moves += o.value(QStringLiteral("moves")).toInteger();
        errors += o.value(QStringLiteral("errors")).toInteger();
        lost += o.value(QStringLiteral("lost")).toInteger();
        duplicated += o.value(QStringLiteral("duplicated")).toInteger();
        logins += o.value(QStringLiteral("logins")).toInteger();
        const QJsonObject e = o.value(QStringLiteral("ends")).toObject();
        for (auto it = e.begin(); it != e.end(); ++it)
            ends[it.key()] += it.value().toInteger();
        for (const QJsonValue v : o.value(QStringLiteral("latency_us")).toArray())
            latency.push_back(v.toInteger());
        for (const QJsonValue v : o.value(QStringLiteral("search_us")).toArray())
            search.push_back(v.toInteger());
        for (const QJsonValue v : o.value(QStringLiteral("think_late_us")).toArray())
            thinkLate.push_back(v.toInteger());
        for (const QJsonValue v : o.value(QStringLiteral("error_texts")).toArray())
            if (errorTexts.size() < 5)
                errorTexts.push_back(v.toString());
    }
    for (auto *values : {&latency, &search, &thinkLate})
        std::sort(values->begin(), values->end());

    std::string hops;
    if (external) {
        external->process.terminate();
        if (!external->process.waitForFinished(5000))
            external->process.kill();
        hops = external->process.readAllStandardOutput().toStdString();
    } else if (inProcess && inProcess->hub().options().hopTimes) {
        hops = inProcess->hub().options().hopTimes->report();
    }

    std::printf("server_load: %d players in %d processes, %s, think %d ms, %.1f s, server %s\n",
                settings->bots, processes, qPrintable(settings->game), settings->thinkMs, elapsed,
                useInProcess ? "in process" : "pavonex-server");
    std::printf(
        "  matches ended %lld (each counted by both players), moves %lld, %.1f moves/s, logins %lld\n",
        (long long)matches, (long long)moves, double(moves) / elapsed, (long long)logins);
    std::printf("  CHESS_MOVE -> NOTIFY_CHESS_MOVE: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu moves)\n",
                percentile(latency, 0.50), percentile(latency, 0.99), percentile(latency, 1.0),
                latency.size());
    std::printf(
        "  server CPU %.1f %% of one core, waiting for a core %.1f %% of the run, peak RSS %.1f MiB\n",
        100.0 * cpuUsed / elapsed, 100.0 * waited / elapsed, peakRss);
    std::printf("  players' CPU %.1f cores of the machine's %ld\n", playersCpu / elapsed,
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "  players' own time: search p50 %.2f ms, p99 %.2f ms; pause before a move late by p50 %.2f ms, "
        "p99 %.2f ms\n",
        percentile(search, 0.50), percentile(search, 0.99), percentile(thinkLate, 0.50),
        percentile(thinkLate, 0.99));
    if (settings->hopTimes) {
        std::printf("  inside the server, by request:\n");
        for (const QByteArray &line : QByteArray::fromStdString(hops).split('\n'))
            if (line.startsWith("hop "))
                std::printf("    %s\n", line.mid(4).constData());
    }
    std::printf("  ends:");
    for (const auto &[type, count] : ends)
        std::printf(" %s %lld", qPrintable(type), (long long)count);
    std::printf(
        "\n  lost %lld, duplicated %lld, errors %lld, players reporting %d of %d processes, failed %d\n",
        (long long)lost, (long long)duplicated, (long long)errors, reporting, processes, failed);
    for (const QString &text : errorTexts)
        std::printf("  error: %s\n", qPrintable(text));
    std::printf("server_load: goal p99 < 10 ms and nothing lost or duplicated: %s\n",
                percentile(latency, 0.99) < 10.0 && lost == 0 && duplicated == 0 ? "met" : "NOT met");
    return errors == 0 && lost == 0 && duplicated == 0 && failed == 0 && reporting == processes ? 0 : 1;
}
