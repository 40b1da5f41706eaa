// The client against the real server end of the hub, in process on a free loopback port: login
// query, calls both ways, the server's ways of ending a connection, keep-alive on both sides, and
// a long run of pushes with calls alongside.

#include "client_Support.h"

#include "server/hub/HubServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pavonex::hub;
using namespace pavonex::hub::testing;
using pavonex::server::HubServer;
using pavonex::server::HubServerOptions;
using pavonex::server::QueryItems;
using std::chrono::milliseconds;

namespace {

// The real server, answering every "ClientRequest" with its own argument, and what it saw.
struct EchoServer
{
    // Handler and signal connections are in place before start(), so the first connection is
    // already recorded. A test that needs another answer replaces the handler afterwards, and
    // requests then stays empty.
    explicit EchoServer(HubServerOptions options = {}) : server(options)
    {
        server.setRequestHandler(
            [this](const QString &, const std::string &argument, HubServer::Completion done) {
                requests.push_back(argument);
                // A call made with send() expects no result, so it is only recorded; a call made
                // with invoke() gets its argument back unchanged.
                if (done.expectsResult())
                    done.sendResult(argument);
            });
        // connectionIds and logins grow together, so one index names the same connection in both,
        // in the order they were established.
        QObject::connect(&server, &HubServer::connectionEstablished,
                         [this](const QString &id, const QueryItems &login) {
                             connectionIds << id;
                             logins.push_back(login);
                         });
        QObject::connect(&server, &HubServer::connectionClosed,
                         [this](const QString &id, bool clean, const QString &) {
                             closedIds << id;
                             closedCleanly.push_back(clean);
                         });
        // Port 0 lets the system pick a free port. EXPECT is used because gtest's ASSERT macros
        // return from the function and do not compile in a constructor.
        EXPECT_TRUE(server.start(QHostAddress::LocalHost, 0)) << server.errorString().toStdString();
    }

    // The query must come percent-encoded and without its question mark; an empty one adds nothing
    // to the server's URL.
    QUrl url(const QString &query = QString()) const
    {
        return QUrl(server.hubUrl() + (query.isEmpty() ? QString() : QLatin1Char('?') + query),
                    QUrl::TolerantMode);
    }
    // The newest connection, which after a reconnect is the second one. Before any connection the
    // index is -1 and value() gives an empty string.
    QString lastId() const { return connectionIds.value(connectionIds.size() - 1); }

    std::vector<std::string> requests;
    QStringList connectionIds;
    std::vector<QueryItems> logins;
    QStringList closedIds;
    std::vector<bool> closedCleanly;
    // Last, so that it goes first: ending its connections reports into the members above.
    HubServer server;
};

// The same checks run with and without the negotiate request, each round with its own server, so
// the counts start from zero.
TEST(HubClientWithServer, LogsInWithItsQueryAndCallsBothWays)
{
    for (bool skipNegotiation : {false, true}) {
        SCOPED_TRACE(skipNegotiation ? "skipNegotiation" : "negotiated");
        EchoServer echo;
        HubConnectionOptions options;
        options.skipNegotiation = skipNegotiation;
        ClientProbe client(echo.url(QStringLiteral("anon=anon&p=b%20c&code=")), options);
        std::vector<std::string> notifies, responses;
        // Registered before the start, so that no push can arrive ahead of its handler.
        client.hub->on("NOTIFY", [&](const HubMessage &m) { notifies.push_back(m.arguments.at(0)); });
        client.hub->on("RESPONSE", [&](const HubMessage &m) { responses.push_back(m.arguments.at(0)); });
        ASSERT_TRUE(client.startAndWait()) << client.errors.join('\n').toStdString();

        ASSERT_EQ(echo.logins.size(), 1u);
        // The server sees decoded values: p=b%20c arrives as "b c", and code= stays in the list
        // with an empty value instead of being dropped.
        const QueryItems expected = {{"anon", "anon"}, {"p", "b c"}, {"code", ""}};
        EXPECT_EQ(echo.logins[0], expected);

        // Texts that must survive both directions byte for byte.
        const std::string request = R"({"OperationCode":"CHAT","Data":"CỜ TƯỚNG 🐘 \u001e \"q\""})";
        std::optional<InvocationResult> answer;
        client.hub->invoke("ClientRequest", {request}, [&](const InvocationResult &r) { answer = r; });
        ASSERT_TRUE(client.hub->send("ClientRequest", {R"({"OperationCode":"NO_ANSWER"})"}));
        // Waits for both calls: the answer proves the first, while the second gets none and shows
        // only as the second entry in requests.
        ASSERT_TRUE(waitUntil([&] { return answer.has_value() && echo.requests.size() == 2; }));
        EXPECT_EQ(answer->result, request);
        EXPECT_EQ(echo.requests[0], request);

        // sendNotify arrives under the target NOTIFY and sendResponse under RESPONSE, each with
        // the object as argument 0. The checks compare text, so a changed key order or escape
        // would fail them.
        ASSERT_TRUE(echo.server.sendNotify(echo.lastId(), R"({"OperationCode":"NOTIFY_X","Data":"ÚP"})"));
        ASSERT_TRUE(echo.server.sendResponse(echo.lastId(),
                                             R"({"OperationCode":"FIND_GAME","ErrorCode":"SUCCESS"})"));
        ASSERT_TRUE(waitUntil([&] { return notifies.size() == 1 && responses.size() == 1; }));
        EXPECT_EQ(notifies[0], R"({"OperationCode":"NOTIFY_X","Data":"ÚP"})");
        EXPECT_EQ(responses[0], R"({"OperationCode":"FIND_GAME","ErrorCode":"SUCCESS"})");

        // An end asked for by the client counts as clean on the server and leaves no error on the
        // client.
        client.hub->stop();
        ASSERT_TRUE(waitUntil([&] { return echo.closedIds.size() == 1; }));
        EXPECT_EQ(echo.closedCleanly, std::vector<bool>{true});
        EXPECT_TRUE(client.errors.isEmpty());
    }
}

// Runs each ending against a connection with one unanswered call, and checks that the call fails
// and the client ends up Closed, whatever the cause.
TEST(HubClientWithServer, ServerEndingsReachTheClientAndItsPendingCalls)
{
    struct Case
    {
        const char *name;
        std::function<void(EchoServer &)> end;
        const char *errorPart; // empty: a clean close
    };
    // 1006 is the WebSocket code for a connection that went away without a close frame, so it is
    // expected where the server aborts or stops rather than closing the connection by name.
    const std::vector<Case> cases = {
        {"close with an error",
         [](EchoServer &e) { e.server.closeConnection(e.lastId(), QStringLiteral("bye")); }, "bye"},
        {"plain close", [](EchoServer &e) { e.server.closeConnection(e.lastId()); }, ""},
        {"network failure", [](EchoServer &e) { e.server.abortConnection(e.lastId()); }, "1006"},
        {"server stops", [](EchoServer &e) { e.server.stop(); }, "1006"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EchoServer echo;
        // A server that holds its answer keeps the call pending until the end.
        std::vector<HubServer::Completion> held;
        echo.server.setRequestHandler(
            [&](const QString &, const std::string &, HubServer::Completion done) { held.push_back(done); });
        ClientProbe client(echo.url());
        ASSERT_TRUE(client.startAndWait());
        std::optional<InvocationResult> pending;
        client.hub->invoke("ClientRequest", {"{}"}, [&](const InvocationResult &r) { pending = r; });
        // Gives the call time to reach the server, so that the ending meets a call already under
        // way.
        spin(20);
        c.end(echo);
        ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
        // There is no further wait here: once the client reports its end, the pending call must
        // already have been given its result.
        ASSERT_TRUE(pending.has_value());
        EXPECT_FALSE(pending->ok());
        // An empty errorPart starts with the terminating zero and takes the else branch. The
        // pending call has failed even then, but the connection reports no error. Otherwise the
        // call carries the very text that the connection reported.
        if (*c.errorPart) {
            ASSERT_EQ(client.errors.size(), 1);
            EXPECT_TRUE(client.errors[0].contains(QLatin1String(c.errorPart)))
                << client.errors[0].toStdString();
            EXPECT_EQ(pending->error.value_or(QString()).toStdString(), client.errors[0].toStdString());
        } else {
            EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join('\n').toStdString();
        }
        EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);
    }
}

TEST(HubClientWithServer, ReconnectsWithANewTokenWhenTheServerAllowsIt)
{
    EchoServer echo;
    HubConnectionOptions options;
    options.automaticReconnect = true;
    // A single delay of zero: the one attempt listed follows at once, which keeps the test short.
    options.reconnectDelays = {milliseconds(0)};
    ClientProbe client(echo.url(QStringLiteral("gtoken=t")), options);
    ASSERT_TRUE(client.startAndWait());
    std::optional<InvocationResult> before;
    // Closes without an error text and with reconnecting allowed; the client then connects again
    // by itself, with no second start().
    ASSERT_TRUE(echo.server.closeConnection(echo.lastId(), std::nullopt, true));
    // The first connection counts as one, so two means that the reconnect has succeeded.
    ASSERT_TRUE(waitUntil([&] { return client.connectedCount == 2; }));
    ASSERT_EQ(echo.connectionIds.size(), 2);
    EXPECT_NE(echo.connectionIds[0], echo.connectionIds[1]);
    // The login query is sent again on the reconnect, so the server can identify the client anew.
    EXPECT_EQ(echo.logins[1], (QueryItems{{"gtoken", "t"}}));

    // Invocation ids keep counting across the reconnect; the server sees a working connection.
    std::optional<InvocationResult> after;
    client.hub->invoke("ClientRequest", {"[1]"}, [&](const InvocationResult &r) { after = r; });
    ASSERT_TRUE(waitUntil([&] { return after.has_value(); }));
    EXPECT_EQ(after->result, std::string("[1]"));
    // A drop followed by a successful reconnect is not reported as an end.
    EXPECT_EQ(client.closedCount, 0);
}

// Each side pings every 40 ms and gives up after 200 ms of silence, so a few late pings do no
// harm.
TEST(HubClientWithServer, KeepAlivesOnBothSidesHoldAnIdleConnection)
{
    HubServerOptions serverOptions;
    serverOptions.keepAliveInterval = milliseconds(40);
    serverOptions.clientTimeout = milliseconds(200);
    EchoServer echo(serverOptions);
    HubConnectionOptions options;
    options.keepAliveInterval = milliseconds(40);
    options.serverTimeout = milliseconds(200);
    ClientProbe client(echo.url(), options);
    ASSERT_TRUE(client.startAndWait());
    const int pingsBefore = int(std::count_if(client.messages.begin(), client.messages.end(),
                                              [](auto &m) { return m.type == Ping; }));
    // 800 ms is four times either timeout, so if the pings of one side were missing, the other
    // would have ended the connection by now.
    spin(800);
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
    EXPECT_TRUE(echo.closedIds.isEmpty());
    // Compared with the count taken before the wait, so pings that came during the start do not
    // count.
    EXPECT_GT(
        std::count_if(client.messages.begin(), client.messages.end(), [](auto &m) { return m.type == Ping; }),
        pingsBefore);
}

TEST(HubClientWithServer, AClientThatStopsPingingIsDroppedByTheServer)
{
    // The other half of the keep-alive: a client that pings less often than the server waits.
    HubServerOptions serverOptions;
    serverOptions.clientTimeout = milliseconds(150);
    EchoServer echo(serverOptions);
    HubConnectionOptions options;
    // 10 s is far beyond the server's 150 ms and also beyond the 5 s that waitUntil allows, so no
    // keep-alive ping from the client can rescue the connection while the test waits.
    options.keepAliveInterval = milliseconds(10000);
    ClientProbe client(echo.url(), options);
    ASSERT_TRUE(client.startAndWait());
    ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
    // The server's own report of the end may come a little after the client's.
    ASSERT_TRUE(waitUntil([&] { return !echo.closedCleanly.empty(); }));
    EXPECT_EQ(echo.closedCleanly, std::vector<bool>{false});
}

TEST(HubClientWithServer, ManyPushesWithCallsAlongsideKeepExactCountsAndOrder)
{
    constexpr int kPushes = 20000;
    constexpr int kCallEvery = 100;
    EchoServer echo;
    ClientProbe client(echo.url());
    int received = 0;
    bool inOrder = true;
    int answered = 0;
    bool answersMatch = true;
    // Matches only the outer Seq: inside Data the closing quote of the key is preceded by a
    // backslash, so the pattern does not fit there.
    static const QRegularExpression seq(QStringLiteral("\"Seq\":(\\d+)"));
    client.hub->on("NOTIFY", [&](const HubMessage &m) {
        const int n = seq.match(QString::fromStdString(m.arguments.at(0))).captured(1).toInt();
        // received is still the count before this push, hence the number expected: 0 for the
        // first. A lost, repeated or swapped push makes n differ, and inOrder never becomes true
        // again.
        inOrder = inOrder && n == received;
        ++received;
        if (received % kCallEvery == 0) {
            const std::string request = "{\"Seq\":" + std::to_string(received) + "}";
            // request is captured by value because the answer comes after this handler has
            // returned. With a call at 100, 200 and so on up to 20000, there are 200 in all.
            client.hub->invoke("ClientRequest", {request}, [&, request](const InvocationResult &r) {
                ++answered;
                answersMatch = answersMatch && r.result == request;
            });
        }
    });
    ASSERT_TRUE(client.startAndWait());

    // Pushed in bursts from the event loop, so the client's calls interleave with them.
    int pushed = 0;
    QTimer pusher;
    QObject::connect(&pusher, &QTimer::timeout, [&] {
        // At most 500 pushes a tick, so 20000 take 40 ticks, and between them the event loop can
        // move data on both sockets.
        for (int i = 0; i < 500 && pushed < kPushes; ++i, ++pushed) {
            // Data is a JSON text inside a JSON string, so its quotes are escaped once more; the
            // non-ASCII letters make the pushes multi-byte as well.
            const std::string body =
                R"({"OperationCode":"NOTIFY_CHAT","Data":"{\"Seq\":)" + std::to_string(pushed) +
                R"(,\"Text\":\"CỜ ÚP\"}","ErrorCode":"SUCCESS","Seq":)" + std::to_string(pushed) + "}";
            ASSERT_TRUE(echo.server.sendNotify(echo.lastId(), body));
        }
        if (pushed == kPushes)
            pusher.stop();
    });
    pusher.start(0);
    // Also stops waiting when the connection ends, so that a drop shows at once in the counts
    // below instead of after 20 s.
    ASSERT_TRUE(waitUntil(
        [&] { return (received == kPushes && answered == kPushes / kCallEvery) || client.ended(); }, 20000));
    EXPECT_EQ(received, kPushes);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(answered, kPushes / kCallEvery);
    EXPECT_TRUE(answersMatch);
    // Each answered call must have left the client's table of pending ones; a leftover would mean
    // an answer that was never matched to its call.
    EXPECT_EQ(client.hub->pendingInvocations(), 0u);
    EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join('\n').toStdString();

    client.hub->stop();
    ASSERT_TRUE(waitUntil([&] { return echo.closedIds.size() == 1; }));
    EXPECT_EQ(echo.closedCleanly, std::vector<bool>{true});
}

} // namespace
