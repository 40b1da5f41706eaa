// A client that sends and never reads costs the hub server a bounded amount of memory: past the
// send queue limit its requests are no longer read, it is dropped when it stays there or when the
// queue passes the hard limit, and the other connections are answered all the while. Many such
// clients from one address are bounded per address (connections, queued bytes) and all together.
// Large WebSocket frames are read up to the message limit and refused at once beyond it.

#include "platform/hub/HubProtocol.h"
#include "server/hub/HubServer.h"
#include "support/RawHubPeer.h"

#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using pavonex::server::HubServer;
using pavonex::server::QueryItems;
using pavonex::test::RawHubPeer;
using pavonex::test::upgradeRequest;

namespace {

// A masked client frame (RFC 6455): text unless another opcode is given.
QByteArray textFrame(const QByteArray &payload, char opcode = 0x1)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const quint64 size = quint64(payload.size());
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size < 65536) {
        frame.append(char(0x80 | 126));
        frame.append(char(size >> 8)).append(char(size & 0xff));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((size >> shift) & 0xff));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    return frame;
}

// Upgrades a bare TCP socket (from `from`, a loopback address) and waits for the answer's head.
bool upgrade(QTcpSocket &socket, quint16 port, const QHostAddress &from, QByteArray *head = nullptr)
{
    if (!socket.bind(from, 0))
        return false;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(upgradeRequest("/main"));
    QByteArray received;
    const bool answered = QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            return received.contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
        },
        5000);
    if (head)
        *head = received;
    return answered && received.startsWith("HTTP/1.1 101");
}

const QHostAddress kFloodAddress(QStringLiteral("127.0.0.2"));
const QHostAddress kOtherFloodAddress(QStringLiteral("127.0.0.3"));

// A hub client on a bare TCP socket that reads nothing after the upgrade answer.
class DeafPeer
{
public:
    bool open(quint16 port, const QHostAddress &from = QHostAddress::LocalHost)
    {
        if (!upgrade(m_socket, port, from))
            return false;
        // From here on the socket keeps at most a few bytes: the rest stays in TCP.
        m_socket.setReadBufferSize(16);
        m_socket.write(textFrame("{\"protocol\":\"json\",\"version\":1}\x1e"));
        return true;
    }
    void send(const QByteArray &records) { m_socket.write(textFrame(records)); }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    QTcpSocket m_socket;
};

// A hub client on a bare TCP socket that reads the server's (unmasked) frames: text payloads are
// split into records, a close frame is noted.
class FramePeer
{
public:
    bool open(quint16 port)
    {
        QByteArray head;
        if (!upgrade(m_socket, port, QHostAddress::LocalHost, &head))
            return false;
        m_buffer = head.mid(head.indexOf("\r\n\r\n") + 4);
        m_socket.write(textFrame("{\"protocol\":\"json\",\"version\":1}\x1e"));
        return waitFor([&] { return !m_records.isEmpty(); }) && m_records.first() == "{}";
    }
    void write(const QByteArray &bytes) { m_socket.write(bytes); }
    // How much the socket reads ahead of the test (0: all there is).
    void setReadAhead(qint64 bytes) { m_socket.setReadBufferSize(bytes); }
    bool waitFor(const std::function<bool()> &done)
    {
        return QTest::qWaitFor(
            [&] {
                read();
                return done();
            },
            5000);
    }
    const QList<QByteArray> &records() const { return m_records; }
    bool closeFrameSeen() const { return m_closeFrame; }

private:
    void read()
    {
        m_buffer += m_socket.readAll();
        while (m_buffer.size() >= 2) {
            const int opcode = m_buffer[0] & 0x0f;
            qsizetype length = m_buffer[1] & 0x7f, at = 2;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = (uchar(m_buffer[2]) << 8) | uchar(m_buffer[3]);
                at = 4;
            } else if (length == 127) {
                if (m_buffer.size() < 10)
                    return;
                length = 0;
                for (int i = 2; i < 10; ++i)
                    length = (length << 8) | uchar(m_buffer[i]);
                at = 10;
            }
            if (m_buffer.size() < at + length)
                return;
            const QByteArray payload = m_buffer.mid(at, length);
            m_buffer.remove(0, at + length);
            if (opcode == 0x8)
                m_closeFrame = true;
            else if (opcode == 0xA)
                m_records.append("pong:" + payload);
            else if (opcode != 0x1)
                m_records.append("unexpected opcode " + QByteArray::number(opcode));
            else
                for (const QByteArray &record : payload.split('\x1e'))
                    if (!record.isEmpty())
                        m_records.append(record);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_records;
    bool m_closeFrame = false;
};

class HubBackPressure : public ::testing::Test
{
protected:
    void start(std::chrono::milliseconds overLimitTimeout, std::size_t hardQueuedBytes,
               const std::function<void(HubServer::Options &)> &adjust = {})
    {
        HubServer::Options options;
        options.maxQueuedBytes = 256 * 1024;
        options.hardQueuedBytes = hardQueuedBytes;
        options.overLimitTimeout = overLimitTimeout;
        if (adjust)
            adjust(options);
        server = std::make_unique<HubServer>(options);
        QObject::connect(server.get(), &HubServer::connectionEstablished,
                         [this](const QString &id, const QueryItems &) { established.append(id); });
        QObject::connect(
            server.get(), &HubServer::connectionClosed,
            [this](const QString &id, bool, const QString &detail) { closed.insert(id, detail); });
        // Echoes the argument, so that every request costs an answer of its own size.
        server->setRequestHandler(
            [this](const QString &id, const std::string &argument, HubServer::Completion c) {
                ++taken[id];
                c.sendResult(argument);
            });
        ASSERT_TRUE(server->start(QHostAddress::LocalHost, 0));
    }

    QString openDeaf(DeafPeer &peer, const QHostAddress &from = QHostAddress::LocalHost)
    {
        const qsizetype before = established.size();
        EXPECT_TRUE(peer.open(server->port(), from));
        EXPECT_TRUE(QTest::qWaitFor([&] { return established.size() > before; }, 5000));
        return established.value(before);
    }

    void TearDown() override { server.reset(); }

    std::unique_ptr<HubServer> server;
    QList<QString> established;
    QHash<QString, QString> closed;
    QHash<QString, int> taken;
};

const QByteArray kBigArgument = '"' + QByteArray(30000, 'x') + '"';

QByteArray bigRequest(int n)
{
    const std::string id = std::to_string(n);
    return QByteArray::fromStdString(
        pavonex::hub::writeInvocation("ClientRequest", {kBigArgument.toStdString()}, std::string_view(id)));
}

} // namespace

TEST_F(HubBackPressure, AClientThatDoesNotReadStopsBeingReadWhileOthersAreAnswered)
{
    start(1h, 64 * 1024 * 1024);
    DeafPeer deaf;
    const QString deafId = openDeaf(deaf);
    constexpr int kRequests = 2000; // some 60 MB of answers
    for (int i = 0; i < kRequests; ++i)
        deaf.send(bigRequest(i));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->queuedBytes(deafId) > 256 * 1024; }, 20000));

    // A well-behaved client is answered, again and again, while the deaf one waits.
    RawHubPeer polite;
    ASSERT_TRUE(polite.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/main").arg(server->port()))));
    ASSERT_TRUE(polite.handshake());
    for (int round = 0; round < 20; ++round) {
        const qsizetype before = polite.records().size();
        polite.sendText(QByteArray::fromStdString(
            pavonex::hub::writeInvocation("ClientRequest", {"{\"n\":1}"}, std::string_view("p"))));
        ASSERT_GE(polite.waitForRecord([](const QByteArray &r) { return r.contains("\"result\":{\"n\":1}"); },
                                       before),
                  0);
    }
    // The deaf client stopped being read soon after it went over the limit: the server holds about
    // the limit for it (with what was read ahead when it went over), not the 60 MB it asked for.
    EXPECT_LT(taken[deafId], kRequests);
    EXPECT_LE(server->queuedBytes(deafId), std::size_t(1024 * 1024));
    EXPECT_TRUE(deaf.isConnected());
}

TEST_F(HubBackPressure, AClientThatStaysOverTheLimitOrPassesTheHardLimitIsDropped)
{
    const struct
    {
        const char *name;
        std::chrono::milliseconds overLimitTimeout;
        std::size_t hardQueuedBytes;
        bool pushes; // the server pushes to it (which no paused reading stops) instead of answering
        const char *why;
    } cases[] = {
        {"over the limit too long", 200ms, 64 * 1024 * 1024, false, "over its send queue limit"},
        {"past the hard limit", 1h, 1024 * 1024, true, "send queue over"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.overLimitTimeout, c.hardQueuedBytes);
        DeafPeer deaf;
        const QString deafId = openDeaf(deaf);
        if (c.pushes) {
            const std::string object = "{\"big\":" + kBigArgument.toStdString() + "}";
            for (int i = 0; i < 2000 && server->sendNotify(deafId, object); ++i)
                QCoreApplication::processEvents();
        } else {
            for (int i = 0; i < 2000; ++i)
                deaf.send(bigRequest(i));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed.contains(deafId); }, 20000));
        EXPECT_TRUE(closed.value(deafId).contains(QLatin1String(c.why)))
            << closed.value(deafId).toStdString();
        server.reset();
        established.clear();
        closed.clear();
        taken.clear();
    }
}

// What waits for a slow reader leaves as whole frames, in the order it was queued: records large and
// small (over the flush threshold, over 64 KB for the long length form) and the answer to a ping
// sent while they wait, which must neither overtake them nor cut into a frame.
TEST_F(HubBackPressure, ASlowReaderGetsEveryRecordWholeAndInOrder)
{
    start(1h, 64 * 1024 * 1024);
    FramePeer peer;
    ASSERT_TRUE(peer.open(server->port()));
    ASSERT_EQ(established.size(), 1);
    peer.setReadAhead(4096);
    const int sizes[] = {10, 70000, 1000, 300, 66000};
    QList<QByteArray> expected = {"{}"};
    for (int i = 0; i < 400; ++i) {
        const std::string object = "{\"n\":" + std::to_string(i) + ",\"pad\":\"" +
                                   std::string(std::size_t(sizes[i % 5]), 'p') + "\"}";
        ASSERT_TRUE(server->sendNotify(established.first(), object));
        expected.append(
            QByteArray::fromStdString(R"({"type":1,"target":"NOTIFY","arguments":[)" + object + "]}"));
        if (i % 7 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server->queuedBytes(established.first()) > 1024 * 1024; }, 5000));
    peer.write(textFrame("still there?", 0x9));
    expected.append("pong:still there?");
    peer.setReadAhead(0);
    ASSERT_TRUE(peer.waitFor([&] { return peer.records().size() >= expected.size(); }));
    EXPECT_EQ(peer.records(), expected);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->queuedBytes(established.first()) == 0; }, 5000));
    EXPECT_FALSE(peer.closeFrameSeen());
}

TEST_F(HubBackPressure, FramesAreReadUpToTheMessageLimitAndCloseWithAnErrorBeyondIt)
{
    // Frames between the read-ahead of a paused connection (64 KB) and the message limit used to
    // wait in the socket unread until the client timed out.
    constexpr std::size_t kMessageLimit = 150 * 1024;
    const auto requests = [](int count, int argumentSize, int firstId) {
        QByteArray records;
        for (int i = 0; i < count; ++i)
            records += QByteArray::fromStdString(pavonex::hub::writeInvocation(
                "ClientRequest", {'"' + std::string(argumentSize, 'a' + i % 26) + '"'},
                std::to_string(firstId + i)));
        return records;
    };
    const struct
    {
        const char *name;
        QByteArray payload;
        bool answered; // else: a Close with an error and a close frame, with nothing answered
    } cases[] = {
        {"75 KB, three records", requests(3, 25000, 0), true},
        {"just under the limit, five records", requests(5, 30000, 0), true},
        {"just over the limit", requests(5, 31000, 0), false},
        {"200 KB", requests(7, 29000, 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start(1h, 64 * 1024 * 1024, [](HubServer::Options &o) { o.maxWebSocketMessageSize = kMessageLimit; });
        FramePeer peer;
        ASSERT_TRUE(peer.open(server->port()));
        const int records = int(c.payload.count('\x1e'));
        ASSERT_EQ(std::size_t(c.payload.size()) > kMessageLimit, !c.answered);
        peer.write(textFrame(c.payload));
        if (c.answered) {
            ASSERT_TRUE(peer.waitFor([&] { return peer.records().size() == 1 + records; }));
            for (int i = 0; i < records; ++i)
                EXPECT_TRUE(peer.records()[1 + i].startsWith(R"({"type":3,"invocationId":")" +
                                                             QByteArray::number(i) + R"(","result":")"));
            // And the connection goes on.
            peer.write(textFrame(requests(1, 10, 99)));
            EXPECT_TRUE(peer.waitFor([&] { return peer.records().size() == 2 + records; }));
        } else {
            ASSERT_TRUE(peer.waitFor([&] { return peer.closeFrameSeen(); }));
            ASSERT_EQ(peer.records().size(), 2);
            EXPECT_EQ(peer.records()[1], R"({"type":7,"error":"Connection closed with an error."})");
            EXPECT_TRUE(taken.isEmpty());
        }
        server.reset();
        established.clear();
        closed.clear();
        taken.clear();
    }
}

TEST_F(HubBackPressure, OneAddressCannotOpenMoreThanItsConnections)
{
    start(1h, 64 * 1024 * 1024, [](HubServer::Options &o) { o.maxConnectionsPerAddress = 3; });
    std::vector<std::unique_ptr<DeafPeer>> flood;
    for (int i = 0; i < 3; ++i) {
        flood.push_back(std::make_unique<DeafPeer>());
        openDeaf(*flood.back(), kFloodAddress);
    }
    EXPECT_EQ(server->connectionsFrom(kFloodAddress), 3u);
    QTcpSocket fourth;
    QByteArray head;
    EXPECT_FALSE(upgrade(fourth, server->port(), kFloodAddress, &head));
    EXPECT_TRUE(head.startsWith("HTTP/1.1 429")) << head.toStdString();
    EXPECT_EQ(established.size(), 3);

    // Another address is served, and the flooding one gets a connection back once one ends.
    RawHubPeer polite;
    ASSERT_TRUE(polite.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/main").arg(server->port()))));
    ASSERT_TRUE(polite.handshake());
    flood.pop_back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionsFrom(kFloodAddress) == 2; }, 5000));
    DeafPeer again;
    openDeaf(again, kFloodAddress);
    EXPECT_EQ(established.size(), 5);
}

TEST_F(HubBackPressure, QueuedBytesAreBoundedPerAddressAndForTheServer)
{
    constexpr std::size_t kLimit = 400 * 1024;
    const struct
    {
        const char *name;
        std::size_t perAddress;
        std::size_t total;
        QList<QHostAddress> from; // one deaf connection from each
        QHostAddress bounded;     // the address whose queue stays bounded (null: the server's)
    } cases[] = {
        {"one address",
         kLimit,
         1024 * 1024 * 1024,
         {kFloodAddress, kFloodAddress, kFloodAddress},
         kFloodAddress},
        {"all addresses",
         1024 * 1024 * 1024,
         kLimit,
         {kFloodAddress, kOtherFloodAddress, kOtherFloodAddress},
         QHostAddress()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each connection alone stays under its own limit of 256 KB, so only the shared ones act.
        start(1h, 64 * 1024 * 1024, [&](HubServer::Options &o) {
            o.maxQueuedBytesPerAddress = c.perAddress;
            o.maxTotalQueuedBytes = c.total;
        });
        std::vector<std::unique_ptr<DeafPeer>> flood;
        for (const QHostAddress &from : c.from) {
            flood.push_back(std::make_unique<DeafPeer>());
            openDeaf(*flood.back(), from);
        }
        constexpr int kRequests = 400; // 12 MB of answers for each, beyond what TCP holds
        for (auto &peer : flood)
            for (int i = 0; i < kRequests; ++i)
                peer->send(bigRequest(i));
        const auto queued = [&] {
            return c.bounded.isNull() ? server->totalQueuedBytes() : server->queuedBytes(c.bounded);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return queued() > kLimit; }, 20000));

        // A client from another address is answered again and again meanwhile.
        RawHubPeer polite;
        ASSERT_TRUE(polite.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/main").arg(server->port()))));
        ASSERT_TRUE(polite.handshake());
        for (int round = 0; round < 10; ++round) {
            const qsizetype before = polite.records().size();
            polite.sendText(QByteArray::fromStdString(
                pavonex::hub::writeInvocation("ClientRequest", {"{\"n\":1}"}, std::string_view("p"))));
            ASSERT_GE(polite.waitForRecord(
                          [](const QByteArray &r) { return r.contains("\"result\":{\"n\":1}"); }, before),
                      0);
        }
        // Over the limit by at most one answer for each connection (the one that took it over).
        EXPECT_LE(queued(), kLimit + flood.size() * std::size_t(kBigArgument.size() + 100));
        int answered = 0;
        for (const int count : taken)
            answered += count;
        EXPECT_LT(answered, kRequests * int(flood.size()) / 2);
        for (auto &peer : flood)
            EXPECT_TRUE(peer->isConnected());
        server.reset();
        established.clear();
        closed.clear();
        taken.clear();
    }
}
