// A client that sends and never reads costs the hub server a bounded amount of memory: past the
// send queue limit its requests are no longer read, it is dropped when it stays there or when the
// queue passes the hard limit, and the other connections are answered all the while.

#include "platform/hub/HubProtocol.h"
#include "server/hub/HubServer.h"
#include "support/RawHubPeer.h"

#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using pavonex::server::HubServer;
using pavonex::server::QueryItems;
using pavonex::test::RawHubPeer;
using pavonex::test::upgradeRequest;

namespace {

// A masked client frame (RFC 6455) with a text payload.
QByteArray textFrame(const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x81));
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

// A hub client on a bare TCP socket that reads nothing after the upgrade answer.
class DeafPeer
{
public:
    bool open(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            return false;
        m_socket.write(upgradeRequest("/main"));
        QByteArray head;
        if (!QTest::qWaitFor(
                [&] {
                    head += m_socket.readAll();
                    return head.contains("\r\n\r\n");
                },
                5000) ||
            !head.startsWith("HTTP/1.1 101"))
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

class HubBackPressure : public ::testing::Test
{
protected:
    void start(std::chrono::milliseconds overLimitTimeout, std::size_t hardQueuedBytes)
    {
        HubServer::Options options;
        options.maxQueuedBytes = 256 * 1024;
        options.hardQueuedBytes = hardQueuedBytes;
        options.overLimitTimeout = overLimitTimeout;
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

    QString openDeaf(DeafPeer &peer)
    {
        const qsizetype before = established.size();
        EXPECT_TRUE(peer.open(server->port()));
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
