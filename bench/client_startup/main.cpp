// Client start-up, memory and idle CPU, each against a bare Qt Quick window (bare_window/, one
// empty Window of the client's size run by the same Qt) measured in the same run.
//
// How to run (from the repository root):
//   cmake --build <build> --target bench_client_startup     # builds the client, server and window too
//   <build>/bench/bench_client_startup [--runs 7] [--idle-seconds 60] [--settle-seconds 2]
//                                      [--app PATH] [--server PATH] [--bare PATH] [--bare-qml PATH]
//
// Every program runs offscreen with the software scene graph (QT_QPA_PLATFORM=offscreen,
// QT_QUICK_BACKEND=software) in a home folder of this run, so no earlier preference, token or
// cache of the user's takes part.
// 1. Start to first frame: from starting the process with --screenshot PATH until it has saved
//    its first frame of the entry screen as a PNG and ended (the client's own option; the bare
//    window does the same). The client builds the entry screen before its frame hook is set, so
//    the frame saved shows it. Also given: the time until Qt's render loop reports its first
//    frame of any content (the "qt.scenegraph.time.renderloop" line on stderr), which for the
//    client can be a frame drawn before the entry screen is in place. One start of each is a
//    warm-up; then --runs starts of each, taking turns, and the medians. Goal: 150 ms or less.
// 2. Memory after a guest login: a pavonex-server on port 0 with a fresh database, the client
//    started with --hub and --autoplay (play-now pressed at start); once the lobby has loaded
//    and --settle-seconds have passed, the peak resident size (VmHWM). The bare window, started
//    alongside, is read at the same moment. Goal: 60 MB or less.
// 3. Idle CPU: both then sit --idle-seconds on their screens (the client in the lobby with its
//    hub connection open) and the CPU they used in that time (utime + stime from /proc/PID/stat)
//    is given as a share of one core, with the frames each rendered meanwhile. Goal: under 0.5 %.
// Anchors measured earlier on the reference machine: bare window first frame 62 ms, 46 MB.

#include "bench/support/StopProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kFrameLine = QStringLiteral("qt.scenegraph.time.renderloop: Frame rendered");
const QRegularExpression kLobbyLoaded(QStringLiteral("load screen \"(HomeScene|PlayChessScene)\""));
const QRegularExpression kServerListening(QStringLiteral("pavonex-server listening on (http://\\S+)"));

struct Settings
{
    int runs = 7;
    int idleSeconds = 60;
    int settleSeconds = 2;
    QString app = QStringLiteral(PAVONEX_APP_PATH);
    QString server = QStringLiteral(PAVONEX_SERVER_PATH);
    QString bare = QStringLiteral(BARE_WINDOW_PATH);
    QString bareQml = QStringLiteral(BARE_WINDOW_QML);
};

// A program started by this benchmark, with every line it writes and when it came, in
// milliseconds since the start.
class Child
{
public:
    Child(QString name, const QProcessEnvironment &environment) : m_name(std::move(name))
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { readLines(); });
    }
    ~Child() { stop(); }

    bool start(const QString &program, const QStringList &arguments)
    {
        m_clock.start();
        m_process.start(program, arguments);
        if (m_process.waitForStarted(10000))
            return true;
        std::fprintf(stderr, "%s: cannot start %s: %s\n", qPrintable(m_name), qPrintable(program),
                     qPrintable(m_process.errorString()));
        return false;
    }

    // The time of the first line at or after line `from` that matches, waiting up to timeoutMs.
    std::optional<double> waitForLine(const std::function<bool(const QString &)> &matches, int timeoutMs,
                                      std::size_t from = 0)
    {
        QElapsedTimer waited;
        waited.start();
        for (std::size_t seen = from;;) {
            for (; seen < m_lines.size(); ++seen) {
                if (matches(m_lines[seen].text))
                    return m_lines[seen].atMs;
            }
            if (waited.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) {
                std::fprintf(stderr, "%s: the awaited line did not come; its last lines:\n",
                             qPrintable(m_name));
                for (std::size_t i = m_lines.size() > 10 ? m_lines.size() - 10 : 0; i < m_lines.size(); ++i)
                    std::fprintf(stderr, "  %s\n", qPrintable(m_lines[i].text));
                return std::nullopt;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            readLines();
        }
    }

    // The time the program ended, waiting up to timeoutMs; nullopt when it did not, or failed.
    std::optional<double> waitForExit(int timeoutMs)
    {
        std::optional<double> endedAt;
        const QMetaObject::Connection watch = QObject::connect(
            &m_process, &QProcess::finished, [&] { endedAt = double(m_clock.nsecsElapsed()) / 1e6; });
        QElapsedTimer waited;
        waited.start();
        while (!endedAt && m_process.state() != QProcess::NotRunning && waited.elapsed() <= timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QObject::disconnect(watch);
        readLines();
        if (!endedAt || m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            return std::nullopt;
        return endedAt;
    }

    std::size_t lineCount() const { return m_lines.size(); }
    std::size_t countLines(const QString &start, std::size_t from) const
    {
        return std::size_t(std::count_if(m_lines.begin() + qsizetype(from), m_lines.end(),
                                         [&](const Line &l) { return l.text.contains(start); }));
    }
    qint64 pid() const { return m_process.processId(); }

    void stop() { pavonex::bench::stopProcess(m_process); }

private:
    struct Line
    {
        double atMs;
        QString text;
    };

    void readLines()
    {
        const double at = double(m_clock.nsecsElapsed()) / 1e6;
        m_pending.append(m_process.readAll());
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            m_lines.push_back({at, QString::fromUtf8(m_pending.left(end))});
            m_pending.remove(0, end + 1);
        }
    }

    QString m_name;
    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_pending;
    std::vector<Line> m_lines;
};

// Lets the children run (and their output be read) for a while.
void pass(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// A field of /proc/PID/status in KiB (VmHWM, VmRSS), or -1.
long statusKiB(qint64 pid, const QByteArray &field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// utime + stime of a process in seconds, or -1.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which may hold blanks and parentheses itself.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

QProcessEnvironment offscreenEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No client setting from the user's environment takes part.
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("PAVONEX_")))
            env.remove(key);
    }
    return env;
}

bool isFrameLine(const QString &line)
{
    return line.contains(kFrameLine);
}

struct StartTimes
{
    double firstFrameMs = -1; // the render loop's first frame of any content
    double savedMs = -1;      // the first frame saved as a PNG and the program ended
};

std::optional<StartTimes> timeStart(const QString &name, const QProcessEnvironment &env,
                                    const QString &program, QStringList arguments, const QString &screenshot)
{
    QFile::remove(screenshot);
    Child child(name, env);
    if (!child.start(program, arguments << QStringLiteral("--screenshot") << screenshot))
        return std::nullopt;
    const std::optional<double> ended = child.waitForExit(20000);
    const std::optional<double> frame = child.waitForLine(isFrameLine, 0);
    if (!ended || !frame || QFileInfo(screenshot).size() <= 0) {
        std::fprintf(stderr, "%s: no screenshot of its first frame\n", qPrintable(name));
        return std::nullopt;
    }
    return StartTimes{*frame, *ended};
}

struct Figures
{
    std::optional<double> startMs, bareStartMs;       // start to the first frame saved
    std::optional<double> anyFrameMs, bareAnyFrameMs; // start to the first frame of any content
    long peakKiB = -1, bareKiB = -1, rssKiB = -1;
    std::optional<double> loginMs;
    double idleShare = -1, bareIdleShare = -1;
    double cpuBeforeIdle = -1, bareCpuBeforeIdle = -1; // seconds used from the start until the idle time
    std::size_t idleFrames = 0, bareIdleFrames = 0;
};

void measureStart(const Settings &s, const QString &home, const QProcessEnvironment &env, Figures &f)
{
    const QString screenshot = home + QStringLiteral("/first-frame.png");
    // Nothing listens on port 1: the entry screen makes no login of its own without a stored token.
    const QStringList appArgs{QStringLiteral("--hub"), QStringLiteral("http://127.0.0.1:1/main")};
    std::vector<double> ours, bare, oursAny, bareAny;
    for (int run = 0; run <= s.runs; ++run) { // run 0 warms the caches up and is not counted
        const auto b = timeStart(QStringLiteral("bare window"), env, s.bare, {s.bareQml}, screenshot);
        const auto a = timeStart(QStringLiteral("pavonex"), env, s.app, appArgs, screenshot);
        if (!a || !b)
            return;
        if (run > 0) {
            bare.push_back(b->savedMs);
            ours.push_back(a->savedMs);
            bareAny.push_back(b->firstFrameMs);
            oursAny.push_back(a->firstFrameMs);
        }
        std::printf(
            "  start %d%s: pavonex %.1f ms (a first frame at %.1f ms), bare window %.1f ms (%.1f ms)\n", run,
            run == 0 ? " (warm-up)" : "", a->savedMs, a->firstFrameMs, b->savedMs, b->firstFrameMs);
    }
    f.startMs = median(ours);
    f.bareStartMs = median(bare);
    f.anyFrameMs = median(oursAny);
    f.bareAnyFrameMs = median(bareAny);
}

void measureLoginAndIdle(const Settings &s, const QString &home, const QProcessEnvironment &env, Figures &f)
{
    Child server(QStringLiteral("pavonex-server"), env);
    if (!server.start(s.server, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                 home + QStringLiteral("/server")}))
        return;
    QString hubUrl;
    if (!server.waitForLine(
            [&](const QString &line) {
                const QRegularExpressionMatch m = kServerListening.match(line);
                if (m.hasMatch())
                    hubUrl = m.captured(1);
                return m.hasMatch();
            },
            20000))
        return;

    Child bare(QStringLiteral("bare window"), env);
    Child client(QStringLiteral("pavonex"), env);
    if (!bare.start(s.bare, {s.bareQml}) ||
        !client.start(s.app, {QStringLiteral("--hub"), hubUrl, QStringLiteral("--autoplay")}))
        return;
    f.loginMs =
        client.waitForLine([](const QString &line) { return kLobbyLoaded.match(line).hasMatch(); }, 20000);
    if (!f.loginMs || !bare.waitForLine(isFrameLine, 20000))
        return;
    pass(s.settleSeconds * 1000);
    f.peakKiB = statusKiB(client.pid(), "VmHWM");
    f.rssKiB = statusKiB(client.pid(), "VmRSS");
    f.bareKiB = statusKiB(bare.pid(), "VmHWM");

    std::printf("  sitting %d s in the lobby (client) and on the bare window...\n", s.idleSeconds);
    const std::size_t clientFrom = client.lineCount(), bareFrom = bare.lineCount();
    const double clientBefore = cpuSeconds(client.pid()), bareBefore = cpuSeconds(bare.pid());
    QElapsedTimer wall;
    wall.start();
    pass(s.idleSeconds * 1000);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double clientAfter = cpuSeconds(client.pid()), bareAfter = cpuSeconds(bare.pid());
    if (clientBefore < 0 || clientAfter < 0 || bareBefore < 0 || bareAfter < 0)
        return;
    f.cpuBeforeIdle = clientBefore;
    f.bareCpuBeforeIdle = bareBefore;
    f.idleShare = 100 * (clientAfter - clientBefore) / seconds;
    f.bareIdleShare = 100 * (bareAfter - bareBefore) / seconds;
    f.idleFrames = client.countLines(kFrameLine, clientFrom);
    f.bareIdleFrames = bare.countLines(kFrameLine, bareFrom);
}

QString ratio(double ours, double anchor)
{
    return anchor > 0 ? QString::number(ours / anchor, 'f', 2) + u'x' : QStringLiteral("-");
}

QString figure(const std::optional<double> &value, const char *unit, int decimals = 1)
{
    return value ? QString::number(*value, 'f', decimals) + QLatin1String(unit) : QStringLiteral("FAILED");
}

QString mebibytes(long kib)
{
    return kib >= 0 ? QString::number(double(kib) / 1024, 'f', 1) + QStringLiteral(" MB")
                    : QStringLiteral("FAILED");
}

Settings parseArguments(const QStringList &args)
{
    Settings s;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString value = args.value(i + 1);
        if (a == QLatin1String("--runs"))
            s.runs = std::max(1, value.toInt()), ++i;
        else if (a == QLatin1String("--idle-seconds"))
            s.idleSeconds = std::max(1, value.toInt()), ++i;
        else if (a == QLatin1String("--settle-seconds"))
            s.settleSeconds = std::max(0, value.toInt()), ++i;
        else if (a == QLatin1String("--app"))
            s.app = value, ++i;
        else if (a == QLatin1String("--server"))
            s.server = value, ++i;
        else if (a == QLatin1String("--bare"))
            s.bare = value, ++i;
        else if (a == QLatin1String("--bare-qml"))
            s.bareQml = value, ++i;
        else
            std::fprintf(stderr, "ignoring unknown argument %s\n", qPrintable(a));
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Settings s = parseArguments(app.arguments());
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a home folder for this run\n");
        return 1;
    }
    const QProcessEnvironment env = offscreenEnvironment(home.path());
    std::printf("client start-up against a bare Qt Quick window, offscreen, software scene graph\n");

    Figures f;
    measureStart(s, home.path(), env, f);
    measureLoginAndIdle(s, home.path(), env, f);

    const double startRatio = f.startMs && f.bareStartMs ? *f.startMs / *f.bareStartMs : 0;
    std::printf("\n  %-34s %12s %12s %8s  %s\n", "figure", "pavonex", "bare window", "ratio", "goal");
    std::printf("  %-34s %12s %12s %8s  %s\n", "start to entry screen saved (median)",
                qPrintable(figure(f.startMs, " ms")), qPrintable(figure(f.bareStartMs, " ms")),
                qPrintable(startRatio > 0 ? QString::number(startRatio, 'f', 2) + u'x' : QStringLiteral("-")),
                "<= 150 ms");
    std::printf("  %-34s %12s %12s\n", "start to a first frame of any content",
                qPrintable(figure(f.anyFrameMs, " ms")), qPrintable(figure(f.bareAnyFrameMs, " ms")));
    std::printf("  %-34s %12s %12s %8s  %s\n", "peak RSS after a guest login",
                qPrintable(mebibytes(f.peakKiB)), qPrintable(mebibytes(f.bareKiB)),
                qPrintable(ratio(double(f.peakKiB), double(f.bareKiB))), "<= 60 MB");
    const auto share = [](double v) {
        return v >= 0 ? QString::number(v, 'f', 3) + QStringLiteral(" %") : QStringLiteral("FAILED");
    };
    std::printf("  %-34s %12s %12s %8s  %s\n",
                qPrintable(QStringLiteral("CPU idle %1 s (share of a core)").arg(s.idleSeconds)),
                qPrintable(share(f.idleShare)), qPrintable(share(f.bareIdleShare)),
                qPrintable(ratio(f.idleShare, f.bareIdleShare)), "< 0.5 %");
    std::printf("  %-34s %12zu %12zu\n", "frames rendered while idle", f.idleFrames, f.bareIdleFrames);
    std::printf("  %-34s %10.2f s %10.2f s  (the clock tick is %.0f ms)\n", "CPU from the start until idle",
                f.cpuBeforeIdle, f.bareCpuBeforeIdle, 1000.0 / double(sysconf(_SC_CLK_TCK)));
    std::printf("  guest login to lobby loaded: %s after the client's start; resident now %s\n",
                qPrintable(figure(f.loginMs, " ms", 0)), qPrintable(mebibytes(f.rssKiB)));
    std::printf("anchors measured earlier on the reference machine: bare window first frame 62 ms, 46 MB\n");
    const bool ok = f.startMs && f.peakKiB >= 0 && f.bareKiB >= 0 && f.idleShare >= 0;
    return ok ? 0 : 1;
}
