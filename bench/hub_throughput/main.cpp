// Hub throughput: our client end of the hub against the official SignalR JS client, in one run.
//
// How to run (from the repository root):
//   (cd bench/hub_throughput/js && npm ci)        # once: the official client from the lock file
//   cmake --build <build> --target bench_hub_throughput
//   <build>/bench/bench_hub_throughput [--count 200000] [--calls 20000] [--invoke-every 1000]
//                                      [--runs 3] [--record-size 300] [--node node] [--no-js]
//                                      [--dispatch-counts 200000,40000,8000] [--dispatch-only]
//                                      [--no-dispatch]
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
// 4. Decode and dispatch: pushes of realistic records, a NOTIFY_UPDATE_PROFILE (about 0.3 KB of
//    Data) and login answers (ReturnTokenData of about 2 KB and 18 KB), go to a SignalRController
//    whose hub connection is pointed at the push server, so each one takes the link's real
//    receive path: the envelope read into a ServerMessage and handed to the OnServerNotify
//    subscribers, where the subscriber reads the payload record with readPayload and checks
//    User.Gold (the sequence number) for order. The JS client's handler does JSON.parse of Data
//    and reads the same field. Calls alongside as in 1. --dispatch-counts sets the pushes per size
//    (default 200 000, 40 000 and 8 000: the bigger pushes take longer each and their prepared
//    frames take memory, 144 MB for the largest); best of --runs runs.
//    The login answers travel under a code of their own (kLoginAnswerCopy): under the real
//    "NOTIFY_RETURN_TOKEN" the link would store the token and open the lobby at every push,
//    which happens once per login, and the benchmark would time the disk.
// Goals: our receive rate at least 3x the JS client's; our invoke round trip within 1.3x the echo;
// decode and dispatch at least 3x the JS client's rate at every size.
// Anchors measured earlier on the reference machine: JS about 162 000 messages/s (136 000 when it
// also parsed Data); raw echo p50 67 us, p99 151 us; JS invoke p50 142 us, p99 357 us; decode and
// dispatch, JS about 90 000, 26 000 and 5 200 messages/s at 0.3, 2 and 18 KB (ours 237 000,
// 63 000 and 9 800 when each push was read four times). Now a plain ws:// link takes the frame's
// UTF-8 bytes in place (no UTF-16 round trip), the hub record is parsed once with its argument
// read from that parse, and the payload once from the un-escaped Data.

#include "Payloads.h"
#include "PushServer.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/device/Device.h"
#include "platform/hub/HubConnection.h"
#include "platform/prefs/PreferenceStore.h"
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
#include <QTemporaryDir>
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
    std::vector<int> dispatchCounts{200000, 40000, 8000}; // per size of section 4
    bool throughput = true;                               // sections 1 to 3
    bool dispatch = true;                                 // section 4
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

// The bookkeeping of one receive run on our side: the pushes counted and checked for order, a
// "ClientRequest" call every invokeEvery-th push, its answer checked, and the time from the
// connection until the last push.
class ReceiveRun
{
public:
    ReceiveRun(hub::HubConnection &connection, int count, int invokeEvery)
        : m_connection(connection), m_count(count), m_invokeEvery(invokeEvery)
    {
        m_watches = {
            QObject::connect(&connection, &hub::HubConnection::connected,
                             [this] { m_started = Clock::now(); }),
            QObject::connect(&connection, &hub::HubConnection::closed, [this] { m_ended = true; }),
            QObject::connect(&connection, &hub::HubConnection::error,
                             [this](const QString &e) { m_error = e; }),
        };
    }
    ~ReceiveRun()
    {
        for (const QMetaObject::Connection &watch : m_watches)
            QObject::disconnect(watch);
    }

    // One push, with the sequence number its reader found in it (none when it did not read).
    void onPush(std::optional<std::int64_t> seq)
    {
        m_ordered = m_ordered && seq == m_received;
        if (++m_received == m_count)
            m_finished = Clock::now();
        if (m_received % m_invokeEvery == 0) {
            ++m_calls;
            const std::string request = "{\"Seq\":" + std::to_string(m_received) + "}";
            m_connection.invoke("ClientRequest", {request}, [this, request](const hub::InvocationResult &r) {
                ++m_answered;
                m_answersMatch = m_answersMatch && r.result == request;
            });
        }
    }

    // Runs the event loop until every push and answer is in, or the connection ended.
    bool waitUntilDone()
    {
        return runUntil([this] { return (m_received == m_count && m_answered == m_calls) || m_ended; },
                        120000);
    }

    PushResult result(bool done) const
    {
        PushResult r;
        if (!done || m_received != m_count || !m_ordered || !m_answersMatch || m_answered != m_calls) {
            r.problem = QStringLiteral("received %1 of %2, ordered %3, answers %4 of %5 %6 %7")
                            .arg(m_received)
                            .arg(m_count)
                            .arg(m_ordered)
                            .arg(m_answered)
                            .arg(m_calls)
                            .arg(m_answersMatch ? "matching" : "WRONG")
                            .arg(m_error);
            return r;
        }
        r.ok = true;
        r.rate = m_count / std::chrono::duration<double>(m_finished - m_started).count();
        return r;
    }

private:
    hub::HubConnection &m_connection;
    const int m_count;
    const int m_invokeEvery;
    int m_received = 0, m_calls = 0, m_answered = 0;
    bool m_ordered = true, m_answersMatch = true, m_ended = false;
    Clock::time_point m_started, m_finished;
    QString m_error;
    std::vector<QMetaObject::Connection> m_watches;
};

PushResult pushToOurClient(const QUrl &url, const Settings &s)
{
    hub::HubConnection connection(url);
    SeqReader reader;
    ReceiveRun run(connection, s.count, s.invokeEvery);
    connection.on("NOTIFY", [&](const hub::HubMessage &m) {
        run.onPush(m.arguments.empty() ? std::nullopt : reader.read(m.arguments[0]));
    });
    connection.start();
    const bool done = run.waitUntilDone();
    connection.stop();
    return run.result(done);
}

std::optional<QJsonObject> runNode(const Settings &s, const QStringList &arguments, QString &problem)
{
    const QString script = QStringLiteral(PAVONEX_HUB_BENCH_JS);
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

// mode "push" reads Seq from Data, "records" reads User.Gold.
PushResult pushToJsClient(const QUrl &url, const Settings &s, const QString &mode, int count)
{
    PushResult r;
    const auto out =
        runNode(s, {mode, url.toString(), QString::number(count), QString::number(s.invokeEvery)}, r.problem);
    if (!out)
        return r;
    if ((*out)["received"].toInt() != count || !(*out)["ordered"].toBool() ||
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

// ---- 4. Decode and dispatch

// Under the login answer's own code the link would also store the token and open the lobby.
constexpr const char *kLoginAnswerCopy = "NOTIFY_RETURN_TOKEN_BENCH";

template <class Payload>
std::optional<std::int64_t> goldOf(const net::ServerMessage &message)
{
    const std::optional<Payload> payload = net::readPayload<Payload>(message);
    if (!payload || !payload->User)
        return std::nullopt;
    return payload->User->Gold;
}

struct DispatchCase
{
    const char *name;
    std::string operationCode;
    std::function<std::string(int seq)> payload;
    std::optional<std::int64_t> (*readGold)(const net::ServerMessage &);
};

std::vector<DispatchCase> dispatchCases()
{
    return {
        {"profile", std::string(net::OperationCode::NOTIFY_UPDATE_PROFILE), &bench::profilePayload,
         &goldOf<net::NotifyUpdateProfile>},
        {"guest login", kLoginAnswerCopy,
         [](int seq) { return bench::loginAnswerPayload(seq, bench::LoginShape::FreshGuest); },
         &goldOf<net::ReturnTokenData>},
        {"full login", kLoginAnswerCopy,
         [](int seq) { return bench::loginAnswerPayload(seq, bench::LoginShape::ReturningPlayer); },
         &goldOf<net::ReturnTokenData>},
    };
}

// What a SignalRController needs around it, in a folder of its own for this run.
struct LinkSurroundings
{
    QTemporaryDir dir;
    platform::PreferenceStore store{platform::PreferenceStore::Options{dir.path(), false}};
    platform::Device device{platform::Device::Options{dir.path(), platform::PlatformKind::Other}};
    platform::InstallAttribution attribution{store};
    net::GameStateManager state{&store};

    net::SignalRController::Options options(const QUrl &hubUrl)
    {
        net::SignalRController::Options o;
        o.hubUrl = hubUrl.toString();
        o.preferences = &store;
        o.device = &device;
        o.attribution = &attribution;
        o.gameState = &state;
        o.watchInput = false;
        return o;
    }
};

PushResult dispatchToOurClient(const QUrl &url, const DispatchCase &c, int count, const Settings &s)
{
    LinkSurroundings around;
    net::SignalRController *link = net::SignalRController::Create(around.options(url));
    link->AnonLogin();
    PushResult result;
    {
        ReceiveRun run(*link->connection(), count, s.invokeEvery);
        net::ServerMessageEvent::Subscription subscription(
            link->OnServerNotify, [&](const net::ServerMessage &m) { run.onPush(c.readGold(m)); });
        const bool done = run.waitUntilDone();
        result = run.result(done);
    }
    net::SignalRController::Discard();
    settle();
    return result;
}

struct DispatchFigures
{
    std::string name;
    std::size_t payloadBytes = 0;
    int recordBytes = 0;
    int count = 0;
    PushResult ours, js;
};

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
    quint16 echoPort = 0;
    QString hubUrl;

    Servers()
    {
        thread.start();
        home = new QObject;
        home->moveToThread(&thread);
        QMetaObject::invokeMethod(
            home,
            [&] {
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

    // Serves these pushes from now on, in place of the ones before; the address of the push server.
    QUrl servePushes(std::shared_ptr<const bench::PushFrames> frames)
    {
        quint16 port = 0;
        QMetaObject::invokeMethod(
            home,
            [&] {
                push.reset();
                push = std::make_unique<bench::PushServer>(std::move(frames));
                push->listen();
                port = push->port();
            },
            Qt::BlockingQueuedConnection);
        return QUrl(QStringLiteral("http://127.0.0.1:%1/main").arg(port));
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
        else if (a == QLatin1String("--dispatch-counts")) {
            s.dispatchCounts.clear();
            for (const QString &n : value.split(u','))
                s.dispatchCounts.push_back(std::max(1, n.toInt()));
            ++i;
        } else if (a == QLatin1String("--dispatch-only"))
            s.throughput = false;
        else if (a == QLatin1String("--no-dispatch"))
            s.dispatch = false;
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

// Sections 1 to 3; true when every figure came out.
bool measureThroughput(const Settings &s, Servers &servers)
{
    auto frames = std::make_shared<const bench::PushFrames>(s.count, s.recordSize);
    std::printf(
        "hub throughput: %d pushes of %d bytes, a call every %d, best of %d runs; %d sequential calls\n",
        s.count, frames->recordBytes, s.invokeEvery, s.runs, s.calls);
    const QUrl pushUrl = servers.servePushes(std::move(frames));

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
            const PushResult j = pushToJsClient(pushUrl, s, QStringLiteral("push"), s.count);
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
    return ours.ok && ourInvoke.ok && echo.ok && (!s.js || (js.ok && jsInvoke.ok));
}

// Section 4; true when every figure came out.
bool measureDispatch(const Settings &s, Servers &servers)
{
    std::printf("\ndecode and dispatch: SignalRController (ServerMessage, OnServerNotify, readPayload) "
                "against the JS client (JSON.parse of Data), a call every %d, best of %d runs\n",
                s.invokeEvery, s.runs);
    std::vector<DispatchFigures> figures;
    const std::vector<DispatchCase> cases = dispatchCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DispatchCase &c = cases[i];
        DispatchFigures f;
        f.name = c.name;
        f.count = s.dispatchCounts.empty() ? 1 : s.dispatchCounts[std::min(i, s.dispatchCounts.size() - 1)];
        f.payloadBytes = c.payload(0).size();
        auto frames = std::make_shared<const bench::PushFrames>(
            f.count, [&c](int seq) { return bench::notifyArgument(c.operationCode, c.payload(seq)); });
        f.recordBytes = frames->recordBytes;
        const QUrl url = servers.servePushes(std::move(frames));
        settle();
        for (int run = 0; run < s.runs; ++run) {
            const PushResult r = dispatchToOurClient(url, c, f.count, s);
            std::printf("  %-12s run %d, SignalRController:  %s\n", c.name, run + 1, qPrintable(describe(r)));
            keepBest(f.ours, r, run == 0);
            if (s.js) {
                const PushResult j = pushToJsClient(url, s, QStringLiteral("records"), f.count);
                std::printf("  %-12s run %d, official JS client: %s\n", c.name, run + 1,
                            qPrintable(describe(j)));
                keepBest(f.js, j, run == 0);
            }
        }
        figures.push_back(std::move(f));
    }
    servers.servePushes(std::make_shared<const bench::PushFrames>(0, 0)); // lets the last frames go

    std::printf("\n  %-12s %8s %8s %8s %14s %14s %8s  %s\n", "push", "Data B", "record B", "pushes",
                "ours msg/s", "JS msg/s", "ratio", "goal");
    bool ok = true;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const DispatchFigures &f = figures[i];
        const char *goal = ">= 3x";
        const QString ours = f.ours.ok ? QString::number(f.ours.rate, 'f', 0) : QStringLiteral("FAILED");
        const QString js = !s.js     ? QStringLiteral("-")
                           : f.js.ok ? QString::number(f.js.rate, 'f', 0)
                                     : QStringLiteral("FAILED");
        const QString ratio = f.ours.ok && f.js.ok ? QString::number(f.ours.rate / f.js.rate, 'f', 2) + u'x'
                                                   : QStringLiteral("-");
        std::printf("  %-12s %8zu %8d %8d %14s %14s %8s  %s\n", f.name.c_str(), f.payloadBytes, f.recordBytes,
                    f.count, qPrintable(ours), qPrintable(js), qPrintable(ratio), goal);
        ok = ok && f.ours.ok && (!s.js || f.js.ok);
    }
    for (const DispatchFigures &f : figures) {
        if (!f.ours.ok)
            std::printf("  %s, SignalRController: %s\n", f.name.c_str(), qPrintable(f.ours.problem));
        if (s.js && !f.js.ok)
            std::printf("  %s, JS client: %s\n", f.name.c_str(), qPrintable(f.js.problem));
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("pavonex.*.debug=false"));
    const Settings s = parseArguments(app.arguments());
    Servers servers;
    bool ok = true;
    if (s.throughput)
        ok = measureThroughput(s, servers) && ok;
    if (s.dispatch)
        ok = measureDispatch(s, servers) && ok;
    return ok ? 0 : 1;
}
