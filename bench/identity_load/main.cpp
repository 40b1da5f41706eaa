// Identity load: what the password work of the identity API costs everyone else, and how the API
// holds against guessing and floods. Each figure stands beside an anchor measured in the same run:
//
//   1. other users' "GET_LEADERBOARD" round trips (p50, p99) and an owner's logins while LOOPS loops
//      register fresh names, each loop from a loopback address of its own, against the same SECONDS
//      without the loops (pavonex-server, its real Argon2 limits);
//   2. an owner's logins while a guesser sends wrong passwords for the same name from another
//      address as fast as it is answered, against the owner's logins alone (pavonex-server);
//   3. the answer time of a wrong password for a name that exists against one for a name that does
//      not (pavonex-server);
//   4. the server's resident memory after FAILURES failed logins under distinct names against its
//      memory before them (this program as the server, with the cheapest Argon2 limits so that a
//      million fit in minutes; the throttle table is the same).
//
//   cmake --build build --target bench_identity_load pavonex-server
//   build/bench/bench_identity_load [--seconds 10] [--loops 32] [--failures 1000000]

#include "bench/support/SpinUntil.h"
#include "bench/support/StopProcess.h"
#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "platform/hub/HubConnection.h"
#include "server/game/GameServer.h"
#include "server/identity/IdentityModule.h"
#include "services/format/Utils.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace pavonex;
using namespace std::chrono_literals;
using bench::spinUntil;

namespace {

constexpr int kSuccess = 0;
constexpr int kWrongLogin = 8;
constexpr int kSlowDown = 9;
constexpr int kTryAgain = 12;
const QString kPartnerKey = QStringLiteral("pavonexlocal");

QHostAddress loopback(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

// A signed login or registration path, as the client makes it.
QByteArray identityPath(bool registration, const QString &name, const QString &password)
{
    const QString digest = format::Utils::CreateMD5(password);
    const QString t = QStringLiteral("7");
    QString path =
        QStringLiteral("/api/api_game/%1?username=%2&password=%3")
            .arg(registration ? QStringLiteral("register") : QStringLiteral("login"), name, digest);
    QString signedText = name + digest;
    if (registration) {
        path += QStringLiteral("&confirm_password=") + digest;
        signedText += digest;
    }
    path += QStringLiteral("&partner=8&timestamp=") + t + QStringLiteral("&token=") +
            format::Utils::CreateMD5(signedText + QStringLiteral("8") + t + kPartnerKey);
    return path.toLatin1();
}

// One GET from a loopback address of its own; done(error_code, milliseconds) once answered (-1 when
// the answer is not an identity answer or the connection failed).
void identityGet(const QHostAddress &from, quint16 port, const QByteArray &path,
                 std::function<void(int code, double ms)> done)
{
    auto *socket = new QTcpSocket;
    auto received = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    const auto finish = [=] {
        if (*finished)
            return;
        *finished = true;
        *received += socket->readAll();
        const qsizetype end = received->indexOf("\r\n\r\n");
        const QJsonObject answer =
            QJsonDocument::fromJson(end < 0 ? QByteArray() : received->mid(end + 4)).object();
        done(answer.value(QStringLiteral("error_code")).toInt(-1), double(timer->nsecsElapsed()) / 1e6);
        socket->deleteLater();
    };
    QObject::connect(socket, &QTcpSocket::readyRead, [=] { *received += socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, finish);
    QObject::connect(socket, &QTcpSocket::errorOccurred, [=](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish();
    });
    if (!socket->bind(from)) {
        QTimer::singleShot(0, finish);
        return;
    }
    socket->connectToHost(QHostAddress::LocalHost, port);
    socket->write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// Waits for one identity answer.
int identityCall(const QHostAddress &from, quint16 port, const QByteArray &path, double *ms = nullptr)
{
    std::optional<int> code;
    identityGet(from, port, path, [&](int c, double took) {
        code = c;
        if (ms)
            *ms = took;
    });
    spinUntil([&] { return code.has_value(); }, 30s, 1ms);
    return code.value_or(-1);
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5))];
}

std::optional<double> residentMib(qint64 pid, const char *field = "VmRSS:")
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return std::nullopt;
}

// A server program, once it said where it listens.
struct ServerProcess
{
    QProcess process;
    quint16 port = 0;
    QString hubUrl;

    bool start(const QString &program, const QStringList &arguments)
    {
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        static const QRegularExpression listening(QStringLiteral("listening on (http://[^:]+:(\\d+)\\S*)"));
        QByteArray said;
        spinUntil(
            [&] {
                said += process.readAllStandardOutput();
                const auto match = listening.match(QString::fromUtf8(said));
                if (match.hasMatch()) {
                    hubUrl = match.captured(1);
                    port = quint16(match.captured(2).toUInt());
                }
                return port != 0 || process.state() == QProcess::NotRunning;
            },
            20s);
        if (port == 0)
            std::cerr << "bench_identity_load: " << program.toStdString()
                      << " did not say where it listens\n";
        return port != 0;
    }
    ~ServerProcess() { bench::stopProcess(process); }
};

// A player on the hub who asks for the leaderboard every 20 ms while on.
class LeaderboardReader
{
public:
    explicit LeaderboardReader(const QString &hubUrl)
        : m_hub(QUrl(hubUrl + QStringLiteral("?anon=anon&code=&version=9")))
    {
        m_hub.on("NOTIFY", [this](const hub::HubMessage &message) {
            if (auto read = net::readServerMessage(message.arguments.at(0)))
                m_loggedIn = m_loggedIn || read->OperationCode == net::OperationCode::NOTIFY_RETURN_TOKEN;
        });
        m_hub.on("RESPONSE", [this](const hub::HubMessage &) {
            if (!m_waiting)
                return;
            m_waiting = false;
            if (m_recording)
                samples.push_back(double(m_sent.nsecsElapsed()) / 1e6);
            QTimer::singleShot(20, [this] { ask(); });
        });
        m_hub.start();
    }
    bool loggedIn()
    {
        return spinUntil([this] { return m_loggedIn; }, 10s);
    }
    void record(bool on)
    {
        m_recording = on;
        if (on && !m_waiting)
            ask();
    }
    std::vector<double> samples;

private:
    void ask()
    {
        if (!m_recording || m_waiting)
            return;
        net::ClientRequest envelope = net::makeRequest(net::OperationCode::GET_LEADERBOARD);
        envelope.Data = net::writeRecord(net::GetListMessageData(0, 0, 20));
        m_waiting = true;
        m_sent.start();
        m_hub.invoke("ClientRequest", {net::writeRecord(envelope)}, {});
    }

    hub::HubConnection m_hub;
    QElapsedTimer m_sent;
    bool m_loggedIn = false;
    bool m_waiting = false;
    bool m_recording = false;
};

// Requests sent one after another from one address while `running`, the next as soon as the last
// is answered (after `pause`); the answers' codes and times are kept. Destroyed only when nothing is
// in flight; a pause still running ends with it.
struct RequestLoop
{
    RequestLoop(QHostAddress from, quint16 port, std::function<QByteArray(int n)> path,
                std::chrono::milliseconds pause, std::shared_ptr<bool> running)
        : from(from), port(port), path(std::move(path)), pause(pause), running(std::move(running))
    {}

    QHostAddress from;
    quint16 port = 0;
    std::function<QByteArray(int n)> path;
    std::chrono::milliseconds pause{0};
    std::shared_ptr<bool> running;
    std::map<int, int> codes;
    std::vector<double> times;
    int n = 0;
    bool inFlight = false;
    QObject pauses;

    void next()
    {
        if (!*running)
            return;
        inFlight = true;
        identityGet(from, port, path(n++), [this](int code, double ms) {
            inFlight = false;
            ++codes[code];
            times.push_back(ms);
            if (pause.count() > 0)
                QTimer::singleShot(pause, &pauses, [this] { next(); });
            else
                next();
        });
    }
};
using Loops = std::vector<std::unique_ptr<RequestLoop>>;

bool anyInFlight(const Loops &loops)
{
    return std::any_of(loops.begin(), loops.end(), [](const auto &l) { return l->inFlight; });
}

// Stops the loops and waits for their last answers.
void stopLoops(std::shared_ptr<bool> running, const Loops &loops)
{
    *running = false;
    spinUntil([&] { return !anyInFlight(loops); }, 30s, 5ms);
}

std::map<int, int> codesOf(const Loops &loops)
{
    std::map<int, int> codes;
    for (const auto &loop : loops)
        for (const auto &[code, count] : loop->codes)
            codes[code] += count;
    return codes;
}

void printCodes(const char *who, const std::map<int, int> &codes)
{
    std::printf("    %s answers:", who);
    for (const auto &[code, count] : codes)
        std::printf(" %s %d",
                    code == kSuccess      ? "success"
                    : code == kWrongLogin ? "wrong"
                    : code == kSlowDown   ? "slow-down"
                    : code == kTryAgain   ? "try-again"
                                          : qPrintable(QStringLiteral("code %1").arg(code)),
                    count);
    std::printf("\n");
}

struct Phase
{
    std::vector<double> leaderboard;
    Loops owner;
    std::map<int, int> registrations;
};

// The registration loops, in a process of their own (so the reader's process stays idle): for
// `seconds` plus a second of start, then their answers' codes as one JSON line.
int registerInLoops(quint16 port, int loops, int seconds)
{
    auto running = std::make_shared<bool>(true);
    Loops registrations;
    for (int i = 0; i < loops; ++i)
        registrations.push_back(std::make_unique<RequestLoop>(
            loopback(10 + i), port,
            [i, pid = QCoreApplication::applicationPid()](int n) {
                return identityPath(true, QStringLiteral("p%1r%2n%3").arg(pid).arg(i).arg(n),
                                    QStringLiteral("pw"));
            },
            0ms, running));
    for (auto &loop : registrations)
        loop->next();
    spinUntil([] { return false; }, std::chrono::seconds(seconds + 1), 5ms);
    stopLoops(running, registrations);
    QJsonObject codes;
    for (const auto &[code, count] : codesOf(registrations))
        codes.insert(QString::number(code), count);
    std::printf("%s\n", QJsonDocument(codes).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// Part 1: the leaderboard and an owner's logins for `seconds`, with `loops` registration loops.
void measureDuring(Phase &phase, ServerProcess &server, LeaderboardReader &reader, int seconds, int loops)
{
    auto running = std::make_shared<bool>(true);
    phase.owner.push_back(std::make_unique<RequestLoop>(
        loopback(250), server.port,
        [](int) { return identityPath(false, QStringLiteral("owner1"), QStringLiteral("right")); }, 250ms,
        running));
    QProcess flood;
    if (loops > 0) {
        flood.setStandardErrorFile(QProcess::nullDevice());
        flood.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--register-into"), QString::number(server.port),
                     QStringLiteral("--loops"), QString::number(loops), QStringLiteral("--seconds"),
                     QString::number(seconds)});
    }
    spinUntil([] { return false; }, 1s, 5ms); // the loops under way
    reader.samples.clear();
    reader.record(true);
    phase.owner.front()->next();
    spinUntil([] { return false; }, std::chrono::seconds(seconds), 5ms);
    reader.record(false);
    phase.leaderboard = reader.samples;
    stopLoops(running, phase.owner);
    if (loops > 0) {
        spinUntil([&] { return flood.state() == QProcess::NotRunning; }, 60s, 10ms);
        const QJsonObject codes = QJsonDocument::fromJson(flood.readAllStandardOutput().trimmed()).object();
        for (auto it = codes.begin(); it != codes.end(); ++it)
            phase.registrations[it.key().toInt()] = it.value().toInt();
    }
}

// The server of part 4: this program with the identity module alone and the cheapest Argon2.
int serveCheapHashes(const QString &dataDir)
{
    server::GameServerOptions options;
    options.dataDir = dataDir;
    options.port = 0;
    options.featureModules = false;
    server::GameServer game(options);
    if (!game.start()) {
        std::cerr << "bench_identity_load: no server: " << game.errorString().toStdString() << "\n";
        return 1;
    }
    server::IdentityModuleOptions identity;
    identity.opsLimit = crypto_pwhash_OPSLIMIT_MIN;
    identity.memLimit = crypto_pwhash_MEMLIMIT_MIN;
    game.addModule(std::make_unique<server::IdentityModule>(identity));
    std::printf("listening on %s\n", qPrintable(game.hubUrl()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("pavonex.*.debug=false\npavonex.*.info=false\n"
                                                    "pavonex.*.warning=false"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QString here = QCoreApplication::applicationDirPath();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of each phase."),
                                           QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption loopsOption(QStringLiteral("loops"), QStringLiteral("Registration loops."),
                                         QStringLiteral("N"), QStringLiteral("32"));
    const QCommandLineOption failuresOption(QStringLiteral("failures"),
                                            QStringLiteral("Failed logins under distinct names."),
                                            QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption serverOption(
        QStringLiteral("server"), QStringLiteral("The pavonex-server program."), QStringLiteral("PATH"),
        QDir(here).filePath(QStringLiteral("../server/pavonex-server")));
    const QCommandLineOption serveOption(QStringLiteral("serve-cheap-hashes"),
                                         QStringLiteral("(inside) Be the server of the memory part."),
                                         QStringLiteral("DATA"));
    const QCommandLineOption registerOption(QStringLiteral("register-into"),
                                            QStringLiteral("(inside) Be the registration loops of part 1."),
                                            QStringLiteral("PORT"));
    parser.addOptions(
        {secondsOption, loopsOption, failuresOption, serverOption, serveOption, registerOption});
    parser.process(app);
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int loops = std::clamp(parser.value(loopsOption).toInt(), 1, 200);
    if (parser.isSet(serveOption))
        return serveCheapHashes(parser.value(serveOption));
    if (parser.isSet(registerOption))
        return registerInLoops(quint16(parser.value(registerOption).toUInt()), loops, seconds);
    const int failures = std::max(1000, parser.value(failuresOption).toInt());

    QTemporaryDir dataDir;
    ServerProcess server;
    if (!server.start(
            QDir::cleanPath(parser.value(serverOption)),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataDir.path()}))
        return 1;
    std::printf("identity_load: pavonex-server, %d s phases, %d registration loops, machine of %d cores\n",
                seconds, loops, QThread::idealThreadCount());
    if (identityCall(loopback(1), server.port,
                     identityPath(true, QStringLiteral("owner1"), QStringLiteral("right"))) != kSuccess) {
        std::cerr << "bench_identity_load: the owner's registration failed\n";
        return 1;
    }
    LeaderboardReader reader(server.hubUrl);
    if (!reader.loggedIn()) {
        std::cerr << "bench_identity_load: the leaderboard reader did not log in\n";
        return 1;
    }

    // ---- 1. Registrations against everyone else.
    Phase quiet, loaded;
    measureDuring(quiet, server, reader, seconds, 0);
    measureDuring(loaded, server, reader, seconds, loops);
    const std::map<int, int> &registrationCodes = loaded.registrations;
    const double quietP99 = percentile(quiet.leaderboard, 0.99);
    const double loadedP99 = percentile(loaded.leaderboard, 0.99);
    std::printf("1. GET_LEADERBOARD of another user, ms (anchor: the same without registrations)\n");
    std::printf("    quiet:  p50 %.2f, p99 %.2f, max %.2f (%zu requests)\n",
                percentile(quiet.leaderboard, 0.5), quietP99, percentile(quiet.leaderboard, 1.0),
                quiet.leaderboard.size());
    std::printf("    %d loops: p50 %.2f, p99 %.2f, max %.2f (%zu requests)\n", loops,
                percentile(loaded.leaderboard, 0.5), loadedP99, percentile(loaded.leaderboard, 1.0),
                loaded.leaderboard.size());
    std::printf("    p99 ratio %.2f (goal within 1.5: %s)\n", loadedP99 / quietP99,
                loadedP99 <= 1.5 * quietP99 ? "met" : "NOT met");
    printCodes("registration", registrationCodes);
    std::printf("    owner's login, ms: quiet p50 %.1f p99 %.1f; under registrations p50 %.1f p99 %.1f\n",
                percentile(quiet.owner[0]->times, 0.5), percentile(quiet.owner[0]->times, 0.99),
                percentile(loaded.owner[0]->times, 0.5), percentile(loaded.owner[0]->times, 0.99));
    printCodes("owner's quiet", quiet.owner[0]->codes);
    printCodes("owner's loaded", loaded.owner[0]->codes);

    // ---- 2. A guesser against the owner.
    {
        auto running = std::make_shared<bool>(true);
        Loops owner, guessers;
        owner.push_back(std::make_unique<RequestLoop>(
            loopback(1), server.port,
            [](int) { return identityPath(false, QStringLiteral("owner1"), QStringLiteral("right")); }, 500ms,
            running));
        for (int i = 0; i < 2; ++i) // as many at once as one address may have checked
            guessers.push_back(std::make_unique<RequestLoop>(
                loopback(3), server.port,
                [i](int n) {
                    return identityPath(false, QStringLiteral("owner1"),
                                        QStringLiteral("guess%1x%2").arg(i).arg(n));
                },
                0ms, running));
        owner.front()->next();
        for (auto &g : guessers)
            g->next();
        spinUntil([] { return false; }, std::chrono::seconds(seconds), 5ms);
        stopLoops(running, owner);
        stopLoops(running, guessers);
        std::map<int, int> ownerCodes = codesOf(owner);
        int sent = 0;
        for (const auto &[code, count] : ownerCodes)
            sent += count;
        std::printf("2. owner's logins while a guesser hammers the name from another address, %d s\n",
                    seconds);
        std::printf("    owner: %d of %d accepted (goal: all: %s), p50 %.1f ms (anchor: quiet p50 %.1f ms)\n",
                    ownerCodes[kSuccess], sent, ownerCodes[kSuccess] == sent ? "met" : "NOT met",
                    percentile(owner[0]->times, 0.5), percentile(quiet.owner[0]->times, 0.5));
        printCodes("guesser", codesOf(guessers));
    }

    // ---- 3. A wrong password for a real name against one for an unknown name.
    {
        constexpr int kNames = 20;
        for (int i = 0; i < kNames; ++i)
            identityCall(loopback(1), server.port,
                         identityPath(true, QStringLiteral("real%1").arg(i), QStringLiteral("pw")));
        std::vector<double> real, unknown;
        for (int i = 0; i < kNames; ++i) {
            for (int round = 0; round < 2; ++round) {
                double ms = 0;
                if (identityCall(loopback(60 + i), server.port,
                                 identityPath(false, QStringLiteral("real%1").arg(i), QStringLiteral("bad")),
                                 &ms) == kWrongLogin)
                    real.push_back(ms);
                if (identityCall(loopback(60 + i), server.port,
                                 identityPath(false, QStringLiteral("ghost%1x%2").arg(i).arg(round),
                                              QStringLiteral("bad")),
                                 &ms) == kWrongLogin)
                    unknown.push_back(ms);
            }
        }
        std::printf("3. wrong password, ms: name that exists p50 %.1f (%zu); unknown name p50 %.1f (%zu); "
                    "ratio %.2f (goal about 1)\n",
                    percentile(real, 0.5), real.size(), percentile(unknown, 0.5), unknown.size(),
                    percentile(unknown, 0.5) / percentile(real, 0.5));
    }

    // ---- 4. Memory after failed logins under distinct names.
    {
        QTemporaryDir cheapData;
        ServerProcess cheap;
        if (!cheap.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--serve-cheap-hashes"), cheapData.path()}))
            return 1;
        const qint64 pid = cheap.process.processId();
        auto running = std::make_shared<bool>(true);
        int counter = 0;
        Loops guessers;
        for (int address = 0; address < 8; ++address)
            for (int i = 0; i < 2; ++i)
                guessers.push_back(std::make_unique<RequestLoop>(
                    loopback(100 + address), cheap.port,
                    [&counter](int) {
                        return identityPath(false, QStringLiteral("nobody%1").arg(counter++),
                                            QStringLiteral("x"));
                    },
                    0ms, running));
        const auto failed = [&] {
            int sum = 0;
            for (auto &g : guessers)
                sum += g->codes[kWrongLogin];
            return sum;
        };
        QElapsedTimer wall;
        wall.start();
        for (auto &g : guessers)
            g->next();
        std::vector<std::pair<int, double>> marks;
        const int warmup = 1000;
        spinUntil([&] { return failed() >= warmup; }, 60s, 5ms);
        const double before = residentMib(pid).value_or(0);
        for (int target : {failures / 10, failures / 2, failures}) {
            if (!spinUntil([&] { return failed() >= target; }, 3600s, 20ms))
                break;
            marks.emplace_back(failed(), residentMib(pid).value_or(0));
        }
        stopLoops(running, guessers);
        const std::map<int, int> codes = codesOf(guessers);
        std::printf(
            "4. server memory (RSS) after failed logins under distinct names, cheapest Argon2, %.0f s, "
            "%.0f failures/s\n",
            double(wall.elapsed()) / 1000.0, double(failed()) / (double(wall.elapsed()) / 1000.0));
        std::printf("    anchor after %d: %.1f MiB\n", warmup, before);
        for (const auto &[count, mib] : marks)
            std::printf("    after %d: %.1f MiB (%.2fx the anchor)\n", count, mib, mib / before);
        std::printf("    peak %.1f MiB\n", residentMib(pid, "VmHWM:").value_or(0));
        printCodes("failed-login", codes);
    }
    return 0;
}
