// Server robustness: what floods, slow readers, kills and stops cost the game server.
//
//   build/bench/bench_server_robustness wal      [--seconds 60]   write-ahead log under 10 000 commits/s,
//                                                                 and a flood of daily counters with a
//                                                                 new text each at 10 000/s for 10 s
//   build/bench/bench_server_robustness deaf     [--seconds 60]   server memory while one connection
//                                                                 sends and never reads; a polite
//                                                                 client's p99 with and without it
//   build/bench/bench_server_robustness flood    [--seconds 60]   300 connections from 127.0.0.2 that
//                                                                 ask for 100-row leaderboards and never
//                                                                 read: a polite client's p99 (from
//                                                                 127.0.0.1) against the same run without
//                                                                 them, server memory before, during and
//                                                                 after they are gone
//   build/bench/bench_server_robustness restart  [--bots 200]     kill -9 under the bots' matches and a
//                                                                 restart: until every match is running
//                                                                 again; then a graceful stop's length
//
// Each figure is printed beside its goal. pavonex-server and pavonex-bot are taken from ../server/
// next to this program.

#include "bench/support/SpinUntil.h"
#include "server/game/Database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pavonex::server::Database;

// Set once at the start of main, before any figure or child mode runs. program() resolves the
// sibling programs against it, so it must not be used earlier.
QString g_here;

// The path is relative to this program's own directory, not to the working directory: from
// /b/bench, "pavonex-bot" becomes /b/bench/../server/pavonex-bot, which cleanPath folds to
// /b/server/pavonex-bot.
QString program(const char *name)
{
    return QDir::cleanPath(QDir(g_here).filePath(QStringLiteral("../server/") + QLatin1String(name)));
}

// Gives the waits in this program the same 5 ms argument. The result is false when the limit
// passed first, which callers treat as a failed step.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    return pavonex::bench::spinUntil(done, limit, 5ms);
}

// Pauses inside a running event loop, so sockets, timers and child processes are still served. A
// plain sleep would hold back queued writes and delay the arrival times that Polite measures.
void spinFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The field name must include its colon, because it is cut off by its length before the number is
// read. The kernel gives kB, so "VmRSS:  20480 kB" yields 20.0. A process that is gone has no file
// to open and gives nullopt, which callers turn into 0.
std::optional<double> rssMib(qint64 pid, const char *field = "VmRSS:")
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return std::nullopt;
}

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// SQLite keeps its log beside the database under the same name plus "-wal", so this name must
// match the database opened in walFigure. QFileInfo reports 0 for a file that doesn't exist, so a
// log removed at a clean close reads as 0.
qint64 walBytes(const QString &dataDir)
{
    return QFileInfo(QDir(dataDir).filePath(QStringLiteral("pavonex.sqlite-wal"))).size();
}

// Port 0 lets the system pick. The probe stops listening when it goes out of scope, so the server
// can then bind the number. A known number is needed because restartFigure starts the server again
// at the address its bots already hold.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// pavonex-server as a child process.
class Server
{
public:
    // Starts a new process and waits until it prints its address, exits, or 20 s pass; true means
    // base() can be used. It may be called again after kill() or terminate(), as restartFigure
    // does with the same directory and port.
    bool start(const QString &dataDir, quint16 port, const QStringList &extra = {})
    {
        // Both must be emptied before a restart. With the old address left in m_base the wait
        // below would end at once, before the new process listens.
        m_said.clear();
        m_base.clear();
        m_process = std::make_unique<QProcess>();
        m_process->setStandardErrorFile(QProcess::nullDevice());
        // Started just before the launch, so msSinceStart() includes loading the program and
        // opening its data.
        m_started.start();
        m_process->start(program("pavonex-server"),
                         QStringList{QStringLiteral("--port"), QString::number(port),
                                     QStringLiteral("--data"), dataDir, QStringLiteral("--bot-wait"),
                                     QStringLiteral("0"), QStringLiteral("--control")} +
                             extra);
        static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)/main"));
        return spinUntil(
                   [&] {
                       // Output is collected across polls, because the line may arrive in pieces
                       // and a single read might hold half of it.
                       m_said += m_process->readAllStandardOutput();
                       const auto match = listening.match(QString::fromUtf8(m_said));
                       if (match.hasMatch())
                           m_base = match.captured(1);
                       // An early exit ends the wait too, so a server that fails at once doesn't
                       // cost the full 20 s. The check of m_base after the wait tells the two
                       // outcomes apart.
                       return !m_base.isEmpty() || m_process->state() == QProcess::NotRunning;
                   },
                   20s) &&
               !m_base.isEmpty();
    }
    // Counts from the latest start() and keeps running, so restartFigure reads it once when the
    // server listens and again when the players are back.
    double msSinceStart() const { return double(m_started.nsecsElapsed()) / 1e6; }
    QString base() const { return m_base; }
    // 0 before the first start and once the process has ended. There is no /proc/0, so memory read
    // for it falls back to the caller's default.
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    // SIGKILL gives the server no chance to save or close anything. The wait matters because the
    // next start uses the same port and data directory, which the old process must have let go.
    void kill()
    {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    // SIGTERM; the time until it exited (ms) and its exit code.
    std::pair<double, int> terminate()
    {
        QElapsedTimer timer;
        timer.start();
        m_process->terminate();
        // Waits with the event loop running, so this program's own connections can see the server
        // close them while it shuts down. An exit caused by a signal is reported as -1 instead of
        // an exit code.
        spinUntil([&] { return m_process->state() == QProcess::NotRunning; }, 10s);
        return {double(timer.nsecsElapsed()) / 1e6,
                m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1};
    }

    // Makes an asynchronous request look like a plain call by spinning until the reply is
    // finished. A body that isn't JSON gives a null document, whose array() and object() are
    // empty, so callers see no users or matches and may simply ask again.
    QJsonDocument get(const QString &path, const QByteArray &method = "GET")
    {
        QNetworkRequest request{QUrl(m_base + path)};
        QNetworkReply *reply = m_network.sendCustomRequest(request, method);
        spinUntil([&] { return reply->isFinished(); }, 10s);
        if (reply->error() != QNetworkReply::NoError)
            std::fprintf(stderr, "GET %s: %s\n", qPrintable(path), qPrintable(reply->errorString()));
        const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
        // The caller owns a reply from QNetworkAccessManager. Deleting it through the event loop
        // is the way Qt asks for, as the reply may still have events pending.
        reply->deleteLater();
        return answer;
    }

private:
    std::unique_ptr<QProcess> m_process;
    // Everything the current process has printed while start() waited, emptied at each start.
    QByteArray m_said;
    // Empty until the server has said where it listens; start() takes its result from that.
    QString m_base;
    QElapsedTimer m_started;
    QNetworkAccessManager m_network;
};

// Builds one invocation record. Data is JSON inside a JSON string, so its quotes carry
// backslashes: text BANNER_NEWS becomes "{\"Text\":\"BANNER_NEWS\"}". The text is inserted as it
// is, so it must need no escaping. The closing 0x1e separates records, which lets callers join
// many of them into one message.
QByteArray clientRequest(const QByteArray &code, const QByteArray &text, int id)
{
    const QByteArray data = "{\\\"Text\\\":\\\"" + text + "\\\"}";
    return R"({"type":1,"invocationId":")" + QByteArray::number(id) +
           R"(","target":"ClientRequest","arguments":[{"OperationCode":")" + code + R"(","Data":")" + data +
           R"(","Code":"","Version":9}]})" + '\x1e';
}

// A logged-in guest on a plain WebSocket; counts the RESPONSE records it gets.
class Polite : public QObject
{
public:
    // Connects, sends the protocol handshake and waits for the login notice, with 5 s for each
    // wait. It must have returned true before ask() or sendRaw(), which don't check the
    // connection.
    bool open(const QString &base)
    {
        QString url = base + QStringLiteral("/main?anon=anon&code=&version=9");
        // QWebSocket needs a ws address, while the server prints an http one.
        url.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
        // Connected before the socket opens, so no message can arrive unseen. One message may hold
        // several records, hence a count and not a yes or no.
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const int responses = int(text.count(QStringLiteral("\"target\":\"RESPONSE\"")));
            // A valid m_sentAt also means that a request is outstanding. The first message with a
            // RESPONSE ends the measurement, and invalidating the timer lets ask() send again.
            if (responses > 0 && m_sentAt.isValid()) {
                m_latencyUs.push_back(m_sentAt.nsecsElapsed() / 1000);
                m_sentAt.invalidate();
            }
            // Once true it stays true, since later messages don't carry the token notice.
            m_loggedIn = m_loggedIn || text.contains(QStringLiteral("NOTIFY_RETURN_TOKEN"));
            m_responses += responses;
        });
        m_socket.open(QUrl(url));
        if (!spinUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5s))
            return false;
        // The handshake has to be the first message on the connection and ends with the same 0x1e
        // separator as the requests.
        m_socket.sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
        return spinUntil([&] { return m_loggedIn; }, 5s);
    }
    // Calls made while an answer is outstanding send nothing. With a call every 10 ms and an
    // answer that takes 35 ms, the calls in between are skipped and one sample of 35 ms is
    // recorded, so a slow server lowers the number of samples too.
    void ask()
    {
        if (m_sentAt.isValid())
            return; // one at a time
        // Started before the send, so the time spent handing the message to the socket is part of
        // the latency.
        m_sentAt.start();
        m_socket.sendTextMessage(QString::fromLatin1(clientRequest("DAILY_COUNTER", "BANNER_NEWS", ++m_id)));
    }
    // Goes past the one-at-a-time rule and leaves m_sentAt alone. Answers to these records
    // therefore raise responses() but add no latency sample, which is what the counter flood in
    // walFigure relies on.
    void sendRaw(const QByteArray &records) { m_socket.sendTextMessage(QString::fromLatin1(records)); }
    std::vector<std::int64_t> latencyUs() const { return m_latencyUs; }
    int responses() const { return m_responses; }

private:
    QWebSocket m_socket;
    // Valid exactly while a request from ask() waits for its answer.
    QElapsedTimer m_sentAt;
    std::vector<std::int64_t> m_latencyUs;
    bool m_loggedIn = false;
    int m_responses = 0;
    int m_id = 0;
};

// Takes a copy because it sorts. The index is the nearest rank: for 200 samples 0.99 * 199 + 0.5 =
// 197.51, so index 197, the 198th smallest. No samples give 0. The input is in microseconds, the
// result in milliseconds.
double p99ms(std::vector<std::int64_t> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, std::size_t(0.99 * double(values.size() - 1) + 0.5))]) /
           1000.0;
}

// ---------------------------------------------------------------------------------------------

int walFigure(int seconds)
{
    QTemporaryDir dir;
    {
        // The database itself under 10 000 commits/s, each a small row with an index, as counters are.
        Database db(QDir(dir.path()).filePath(QStringLiteral("pavonex.sqlite")));
        // The index covers all three inserted columns, so each insert changes the table and the
        // index and writes pages of both to the log.
        db.execute("CREATE TABLE writes (id INTEGER PRIMARY KEY, user_id INTEGER, name TEXT, day TEXT);"
                   "CREATE INDEX writes_by_user ON writes (user_id, name, day)");
        QElapsedTimer clock;
        clock.start();
        qint64 largest = 0;
        std::int64_t done = 0;
        while (clock.elapsed() < seconds * 1000) {
            // The number due follows the clock, not the loop count: at 250 ms it is 2500. If a
            // batch takes long, the next one makes up the difference, so the average rate holds as
            // long as the database can keep up.
            const std::int64_t due = clock.elapsed() * 10; // 10 per millisecond
            for (; done < due; ++done)
                db.query("INSERT INTO writes (user_id, name, day) VALUES (?1, ?2, '2026-12-24')")
                    .bindAll(done % 5000, QStringLiteral("TEXT_%1").arg(done))
                    .run();
            // Sampled after each batch instead of once at the end, so a log that shrinks later
            // still shows its largest observed size.
            largest = std::max(largest, walBytes(dir.path()));
        }
        // Printed while the database is still open, because SQLite normally removes the log when
        // the last connection closes and the size would then read as 0.
        std::printf("wal: %lld commits in %d s (%.0f/s); largest log %.1f MB, at the end %.1f MB"
                    " (goal: at most 64 MB) - %s\n",
                    static_cast<long long>(done), seconds, double(done) / seconds, mib(largest),
                    mib(walBytes(dir.path())), mib(largest) <= 64 ? "met" : "NOT met");
    }

    // The steps that found the fault: a guest sends daily counters with a new text each.
    QTemporaryDir data;
    // The second half measures a whole server in a directory of its own, so the rows written above
    // don't count towards its log.
    Server server;
    if (!server.start(data.path(), freePort()))
        return 1;
    Polite flooder;
    if (!flooder.open(server.base()))
        return 1;
    // Taken after the login, so the writes for the new guest stay out of the growth.
    const qint64 walBefore = walBytes(data.path());
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    // This part lasts 10 s whatever --seconds says. Ten records are due per millisecond, so it
    // asks for up to 100 000 counters, each with its own number in the text.
    while (clock.elapsed() < 10000) {
        QByteArray batch;
        const int due = int(clock.elapsed() * 10);
        for (; sent < due; ++sent)
            batch += clientRequest("DAILY_COUNTER", "FLOOD_" + QByteArray::number(sent), sent);
        if (!batch.isEmpty())
            flooder.sendRaw(batch);
        // Lets the event loop send the batch and take in answers. Without this pause the messages
        // would only pile up in the socket.
        spinFor(5ms);
    }
    // Gives the last answers time to arrive before they are counted and the log is measured.
    spinFor(500ms);
    const qint64 walAfter = walBytes(data.path());
    std::printf(
        "wal: %d daily counters with a new text each in 10 s: %d answers; log %.2f MB before, %.2f MB "
        "after (it grew 99.5 MB at 1 000/s before the fix)\n",
        sent, flooder.responses(), mib(walBefore), mib(walAfter));
    const auto [stopMs, code] = server.terminate();
    // The size is read after the process has exited, so it shows what the shutdown left on disk.
    std::printf("wal: stopped in %.0f ms (exit %d), log left %.2f MB\n", stopMs, code,
                mib(walBytes(data.path())));
    return 0;
}

// ---------------------------------------------------------------------------------------------

// Child mode: a client that never reads. Rate 0: daily counters as fast as it can; else that many
// requests for the highlighted matches (answers of some kilobytes) a second, under the request limit.
int deafClient(const QString &base, int seconds, int rate)
{
    // Runs in a process of its own, started by deafFigure through this program's own path, so its
    // sending can't delay the event loop that times the polite client. It speaks the WebSocket
    // protocol by hand over TCP, because QWebSocket would read incoming data by itself.
    const QUrl url(base);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    if (!socket.waitForConnected(5000))
        return 1;
    socket.write("GET /main?anon=anon&code=&version=9 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                 "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 13\r\n\r\n");
    QByteArray head;
    // Reads up to the blank line that ends the upgrade answer, and stops early if nothing arrives
    // for 5 s. The content of the answer isn't examined.
    while (!head.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
        head += socket.readAll();
    // From here on Qt holds at most 16 unread bytes and nothing takes them out. Further answers
    // fill the system's socket buffers and then wait on the server's side, which is the load this
    // client is for.
    socket.setReadBufferSize(16);
    // Builds one final text frame. Clients must set the mask bit, hence 0x80 in the length byte.
    // Sizes below 126 fit in that byte; larger ones use 126 and two bytes, high byte first: 300
    // bytes give 81 FE 01 2C. There is no 8-byte form, so a payload must stay at or below 65535
    // bytes.
    const auto frame = [](const QByteArray &payload) {
        QByteArray out;
        out.append(char(0x81));
        const quint64 size = quint64(payload.size());
        if (size < 126) {
            out.append(char(0x80 | size));
        } else {
            out.append(char(0x80 | 126)).append(char(size >> 8)).append(char(size & 0xff));
        }
        out.append("\0\0\0\0", 4); // a zero mask leaves the payload as it is
        return out + payload;
    };
    socket.write(frame("{\"protocol\":\"json\",\"version\":1}\x1e"));
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    while (clock.elapsed() < seconds * 1000 && !closed) {
        if (rate > 0) {
            QByteArray batch;
            // At 90 requests a second, 9 are due after 100 ms and 90 after 1 s. The due number is
            // fixed once per batch, and sent doubles as the invocation id.
            for (const qint64 due = clock.elapsed() * rate / 1000; sent < due;)
                batch += clientRequest("GET_IMPORTANT_GAMES", "", ++sent);
            if (!batch.isEmpty())
                socket.write(frame(batch));
        } else if (socket.bytesToWrite() < 256 * 1024) {
            // The 256 KB limit on unsent bytes keeps this client's own memory bounded when the
            // server stops reading. Requests are counted when queued, so the total may include
            // some that never left.
            QByteArray batch;
            for (int i = 0; i < 50; ++i)
                batch += clientRequest("DAILY_COUNTER", "BANNER_NEWS", ++sent);
            socket.write(frame(batch));
        }
        // The socket does its writing here and reports a disconnect here, which sets closed and
        // ends the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    // deafFigure splits this line at its spaces and reads the fields by position: requests sent, 1
    // if the server closed the connection, elapsed milliseconds. The order must stay the same on
    // both sides.
    std::printf("%d %d %lld\n", sent, closed ? 1 : 0, static_cast<long long>(clock.elapsed()));
    return 0;
}

// Child mode: `count` connections from 127.0.0.2 that log in as guests, then ask for 100-row
// leaderboards ten times a second each and never read, for `seconds`; prints how many were refused
// at once and how many the server dropped later.
int floodClients(const QString &base, int seconds, int count)
{
    const QUrl url(base);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    int closed = 0;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        socket->connectToHost(QHostAddress::LocalHost, quint16(url.port()));
        // disconnected is emitted for a connection that had been established and then ended; a
        // connect that fails outright doesn't add to this number.
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [&closed] { ++closed; });
        sockets.push_back(std::move(socket));
    }
    const auto frame = [](const QByteArray &payload) {
        QByteArray out;
        out.append(char(0x81));
        const quint64 size = quint64(payload.size());
        if (size < 126)
            out.append(char(0x80 | size));
        else
            out.append(char(0x80 | 126)).append(char(size >> 8)).append(char(size & 0xff));
        out.append("\0\0\0\0", 4); // a zero mask leaves the payload as it is
        return out + payload;
    };
    // One flag per socket, because a socket stays in the connected state over many passes and must
    // be upgraded once.
    std::vector<bool> upgraded(sockets.size(), false);
    QElapsedTimer clock;
    clock.start();
    qint64 sentAt = 0;
    int id = 0;
    // The raw literals keep the backslashes that Data needs for its inner quotes. The separator
    // stands in an ordinary literal, since \x1e would be four plain characters in a raw one. The
    // record never changes, so the same bytes serve each connection and round.
    const QByteArray leaderboard =
        R"({"type":1,"target":"ClientRequest","arguments":[{"OperationCode":)"
        R"("GET_LEADERBOARD","Data":"{\"Type\":0,\"Page\":0,\"ItemPerPage\":100}",)"
        R"("Code":"","Version":9}]})"
        "\x1e";
    while (clock.elapsed() < seconds * 1000) {
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            QTcpSocket &socket = *sockets[i];
            if (!upgraded[i] && socket.state() == QAbstractSocket::ConnectedState) {
                upgraded[i] = true;
                // The upgrade and the handshake go out together without waiting for the server's
                // answer, so one slow connection doesn't hold up the others.
                socket.write(
                    "GET /main?anon=anon&code=&version=9 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
                socket.write(frame("{\"protocol\":\"json\",\"version\":1}\x1e"));
                socket.setReadBufferSize(16); // reads nothing more
            }
        }
        // One round per 100 ms gives ten requests a second per connection. The next round counts
        // from the actual time of this one, so a late round isn't made up by a burst.
        if (clock.elapsed() - sentAt >= 100) {
            sentAt = clock.elapsed();
            // Connections that were closed, or that have 64 KB or more still unsent, sit this
            // round out. That bounds this process's memory once the server stops reading from
            // them.
            for (std::size_t i = 0; i < sockets.size(); ++i)
                if (upgraded[i] && sockets[i]->state() == QAbstractSocket::ConnectedState &&
                    sockets[i]->bytesToWrite() < 64 * 1024)
                    sockets[i]->write(frame(leaderboard));
            ++id;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Printed while the remaining sockets are still open, so their closing at the end of this
    // process isn't counted. floodFigure puts the number straight into its report.
    std::printf("%d\n", closed);
    return 0;
}

// The polite client asks for the given seconds, one request every 10 ms; gives the most memory
// the server held meanwhile, starting from what it held before.
double askFor(Polite &polite, Server &server, int seconds, double rssBefore)
{
    // Starting from the earlier figure means the result is never below it, so the growth that
    // callers compute can't be negative. A failed reading counts as 0 and changes nothing.
    double rssMax = rssBefore;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        polite.ask();
        spinFor(10ms);
        // Current memory is sampled instead of taking the kernel's peak value, because that peak
        // would include whatever happened before the run.
        rssMax = std::max(rssMax, rssMib(server.pid()).value_or(0));
    }
    return rssMax;
}

// Measures twice, each time with a new server and data directory: run 0 without the flood, run 1
// with it. The order matters, since the second report compares against p99[0]. A missed goal is
// only printed; the return value 1 means that a server or a client could not be set up.
int floodFigure(int seconds)
{
    double p99[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        const bool flood = run == 1;
        QTemporaryDir data;
        Server server;
        if (!server.start(data.path(), freePort()))
            return 1;
        // 110 more players, so that a leaderboard page has 100 rows.
        for (int i = 0; i < 110; ++i) {
            // The connection closes again at the end of each pass. The guest's account is what the
            // leaderboard needs, so these players put no load on the measured time.
            Polite player;
            if (!player.open(server.base()))
                return 1;
        }
        Polite polite;
        if (!polite.open(server.base()))
            return 1;
        // Lets the work of the logins settle before memory is read as the baseline.
        spinFor(1s);
        const double rssBefore = rssMib(server.pid()).value_or(0);
        QProcess flooder;
        if (flood) {
            // Starts this same program in its child mode; the arguments are read by position in
            // main.
            flooder.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("flood-client"), server.base(), QString::number(seconds),
                           QStringLiteral("300")});
            flooder.waitForStarted();
        }
        const double rssMax = askFor(polite, server, seconds, rssBefore);
        p99[run] = p99ms(polite.latencyUs());
        if (!flood) {
            std::printf("flood: without the flood: %zu polite answers, p99 %.2f ms; server RSS %.1f MB\n",
                        polite.latencyUs().size(), p99[0], rssBefore);
        } else {
            // The child ends by itself after the given seconds, so this wait mostly covers its
            // slower start. Its exit also closes its remaining connections, which must happen
            // before the memory afterwards is read.
            flooder.waitForFinished(20000);
            const QByteArray dropped = flooder.readAllStandardOutput().trimmed();
            spinFor(3s); // the server lets go of what the flood left
            const double rssAfter = rssMib(server.pid()).value_or(0);
            std::printf("flood: 300 deaf connections from 127.0.0.2 for %d s: %s of them closed by the server"
                        " before their end; %zu polite answers\n",
                        seconds, dropped.constData(), polite.latencyUs().size());
            // With 2.0 ms without the flood, 2.9 ms with it is 1.45x and meets the goal. The ratio
            // is printed as 0 if the first run has no measurable latency, which avoids a division
            // by zero.
            std::printf(
                "flood: polite p99 %.2f ms with the flood vs %.2f ms without (%.2fx; goal: within 1.5x)"
                " - %s\n",
                p99[1], p99[0], p99[0] > 0 ? p99[1] / p99[0] : 0.0,
                p99[1] <= 1.5 * p99[0] ? "met" : "NOT met");
            // From 50 MB before, 54 MB afterwards is +8.0% and passes, since the limit is 55 MB.
            // The highest value during the flood is shown but not judged.
            std::printf(
                "flood: server RSS %.1f MB before, at most %.1f MB during, %.1f MB 3 s after the flood"
                " (%+.1f%% of before; goal: within 10%%) - %s\n",
                rssBefore, rssMax, rssAfter, 100.0 * (rssAfter - rssBefore) / rssBefore,
                rssAfter <= 1.1 * rssBefore ? "met" : "NOT met");
        }
        // Stops the server while its temporary directory still exists; the directory is removed at
        // the end of the pass.
        server.terminate();
    }
    return 0;
}

// Three runs with a new server each. A negative rate means that no deaf client is started, and
// that run has to come first because its p99 is what the later runs are compared with.
int deafFigure(int seconds)
{
    // Without a deaf client, with one that floods, with one that keeps under the request limit.
    const int rates[] = {-1, 0, 90};
    double p99[3] = {0, 0, 0};
    for (int run = 0; run < 3; ++run) {
        const int rate = rates[run];
        QTemporaryDir data;
        Server server;
        if (!server.start(data.path(), freePort()))
            return 1;
        // Twenty matches between guests, so the highlighted matches make answers of some kilobytes.
        std::vector<std::unique_ptr<Polite>> guests;
        // The guests stay connected until the end of the run, unlike the extra players in
        // floodFigure, because they are the two sides of the matches started below.
        for (int i = 0; i < 40; ++i) {
            guests.push_back(std::make_unique<Polite>());
            if (!guests.back()->open(server.base()))
                return 1;
        }
        const QJsonArray users = server.get(QStringLiteral("/control/users")).array();
        // Pairs neighbours in the list: users 0 and 1, then 2 and 3, so 40 guests make 20 matches.
        // With an odd number the last user is left out.
        for (qsizetype i = 0; i + 1 < users.size(); i += 2)
            server.get(QStringLiteral("/control-match/start?player1=%1&player2=%2")
                           .arg(users[i].toObject().value("UserId").toInteger())
                           .arg(users[i + 1].toObject().value("UserId").toInteger()),
                       "POST");
        // Logs in after the user list was read, so it is never paired into a match and only
        // measures.
        Polite polite;
        if (!polite.open(server.base()))
            return 1;
        spinFor(300ms);
        const double rssBefore = rssMib(server.pid()).value_or(0);
        QProcess deaf;
        if (rate >= 0) {
            deaf.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("deaf-client"), server.base(), QString::number(seconds),
                        QString::number(rate)});
            deaf.waitForStarted();
        }
        const double rssMax = askFor(polite, server, seconds, rssBefore);
        p99[run] = p99ms(polite.latencyUs());
        if (rate < 0) {
            std::printf("deaf: without a deaf client: %zu polite answers, p99 %.2f ms\n",
                        polite.latencyUs().size(), p99[0]);
        } else {
            deaf.waitForFinished(10000);
            // The fields are read with value(), which gives an empty text when the child printed
            // fewer than three, instead of failing on a missing index.
            const QList<QByteArray> said = deaf.readAllStandardOutput().trimmed().split(' ');
            std::printf("deaf: %s: %s requests sent, %s\n",
                        rate == 0 ? "flooding daily counters" : "90 highlighted-match requests/s",
                        said.value(0).constData(),
                        said.value(1) == "1"
                            ? ("closed by the server after " + said.value(2) + " ms").constData()
                            : "still connected at the end");
            // Judged by the highest sample during the run, not the value at its end: 40 MB before
            // and at most 46 MB is a growth of 6 MB and passes.
            std::printf(
                "deaf: server RSS %.1f MB before, at most %.1f MB during %d s (growth %.1f MB; goal: at "
                "most 8 MB) - %s\n",
                rssBefore, rssMax, seconds, rssMax - rssBefore, rssMax - rssBefore <= 8 ? "met" : "NOT met");
            std::printf(
                "deaf: polite p99 %.2f ms with it vs %.2f ms without (%.2fx; goal: within 1.5x) - %s\n",
                p99[run], p99[0], p99[0] > 0 ? p99[run] / p99[0] : 0.0,
                p99[run] <= 1.5 * p99[0] ? "met" : "NOT met");
        }
        server.terminate();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

struct Running
{
    QSet<qint64> matches;
    int playing = 0; // users online and playing
};

// Two requests, one after the other, so the matches and the player count are from slightly
// different moments. When a request fails its part stays empty, and callers that poll treat that
// as not ready yet.
Running runningNow(Server &server)
{
    Running now;
    const QJsonArray games =
        server.get(QStringLiteral("/control-match/list")).object().value("Games").toArray();
    // JSON numbers are read as doubles, which keep whole numbers exact up to 2^53.
    for (const QJsonValue &game : games)
        now.matches.insert(qint64(game.toObject().value("Id").toDouble()));
    const QJsonArray users = server.get(QStringLiteral("/control/users")).array();
    // Adds 1 for each user whose Status is 2, as the comparison converts to 0 or 1.
    for (const QJsonValue &user : users)
        now.playing += user.toObject().value("Status").toInt() == 2;
    return now;
}

// Passes through a kill, a restart, a graceful stop and another start, with the same port and data
// directory throughout. The bots know one hub address and have to find the server there again, and
// the matches can only come back from that directory.
int restartFigure(int bots, int thinkMs)
{
    QTemporaryDir data;
    const quint16 port = freePort();
    Server server;
    // All the bots come from this machine's one address.
    const QStringList manyPerAddress{QStringLiteral("--per-address"), QString::number(bots + 100)};
    if (!server.start(data.path(), port, manyPerAddress))
        return 1;
    const QString hub = server.base() + QStringLiteral("/main");
    std::vector<std::unique_ptr<QProcess>> players;
    constexpr int kPerProcess = 10;
    // Ten players share a process and the last one takes the rest: 25 bots give processes of 10,
    // 10 and 5. Each process gets its own seed.
    for (int i = 0; i * kPerProcess < bots; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setStandardErrorFile(QProcess::nullDevice());
        // The match limit is far out of reach, so --seconds ends the bots. Those 40 s run from
        // their launch and have to span the kill and the stop that follow.
        process->start(program("pavonex-bot"),
                       {QStringLiteral("--hub"), hub, QStringLiteral("--matches"), QStringLiteral("1000000"),
                        QStringLiteral("--think-ms"), QString::number(thinkMs), QStringLiteral("--seconds"),
                        QStringLiteral("40"), QStringLiteral("--seed"), QString::number(7 + i),
                        QStringLiteral("--clients"),
                        QString::number(std::min(kPerProcess, bots - i * kPerProcess)),
                        QStringLiteral("--stats-json")});
        players.push_back(std::move(process));
    }
    if (!spinUntil([&] { return runningNow(server).matches.size() >= std::size_t(bots / 2); }, 30s)) {
        std::printf("restart: the bots did not all get into matches\n");
        return 1;
    }
    spinFor(3s);
    // Taken directly before the kill, because a match that ended normally in between would be
    // counted as lost.
    const Running before = runningNow(server);
    server.kill();
    const bool up = server.start(data.path(), port, manyPerAddress);
    // Read before anything else is asked of the server, so it holds only the time until the server
    // listened.
    const double listeningMs = server.msSinceStart();
    if (!up)
        return 1;
    const Running resumed = runningNow(server);
    Running now;
    const bool allBack = spinUntil(
        [&] {
            now = runningNow(server);
            // Two players are expected per resumed match, so 100 matches need 200 playing users.
            // At least that many is enough, as new matches may have begun meanwhile.
            return now.playing >= int(resumed.matches.size()) * 2;
        },
        30s);
    // Runs from the launch of the new process, not from the kill, and includes the time until it
    // listened.
    const double backMs = server.msSinceStart();
    int lost = 0;
    // Looks for the ids from before the kill among those listed right after the restart; each one
    // missing adds 1. Comparing totals would let a new match hide a lost one.
    for (const qint64 id : before.matches)
        lost += !resumed.matches.contains(id);
    std::printf(
        "restart: %lld matches running at the kill -9; the new server listened %.0f ms after its start with "
        "%lld of them, lost %d\n",
        static_cast<long long>(before.matches.size()), listeningMs,
        static_cast<long long>(resumed.matches.size()), lost);
    std::printf(
        "restart: every player back in his match %.0f ms after the restart (goal: at most 5 s) - %s\n",
        backMs, allBack && backMs <= 5000 && lost == 0 ? "met" : "NOT met");

    // Lets play go on after the restart, so the stop below hits matches in motion and not ones
    // that have only just been resumed.
    spinFor(3s);
    const Running atStop = runningNow(server);
    const auto [stopMs, code] = server.terminate();
    std::printf("stop: SIGTERM with %lld running matches: exited %d after %.0f ms (goal: at most 2 s) - %s\n",
                static_cast<long long>(atStop.matches.size()), code, stopMs,
                stopMs <= 2000 && code == 0 ? "met" : "NOT met");
    // A third start on the same directory shows whether the graceful stop kept the running
    // matches, by the same comparison of ids as after the kill.
    if (!server.start(data.path(), port, manyPerAddress))
        return 1;
    const Running afterStop = runningNow(server);
    int lostByStop = 0;
    for (const qint64 id : atStop.matches)
        lostByStop += !afterStop.matches.contains(id);
    std::printf("stop: %lld matches resumed after the stop, lost %d\n",
                static_cast<long long>(afterStop.matches.size()), lostByStop);

    // The bots' own account: moves sent and never confirmed, errors, matches found again.
    int unconfirmed = 0, errors = 0, reconnects = 0, resumedByBots = 0, duplicated = 0;
    // The server keeps running until the bots have finished and printed their figures. It is
    // stopped only after this loop, so that stop can't add to their errors.
    for (auto &process : players) {
        process->waitForFinished(60000);
        for (const QByteArray &line : process->readAllStandardOutput().split('\n')) {
            // A line that isn't a JSON object gives an empty one and is skipped, so other output
            // from the bots does no harm. A key that is absent counts as 0.
            const QJsonObject stats = QJsonDocument::fromJson(line).object();
            if (stats.isEmpty())
                continue;
            unconfirmed += stats.value("lost").toInt();
            errors += stats.value("errors").toInt();
            reconnects += stats.value("reconnects").toInt();
            resumedByBots += stats.value("resumed").toInt();
            duplicated += stats.value("duplicated").toInt();
        }
    }
    std::printf(
        "bots: %d reconnects, %d matches resumed, %d own moves never confirmed, %d duplicated, %d errors\n",
        reconnects, resumedByBots, unconfirmed, duplicated, errors);
    server.terminate();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Needs the application object above, and has to be set before program() is used by a figure.
    g_here = QCoreApplication::applicationDirPath();
    QLoggingCategory::setFilterRules(QStringLiteral("pavonex.*.debug=false\npavonex.*.info=false"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Robustness figures of the game server: wal, deaf, flood, restart."));
    parser.addHelpOption();
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Length of a run."),
                                     QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption bots(QStringLiteral("bots"), QStringLiteral("Players of the restart run."),
                                  QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption think(QStringLiteral("think-ms"),
                                   QStringLiteral("The bots' pause before a move."), QStringLiteral("MS"),
                                   QStringLiteral("300"));
    parser.addOptions({seconds, bots, think});
    parser.addPositionalArgument(QStringLiteral("figure"), QStringLiteral("wal, deaf, flood or restart"));
    parser.process(app);
    // The child modes take their values by position: address, seconds, then the rate or the number
    // of connections. The lists in deafFigure and floodFigure must keep that order.
    const QStringList args = parser.positionalArguments();
    const QString figure = args.value(0);
    // The child modes are meant for this program's own calls, so the help text doesn't name them.
    if (figure == u"deaf-client")
        return deafClient(args.value(1), args.value(2).toInt(), args.value(3).toInt());
    if (figure == u"flood-client")
        return floodClients(args.value(1), args.value(2).toInt(), args.value(3).toInt());
    if (figure == u"flood")
        return floodFigure(parser.value(seconds).toInt());
    if (figure == u"wal")
        return walFigure(parser.value(seconds).toInt());
    if (figure == u"deaf")
        return deafFigure(parser.value(seconds).toInt());
    if (figure == u"restart")
        return restartFigure(parser.value(bots).toInt(), parser.value(think).toInt());
    // The exit code 2 marks a missing or unknown figure, apart from the 1 that a figure returns
    // when it can't be set up.
    std::cerr << "bench_server_robustness: name a figure: wal, deaf, flood or restart\n";
    return 2;
}
