// How a connection stays alive and how it ends: keep-alive pings, the server timeout, stop(),
// the server's close messages and close codes, and the opt-in automatic reconnect.

#include "client_Support.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace pavonex::hub;
using namespace pavonex::hub::testing;
using std::chrono::milliseconds;

namespace {

// Written without the separator so that it compares equal to an entry of records. A test that
// sends it has to add 0x1e.
const QByteArray kPing = R"({"type":6})";

std::size_t pingsOn(const PeerSocket &socket)
{
    // Compares whole records, so a ping with additional fields would not be counted.
    return std::size_t(std::count(socket.records.begin(), socket.records.end(), kPing));
}

// Runs act every everyMs until it ran times times or stop() says so; returns how often it ran.
int repeat(int everyMs, int times, const std::function<void()> &act, const std::function<bool()> &stop)
{
    // The timer is local, so act cannot run again once this function has returned and the caller's
    // captured variables are gone.
    QTimer timer;
    int ran = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        act();
        ++ran;
    });
    timer.start(everyMs);
    // The limit is four times the planned duration, for slow machines: 20 ms times 40 is 800 ms,
    // and the wait gives up after 3200 ms. Callers should use the returned count, since it can
    // differ from times.
    waitUntil([&] { return ran >= times || stop(); }, everyMs * times * 4);
    return ran;
}

TEST(HubClientLifetime, PingsOnlyAfterTheKeepAliveIntervalWithoutSending)
{
    ScriptedPeer peer;
    HubConnectionOptions options;
    // The sends below come every 20 ms for about 800 ms, which is more than two of these
    // intervals. A timer that sending did not push back would therefore produce a ping.
    options.keepAliveInterval = milliseconds(300);
    ClientProbe client(peer.url(), options);
    ASSERT_TRUE(client.startAndWait());

    // Sending far more often than the interval leaves no room for a ping.
    const int sent = repeat(
        20, 40, [&] { client.hub->send("ClientRequest", {"{}"}); }, [] { return false; });
    EXPECT_EQ(pingsOn(peer.last()), 0u);

    // Silence brings the ping, and again after each further interval.
    ASSERT_TRUE(waitUntil([&] { return pingsOn(peer.last()) >= 2; }));
    // Each record must be either one of the sends or a ping, so nothing was lost and nothing else
    // was sent.
    EXPECT_EQ(peer.last().records.size(), std::size_t(sent) + pingsOn(peer.last()));
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
}

TEST(HubClientLifetime, ASilentServerTimesOut)
{
    ScriptedPeer peer;
    HubConnectionOptions options;
    // After its handshake answer the peer sends nothing, so this time runs out undisturbed.
    options.serverTimeout = milliseconds(150);
    ClientProbe client(peer.url(), options);
    ASSERT_TRUE(client.startAndWait());
    ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
    EXPECT_EQ(client.errors,
              QStringList{"Server timeout elapsed without receiving a message from the server."});
    EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);
    EXPECT_TRUE(waitUntil([&] { return peer.last().disconnected; }));
}

TEST(HubClientLifetime, ServerPingsKeepTheConnectionOpen)
{
    ScriptedPeer peer;
    HubConnectionOptions options;
    // The 25 pings at 30 ms take about 750 ms, two and a half times this timeout. The connection
    // only survives if each received ping starts the time anew.
    options.serverTimeout = milliseconds(300);
    ClientProbe client(peer.url(), options);
    ASSERT_TRUE(client.startAndWait());
    // Many timeouts' worth of time.
    repeat(
        30, 25, [&] { peer.sendText(kPing + '\x1e'); }, [&] { return client.ended(); });
    EXPECT_FALSE(client.ended());
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
}

TEST(HubClientLifetime, StopSendsCloseThenCloseFrameAndQuietsEverything)
{
    ScriptedPeer peer;
    HubConnectionOptions options;
    // Both intervals are short so that a timer left running after stop() would fire several times
    // within the 250 ms spin below.
    options.keepAliveInterval = milliseconds(40);
    options.serverTimeout = milliseconds(80);
    ClientProbe client(peer.url(), options);
    ASSERT_TRUE(client.startAndWait());
    bool failed = false;
    client.hub->invoke("ClientRequest", {"{}"}, [&](const InvocationResult &r) { failed = !r.ok(); });

    client.hub->stop();
    // No event loop runs between stop() and this check, so the callback must be called from within
    // stop().
    EXPECT_TRUE(failed) << "the pending call fails before stop() returns";
    EXPECT_EQ(client.closedCount, 1);
    // The pending call fails, yet the connection itself reports no error, because the end was
    // requested.
    EXPECT_TRUE(client.errors.isEmpty());
    EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);

    // The close reaches the peer only while the event loop runs, so its view can be checked only
    // after this wait.
    ASSERT_TRUE(waitUntil([&] { return peer.last().disconnected; }));
    EXPECT_EQ(peer.last().closeCode, 1000);
    ASSERT_FALSE(peer.last().records.empty());
    // The close message is the last record, so nothing followed it before the close frame with
    // code 1000.
    EXPECT_EQ(peer.last().records.back(), R"({"type":7})");
    // Past several keep-alive and timeout intervals nothing more happens.
    spin(250);
    EXPECT_EQ(client.closedCount, 1);
    EXPECT_TRUE(client.errors.isEmpty());
    EXPECT_EQ(pingsOn(peer.last()), 0u);
}

TEST(HubClientLifetime, DeletingAConnectedClientStillClosesCleanly)
{
    ScriptedPeer peer;
    auto client = std::make_unique<ClientProbe>(peer.url());
    ASSERT_TRUE(client->startAndWait());
    // Destroys the hub while it is connected, without stop(). The peer must still get the close
    // message and code 1000, although the hub no longer exists when the event loop runs next.
    client.reset();
    ASSERT_TRUE(waitUntil([&] { return peer.last().disconnected; }));
    EXPECT_EQ(peer.last().closeCode, 1000);
    EXPECT_EQ(peer.last().records.back(), R"({"type":7})");
}

TEST(HubClientLifetime, CloseCodesOtherThanNormalAreErrors)
{
    struct Case
    {
        const char *name;
        std::function<void(QWebSocket *)> end;
        std::optional<QString> error; // nullopt: a clean close
    };
    const std::vector<Case> cases = {
        {"1000", [](QWebSocket *s) { s->close(QWebSocketProtocol::CloseCodeNormal); }, std::nullopt},
        {"1011", [](QWebSocket *s) { s->close(QWebSocketProtocol::CloseCodeBadOperation, "broken"); },
         QStringLiteral("WebSocket closed with status code: 1011 (broken).")},
        {"1001 without reason", [](QWebSocket *s) { s->close(QWebSocketProtocol::CloseCodeGoingAway); },
         QStringLiteral("WebSocket closed with status code: 1001 (no reason given).")},
        {"dropped TCP", [](QWebSocket *s) { s->abort(); }, QStringLiteral("status code: 1006")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        ClientProbe client(peer.url());
        ASSERT_TRUE(client.startAndWait());
        c.end(peer.last().socket);
        ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
        EXPECT_EQ(client.closedCount, 1);
        if (c.error) {
            ASSERT_EQ(client.errors.size(), 1);
            // Only a part is compared, so the case of the dropped connection can name just the
            // code and leave open the reason text behind it.
            EXPECT_TRUE(client.errors[0].contains(*c.error)) << client.errors[0].toStdString();
        } else {
            EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join('\n').toStdString();
        }
    }
}

TEST(HubClientLifetime, ServerCloseMessagesEndTheConnection)
{
    struct Case
    {
        const char *name;
        QByteArray close;
        bool automaticReconnect;
        std::optional<QString> error;
        bool reconnects;
    };
    // A reconnect needs both the client's option and the server's allowReconnect, and the middle
    // cases each lack one of them. In the last case the error becomes the reason given to
    // reconnecting and is not reported as an error.
    const std::vector<Case> cases = {
        {"error", R"({"type":7,"error":"bye"})", false,
         QStringLiteral("Server returned an error on close: bye"), false},
        {"plain", R"({"type":7})", false, std::nullopt, false},
        {"allowReconnect without the option", R"({"type":7,"allowReconnect":true})", false, std::nullopt,
         false},
        {"option without allowReconnect", R"({"type":7,"error":"bye"})", true,
         QStringLiteral("Server returned an error on close: bye"), false},
        {"allowReconnect with the option", R"({"type":7,"allowReconnect":true,"error":"later"})", true,
         std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        HubConnectionOptions options;
        options.automaticReconnect = c.automaticReconnect;
        // A single delay of zero makes the one attempt start at once, so an unwanted reconnect
        // would also show within the short spin below.
        options.reconnectDelays = {milliseconds(0)};
        ClientProbe client(peer.url(QStringLiteral("/main?gtoken=abc")), options);
        QStringList reconnecting;
        QObject::connect(client.hub.get(), &HubConnection::reconnecting,
                         [&](const QString &reason) { reconnecting << reason; });
        ASSERT_TRUE(client.startAndWait());
        peer.sendText(c.close + '\x1e');
        if (c.reconnects) {
            ASSERT_TRUE(waitUntil([&] { return client.connectedCount == 2; }));
            EXPECT_EQ(reconnecting, QStringList{"Server returned an error on close: later"});
            ASSERT_EQ(peer.negotiations.size(), 2u);
            // The negotiate segment goes into the path ahead of the query, and the caller's own
            // gtoken stays in front of the added parameter.
            EXPECT_EQ(peer.negotiations[1].target, "/main/negotiate?gtoken=abc&negotiateVersion=1");
            ASSERT_EQ(peer.sockets.size(), 2u);
            // tok-2 comes from the second negotiate answer. Reusing tok-1 would mean that the
            // client had kept the token of the lost connection.
            EXPECT_EQ(peer.sockets[1]->upgrade.target, "/main?gtoken=abc&id=tok-2");
            // A connection that was restored has not ended, so closed() must not have been
            // reported in between.
            EXPECT_EQ(client.closedCount, 0);
            EXPECT_TRUE(client.errors.isEmpty());
            EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
        spin(30);
        EXPECT_EQ(client.closedCount, 1);
        // value(0) gives an empty string for an empty list, so this one comparison covers the
        // cases with an error and those without.
        EXPECT_EQ(client.errors.value(0), c.error.value_or(QString()));
        EXPECT_EQ(peer.negotiations.size(), 1u);
        EXPECT_TRUE(reconnecting.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return peer.last().disconnected; }));
    }
}

TEST(HubClientLifetime, AutomaticReconnectGivesUpAfterItsLastDelay)
{
    ScriptedPeer peer;
    int negotiations = 0;
    // The first negotiation succeeds and each later one gets a 503, so the client connects once
    // and then no attempt can succeed.
    peer.answerNegotiate = [&](const RequestHead &) {
        ++negotiations;
        return negotiations == 1 ? HttpAnswer{200, ScriptedPeer::defaultNegotiateBody(1)}
                                 : HttpAnswer{503, "{}"};
    };
    HubConnectionOptions options;
    options.automaticReconnect = true;
    options.reconnectDelays = {milliseconds(0), milliseconds(10), milliseconds(20)};
    ClientProbe client(peer.url(), options);
    ASSERT_TRUE(client.startAndWait());
    bool callFailed = false;
    client.hub->invoke("ClientRequest", {"{}"}, [&](const InvocationResult &r) { callFailed = !r.ok(); });
    // The call must be on the wire before the cut, so that it is pending when the connection
    // drops.
    ASSERT_TRUE(waitUntil([&] { return !peer.last().records.empty(); }));
    // Drops the connection without a close frame. Here the option alone is enough for the client
    // to try again, with no allowReconnect from the server.
    peer.last().socket->abort();

    ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
    EXPECT_TRUE(callFailed) << "pending calls fail when the connection drops, not when reconnecting ends";
    // One negotiation for the first start and one for each of the three delays.
    EXPECT_EQ(negotiations, 4);
    EXPECT_EQ(client.closedCount, 1);
    ASSERT_EQ(client.errors.size(), 1);
    // The error reported at the end is the one that broke the connection, not the 503 of the last
    // attempt.
    EXPECT_TRUE(client.errors[0].contains(QLatin1String("1006"))) << client.errors[0].toStdString();
    EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);
}

} // namespace
