// Hub throughput: our client end of the hub against the official SignalR JS client, in one run.
//
// How to run (from the repository root):
//   (cd bench/hub_throughput/js && npm ci)        # once: the official client from the lock file
//   cmake --build <build> --target bench_hub_throughput
//   <build>/bench/bench_hub_throughput [--count 200000] [--calls 20000] [--invoke-every 1000]
//                                      [--runs 3] [--record-size 300] [--node node] [--no-js]
//
// What it measures, with every server on its own thread (the JS client in its own process):
// 1. Receive rate: a push server writes --count NOTIFY invocations of about --record-size bytes,
//    one record per WebSocket message, to (a) HubConnection and (b) the JS client. Each handler
//    reads the payload inside Data for its Seq, checks the order and counts; every
//    --invoke-every-th push it also invokes "ClientRequest" and checks the answer (the soak with
//    calls alongside: the counts must come out exact). Best of --runs runs, messages per second.
//    The two clients take turns. It also reports the process's resident memory before and after
//    our runs: it must not grow with every run.
// 2. Invoke round trip: --calls "ClientRequest" calls one after the other against the real hub
//    server end (HubServer), p50 and p99 of the time until the completion, for both clients.
// 3. The limit: a raw WebSocket echo (QWebSocket at both ends) of a message of the same size.
// Goals: our receive rate at least 3x the JS client's; our invoke round trip within 1.3x the echo.
// Anchors measured earlier on the reference machine: JS about 162 000 messages/s (136 000 when it
// also parsed Data); raw echo p50 67 us, p99 151 us; JS invoke p50 142 us, p99 357 us.

#include "PushServer.h"

#include "platform/hub/HubConnection.h"
#include "server/hub/HubServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <simdjson.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace pavonex;
using Clock = std::chrono::steady_clock;

namespace {

struct Settings
{
    int count = 200000;
    int calls = 20000;
    int invokeEvery = 1000;
    int runs = 3;
    int recordSize = 300;
    QString node = QStringLiteral("node");
    bool js = true;
};

struct PushResult
{
    bool ok = false;
    double rate = 0;
    QString problem;
};

struct Latency
{
    bool ok = false;
    double p50 = 0;
    double p99 = 0;
    QString problem;
};

Latency percentiles(std::vector<double> samples)
{
    // The first tenth (at most 1000 calls) warms caches and the connection up and is not counted.
    const std::size_t warmup = std::min<std::size_t>(1000, samples.size() / 10);
    samples.erase(samples.begin(), samples.begin() + qsizetype(warmup));
    std::sort(samples.begin(), samples.end());
    Latency l;
    if (samples.empty())
        return l;
    l.ok = true;
    l.p50 = samples[std::min(samples.size() - 1, samples.size() / 2)];
    l.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return l;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Lets closed sockets finish and be deleted, and hands freed heap back, so that the resident
// size shows what is still held.
void settle()
{
    runUntil([] { return false; }, 200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
}

// Reads Seq from the payload record inside Data, as a listener of the pushes would read it.
class SeqReader
{
public:
    std::optional<int64_t> read(const std::string &argument)
    {
        m_buffer.assign(argument);
        m_buffer.append(simdjson::SIMDJSON_PADDING, ' ');
        simdjson::ondemand::document outer;
        std::string_view data;
        if (m_parser.iterate(m_buffer.data(), argument.size(), m_buffer.size()).get(outer) ||
            outer["Data"].get_string().get(data))
            return std::nullopt;
        m_inner.assign(data);
        m_inner.append(simdjson::SIMDJSON_PADDING, ' ');
        simdjson::ondemand::document inner;
        int64_t seq = -1;
        if (m_innerParser.iterate(m_inner.data(), data.size(), m_inner.size()).get(inner) ||
            inner["Seq"].get_int64().get(seq))
            return std::nullopt;
        return seq;
    }

private:
    simdjson::ondemand::parser m_parser;
    simdjson::ondemand::parser m_innerParser;
    std::string m_buffer;
    std::string m_inner;
};

PushResult pushToOurClient(const QUrl &url, const Settings &s)
{
    hub::HubConnection connection(url);
    SeqReader reader;
    int received = 0, calls = 0, answered = 0;
    bool ordered = true, answersMatch = true, ended = false;
    Clock::time_point started, finished;
    connection.on("NOTIFY", [&](const hub::HubMessage &m) {
        const std::optional<int64_t> seq = m.arguments.empty() ? std::nullopt : reader.read(m.arguments[0]);
        ordered = ordered && seq == received;
        if (++received == s.count)
            finished = Clock::now();
        if (received % s.invokeEvery == 0) {
            ++calls;
            const std::string request = "{\"Seq\":" + std::to_string(received) + "}";
            connection.invoke("ClientRequest", {request}, [&, request](const hub::InvocationResult &r) {
                ++answered;
                answersMatch = answersMatch && r.result == request;
            });
        }
    });
    QObject::connect(&connection, &hub::HubConnection::connected, [&] { started = Clock::now(); });
    QObject::connect(&connection, &hub::HubConnection::closed, [&] { ended = true; });
    QString error;
    QObject::connect(&connection, &hub::HubConnection::error, [&](const QString &e) { error = e; });
    connection.start();
    const bool done = runUntil([&] { return (received == s.count && answered == calls) || ended; }, 120000);
    connection.stop();
    PushResult r;
    if (!done || received != s.count || !ordered || !answersMatch || answered != calls) {
        r.problem = QStringLiteral("received %1 of %2, ordered %3, answers %4 of %5 %6 %7")
                        .arg(received)
                        .arg(s.count)
                        .arg(ordered)
                        .arg(answered)
                        .arg(calls)
                        .arg(answersMatch ? "matching" : "WRONG")
                        .arg(error);
        return r;
    }
    r.ok = true;
    r.rate = s.count / std::chrono::duration<double>(finished - started).count();
    return r;
}

std::optional<QJsonObject> runNode(const Settings &s, const QStringList &arguments, QString &problem)
{
    const QString script = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("js/bench.mjs"));
    QProcess node;
    node.setProcessChannelMode(QProcess::SeparateChannels);
    node.setWorkingDirectory(QFileInfo(script).path());
    node.start(s.node, QStringList{script} + arguments);
    if (!node.waitForStarted(10000)) {
        problem = QStringLiteral("cannot start %1").arg(s.node);
        return std::nullopt;
    }
    node.waitForFinished(300000);
    const QByteArray out = node.readAllStandardOutput().trimmed();
    const QJsonDocument doc = QJsonDocument::fromJson(out.split('\n').last());
    if (node.exitCode() != 0 || !doc.isObject()) {
        problem = QString::fromUtf8(node.readAllStandardError().trimmed().left(400));
        if (problem.isEmpty())
            problem = QStringLiteral("node ended with code %1").arg(node.exitCode());
        return std::nullopt;
    }
    return doc.object();
}

PushResult pushToJsClient(const QUrl &url, const Settings &s)
{
    PushResult r;
    const auto out = runNode(
        s, {QStringLiteral("push"), url.toString(), QString::number(s.count), QString::number(s.invokeEvery)},
        r.problem);
    if (!out)
        return r;
    if ((*out)["received"].toInt() != s.count || !(*out)["ordered"].toBool() ||
        !(*out)["answersMatch"].toBool() || (*out)["answered"].toInt() != (*out)["calls"].toInt()) {
        r.problem = QString::fromUtf8(QJsonDocument(*out).toJson(QJsonDocument::Compact));
        return r;
    }
    r.ok = true;
    r.rate = (*out)["rate"].toDouble();
    return r;
}

// The best run counts; a run that failed fails them all, since its counts show a fault.
void keepBest(PushResult &best, const PushResult &run, bool first)
{
    if (first || (best.ok && (!run.ok || run.rate > best.rate)))
        best = run;
}

std::string invokeRequest(int i)
{
    return R"({"OperationCode":"PING","Data":"{\"Seq\":)" + std::to_string(i) +
           R"(}","Code":"","Version":9})";
}

Latency invokeFromOurClient(const QUrl &url, const Settings &s)
{
    hub::HubConnection connection(url);
    std::vector<double> samples;
    samples.reserve(std::size_t(s.calls));
    bool wrong = false;
    Clock::time_point sentAt;
    std::function<void()> next = [&] {
        const std::string request = invokeRequest(int(samples.size()));
        sentAt = Clock::now();
        connection.invoke("ClientRequest", {request}, [&, request](const hub::InvocationResult &r) {
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count());
            wrong = wrong || r.result != request;
            if (int(samples.size()) < s.calls && !wrong)
                next();
        });
    };
    QObject::connect(&connection, &hub::HubConnection::connected, [&] { next(); });
    connection.start();
    const bool done = runUntil([&] { return int(samples.size()) == s.calls || wrong; }, 120000);
    connection.stop();
    if (!done || wrong)
        return Latency{false, 0, 0,
                       QStringLiteral("%1 of %2 calls answered rightly").arg(samples.size()).arg(s.calls)};
    return percentiles(std::move(samples));
}

Latency invokeFromJsClient(const QUrl &url, const Settings &s)
{
    Latency l;
    const auto out =
        runNode(s, {QStringLiteral("invoke"), url.toString(), QString::number(s.calls)}, l.problem);
    if (!out)
        return l;
    l.ok = true;
    l.p50 = (*out)["p50"].toDouble();
    l.p99 = (*out)["p99"].toDouble();
    return l;
}

Latency rawEcho(quint16 port, const Settings &s)
{
    QWebSocket socket;
    std::vector<double> samples;
    samples.reserve(std::size_t(s.calls));
    // The bytes of one invocation record, so both round trips carry the same load.
    std::string record;
    const std::string request = invokeRequest(0);
    const std::string_view arguments[] = {request};
    hub::appendInvocation(record, "ClientRequest", arguments, "0");
    const QString message = QString::fromStdString(record);
    Clock::time_point sentAt;
    auto send = [&] {
        sentAt = Clock::now();
        socket.sendTextMessage(message);
    };
    QObject::connect(&socket, &QWebSocket::connected, send);
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &) {
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count());
        if (int(samples.size()) < s.calls)
            send();
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    const bool done = runUntil([&] { return int(samples.size()) == s.calls; }, 120000);
    socket.close();
    if (!done)
        return Latency{false, 0, 0, QStringLiteral("echo stalled")};
    return percentiles(std::move(samples));
}

// The servers, on a thread of their own so that they never share a core's time with a client.
struct Servers
{
    QThread thread;
    QObject *home = nullptr;
    std::unique_ptr<bench::PushServer> push;
    std::unique_ptr<server::HubServer> hub;
    std::unique_ptr<QWebSocketServer> echo;
    quint16 pushPort = 0, echoPort = 0;
    QString hubUrl;

    explicit Servers(std::shared_ptr<const bench::PushFrames> frames)
    {
        thread.start();
        home = new QObject;
        home->moveToThread(&thread);
        QMetaObject::invokeMethod(
            home,
            [&] {
                push = std::make_unique<bench::PushServer>(frames);
                push->listen();
                pushPort = push->port();
                hub = std::make_unique<server::HubServer>();
                hub->setRequestHandler([](const QString &, const std::string &argument,
                                          server::HubServer::Completion c) { c.sendResult(argument); });
                hub->start(QHostAddress::LocalHost, 0);
                hubUrl = hub->hubUrl();
                echo = std::make_unique<QWebSocketServer>(QStringLiteral("echo"),
                                                          QWebSocketServer::NonSecureMode);
                echo->listen(QHostAddress::LocalHost, 0);
                echoPort = echo->serverPort();
                QObject::connect(echo.get(), &QWebSocketServer::newConnection, echo.get(), [this] {
                    while (QWebSocket *peer = echo->nextPendingConnection()) {
                        QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                                         [peer](const QString &text) { peer->sendTextMessage(text); });
                        QObject::connect(peer, &QWebSocket::disconnected, peer, &QObject::deleteLater);
                    }
                });
            },
            Qt::BlockingQueuedConnection);
    }

    ~Servers()
    {
        QMetaObject::invokeMethod(
            home,
            [&] {
                push.reset();
                hub.reset();
                echo.reset();
                delete home;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

Settings parseArguments(const QStringList &args)
{
    Settings s;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString value = args.value(i + 1);
        if (a == QLatin1String("--count"))
            s.count = value.toInt(), ++i;
        else if (a == QLatin1String("--calls"))
            s.calls = value.toInt(), ++i;
        else if (a == QLatin1String("--invoke-every"))
            s.invokeEvery = std::max(1, value.toInt()), ++i;
        else if (a == QLatin1String("--runs"))
            s.runs = std::max(1, value.toInt()), ++i;
        else if (a == QLatin1String("--record-size"))
            s.recordSize = value.toInt(), ++i;
        else if (a == QLatin1String("--node"))
            s.node = value, ++i;
        else if (a == QLatin1String("--no-js"))
            s.js = false;
        else
            std::fprintf(stderr, "ignoring unknown argument %s\n", qPrintable(a));
    }
    return s;
}

QString describe(const PushResult &r)
{
    return r.ok ? QStringLiteral("%1 messages/s").arg(r.rate, 0, 'f', 0)
                : QStringLiteral("FAILED: ") + r.problem;
}

QString describe(const Latency &l)
{
    return l.ok ? QStringLiteral("p50 %1 us, p99 %2 us").arg(l.p50, 0, 'f', 1).arg(l.p99, 0, 'f', 1)
                : QStringLiteral("FAILED: ") + l.problem;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("pavonex.*.debug=false"));
    const Settings s = parseArguments(app.arguments());

    auto frames = std::make_shared<const bench::PushFrames>(s.count, s.recordSize);
    std::printf(
        "hub throughput: %d pushes of %d bytes, a call every %d, best of %d runs; %d sequential calls\n",
        s.count, frames->recordBytes, s.invokeEvery, s.runs, s.calls);
    Servers servers(frames);
    const QUrl pushUrl(QStringLiteral("http://127.0.0.1:%1/main").arg(servers.pushPort));

    // 1. Receive rate, best of the runs. The two clients take turns, so that whatever else the
    // machine is doing weighs on both alike.
    settle();
    const long rssBefore = residentKiB();
    long rssAfterFirst = -1;
    PushResult ours, js;
    for (int run = 0; run < s.runs; ++run) {
        const PushResult r = pushToOurClient(pushUrl, s);
        std::printf("  run %d, HubConnection:      %s\n", run + 1, qPrintable(describe(r)));
        keepBest(ours, r, run == 0);
        settle();
        if (run == 0)
            rssAfterFirst = residentKiB();
        if (s.js) {
            const PushResult j = pushToJsClient(pushUrl, s);
            std::printf("  run %d, official JS client: %s\n", run + 1, qPrintable(describe(j)));
            keepBest(js, j, run == 0);
        }
    }
    const long rssAfter = residentKiB();

    // 2. Invoke round trips against the real hub server end; 3. the raw echo.
    const Latency ourInvoke = invokeFromOurClient(QUrl(servers.hubUrl), s);
    const Latency jsInvoke = s.js ? invokeFromJsClient(QUrl(servers.hubUrl), s) : Latency{};
    const Latency echo = rawEcho(servers.echoPort, s);

    std::printf("\nreceive rate (one record per message, Data read, calls alongside, exact counts)\n");
    std::printf("  HubConnection:       %s\n", qPrintable(describe(ours)));
    if (s.js) {
        std::printf("  official JS client:  %s\n", qPrintable(describe(js)));
        if (ours.ok && js.ok)
            std::printf("  ratio:               %.2fx (goal >= 3x)\n", ours.rate / js.rate);
    }
    std::printf("  resident memory:     %ld KiB before, %ld KiB after the first run, %ld KiB after all %d\n",
                rssBefore, rssAfterFirst, rssAfter, s.runs);
    std::printf("invoke round trip until the completion\n");
    std::printf("  HubConnection:       %s\n", qPrintable(describe(ourInvoke)));
    if (s.js)
        std::printf("  official JS client:  %s\n", qPrintable(describe(jsInvoke)));
    std::printf("  raw WebSocket echo:  %s\n", qPrintable(describe(echo)));
    if (ourInvoke.ok && echo.ok)
        std::printf("  ratio to the echo:   p50 %.2fx, p99 %.2fx (goal <= 1.3x)\n", ourInvoke.p50 / echo.p50,
                    ourInvoke.p99 / echo.p99);
    std::printf(
        "anchors measured earlier: JS 162000 messages/s (136000 parsing Data); echo p50 67 us, p99 151 us;"
        " JS invoke p50 142 us, p99 357 us\n");
    const bool failed = !ours.ok || !ourInvoke.ok || !echo.ok || (s.js && (!js.ok || !jsInvoke.ok));
    return failed ? 1 : 0;
}
