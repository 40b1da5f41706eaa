// How the client finds its WebSocket: the negotiate request, the answers it accepts or refuses,
// redirects, and the address of the socket it then opens.

#include "client_Support.h"

#include <gtest/gtest.h>

using namespace pavonex::hub;
using namespace pavonex::hub::testing;

namespace {

// The login query has to survive unchanged on two requests. It is compared as encoded text, so
// "b%20c" must not turn into "b c" or "b+c" on the way. The version is appended to the POST, while
// the id from the negotiate answer goes on the socket address.
TEST(HubClientNegotiate, KeepsTheLoginQueryOnBothRequests)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url(QStringLiteral("/main?u=a&p=b%20c")));
    ASSERT_TRUE(client.startAndWait()) << client.errors.join('\n').toStdString();

    ASSERT_EQ(peer.negotiations.size(), 1u);
    EXPECT_EQ(peer.negotiations[0].method, "POST");
    // The path grows by "/negotiate" in front of the "?", and the caller's own items stay ahead of
    // the added one.
    EXPECT_EQ(peer.negotiations[0].target, "/main/negotiate?u=a&p=b%20c&negotiateVersion=1");
    ASSERT_EQ(peer.sockets.size(), 1u);
    EXPECT_EQ(peer.last().upgrade.target, "/main?u=a&p=b%20c&id=tok-1");
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
    EXPECT_EQ(client.hub->stateName(), QStringLiteral("Connected"));
}

TEST(HubClientNegotiate, BuildsAddressesForEveryShapeOfBase)
{
    struct Case
    {
        const char *base;
        const char *negotiate;
        const char *socket;
    };
    // A trailing slash on the base must not double up: "/main/" negotiates at "/main/negotiate",
    // yet the socket address keeps the slash and becomes "/main/?id=tok-1".
    const std::vector<Case> cases = {
        {"/main", "/main/negotiate?negotiateVersion=1", "/main?id=tok-1"},
        {"/main/", "/main/negotiate?negotiateVersion=1", "/main/?id=tok-1"},
        // A version the caller chose is left alone, and stays off the socket address all the same.
        {"/main?negotiateVersion=1&x=1", "/main/negotiate?negotiateVersion=1&x=1",
         "/main?negotiateVersion=1&x=1&id=tok-1"},
    };
    for (const Case &c : cases) {
        // The rows share the same assertions, so the trace is what tells which base failed.
        SCOPED_TRACE(c.base);
        ScriptedPeer peer;
        ClientProbe client(peer.url(QString::fromLatin1(c.base)));
        ASSERT_TRUE(client.startAndWait());
        ASSERT_EQ(peer.negotiations.size(), 1u);
        EXPECT_EQ(peer.negotiations[0].target, c.negotiate);
        EXPECT_EQ(peer.last().upgrade.target, c.socket);
    }
}

// Each row serves one negotiate body with status 200, and the token the client took from it is
// read back from the id in the upgrade request.
TEST(HubClientNegotiate, TakesTheTokenFromEveryAcceptedAnswer)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *socket;
    };
    // The last row shows why the token needs encoding: "a b&c" put in raw would end the id at "&"
    // and start a new query item, so it must arrive as "a%20b%26c".
    const std::vector<Case> cases = {
        {"token wins over id",
         R"({"negotiateVersion":1,"connectionId":"public-id","connectionToken":"secret"})",
         "/main?id=secret"},
        {"version 0 uses the id", R"({"negotiateVersion":0,"connectionId":"old-id"})", "/main?id=old-id"},
        {"unknown fields are ignored",
         R"({"foo":1,"useStatefulReconnect":false,"tokenLifetimeSeconds":9,"negotiateVersion":1,)"
         R"("connectionId":"i","connectionToken":"t","availableTransports":[{"transport":"WebSockets",)"
         R"("transferFormats":["Text"]},{"transport":"LongPolling","transferFormats":["Text"]}]})",
         "/main?id=t"},
        {"the token is escaped for the address", R"({"negotiateVersion":1,"connectionToken":"a b&c"})",
         "/main?id=a%20b%26c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        // The body is captured by reference, which holds because the table outlives the peer
        // created in this pass.
        peer.answerNegotiate = [&](const RequestHead &) { return HttpAnswer{200, c.body}; };
        ClientProbe client(peer.url());
        ASSERT_TRUE(client.startAndWait()) << client.errors.join('\n').toStdString();
        EXPECT_EQ(peer.last().upgrade.target, c.socket);
    }
}

TEST(HubClientNegotiate, RefusedAnswersFailTheStartWithoutASocket)
{
    struct Case
    {
        const char *name;
        HttpAnswer answer;
        // A fragment looked for inside the error text, so the rest of the wording may change
        // without breaking the row.
        const char *errorPart;
    };
    // The "server error" row carries a usable token on purpose: the status must decide before the
    // body is considered. The last row has a token as well, but is refused because WebSockets is
    // not among the offered transports.
    const std::vector<Case> cases = {
        {"error body with 200", {200, R"({"error":"x"})"}, "x"},
        {"not found", {404, "{}"}, "404"},
        {"server error", {500, R"({"connectionToken":"t"})"}, "500"},
        {"not JSON", {200, "<html>"}, "not a JSON object"},
        {"no token", {200, R"({"negotiateVersion":1})"}, "no connection token"},
        {"no WebSockets offered",
         {200,
          R"({"negotiateVersion":1,"connectionToken":"t","availableTransports":[{"transport":"LongPolling"}]})"},
         "available transports"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        peer.answerNegotiate = [&](const RequestHead &) { return c.answer; };
        ClientProbe client(peer.url());
        EXPECT_FALSE(client.startAndWait());
        ASSERT_EQ(client.errors.size(), 1);
        EXPECT_TRUE(client.errors[0].contains(QLatin1String(c.errorPart))) << client.errors[0].toStdString();
        // A start that fails still reports its end exactly once, with a single error, and leaves
        // the connection in the Closed state.
        EXPECT_EQ(client.closedCount, 1);
        EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);
        EXPECT_TRUE(peer.sockets.empty());
    }
    // The error body is the server's reason, word for word.
    ScriptedPeer peer;
    // The table only looks for "x" somewhere in the error, which a longer message could also
    // satisfy. This run demands that the whole error is "x".
    peer.answerNegotiate = [](const RequestHead &) { return HttpAnswer{200, R"({"error":"x"})"}; };
    ClientProbe client(peer.url());
    client.startAndWait();
    // With no error recorded, value(0) yields an empty string, so the comparison fails instead of
    // reading out of range.
    EXPECT_EQ(client.errors.value(0), QStringLiteral("x"));
}

TEST(HubClientNegotiate, FollowsRedirectsWithTheirAccessToken)
{
    ScriptedPeer peer;
    // A chain of ten redirects, each with its own path, query and token, so that a value left over
    // from an earlier hop shows up in the checks below.
    peer.answerNegotiate = [&](const RequestHead &head) {
        // The current request is already in the list when this runs, so the first answer sees 1
        // and points to "/hop1?q=1". Entry 3 of the list is therefore the request to hop 3.
        const int hop = int(peer.negotiations.size());
        if (hop <= 10) {
            const QByteArray next = peer.url(QStringLiteral("/hop%1?q=%1").arg(hop)).toEncoded();
            return HttpAnswer{200, R"({"url":")" + next + R"(","accessToken":"bearer-)" +
                                       QByteArray::number(hop) + R"("})"};
        }
        return HttpAnswer{200, R"({"negotiateVersion":1,"connectionToken":"final"})"};
    };
    ClientProbe client(peer.url(QStringLiteral("/main?login=1")));
    ASSERT_TRUE(client.startAndWait()) << client.errors.join('\n').toStdString();

    // The first request plus ten redirects makes eleven; the eleventh is the one that gets the
    // final token.
    ASSERT_EQ(peer.negotiations.size(), 11u);
    EXPECT_EQ(peer.negotiations[0].target, "/main/negotiate?login=1&negotiateVersion=1");
    // Nothing has issued a token before the first answer, so the first request must go out without
    // the header.
    EXPECT_FALSE(peer.negotiations[0].headers.contains("authorization"));
    // A redirect replaces the query as well as the path: "login=1" is gone and only the redirect's
    // "q=3" remains.
    EXPECT_EQ(peer.negotiations[3].target, "/hop3/negotiate?q=3&negotiateVersion=1");
    EXPECT_EQ(peer.negotiations[3].headers.value("authorization"), "Bearer bearer-3");
    // The socket goes where the last redirect pointed, with the last token.
    EXPECT_EQ(peer.last().upgrade.target, "/hop10?q=10&id=final");
    EXPECT_EQ(peer.last().upgrade.headers.value("authorization"), "Bearer bearer-10");
}

// The peer redirects to itself every time, so only the client's own limit can end the start.
TEST(HubClientNegotiate, StopsAnEndlessRedirectLoop)
{
    ScriptedPeer peer;
    peer.answerNegotiate = [&](const RequestHead &) {
        return HttpAnswer{200, R"({"url":")" + peer.url().toEncoded() + R"(","accessToken":"t"})"};
    };
    ClientProbe client(peer.url());
    EXPECT_FALSE(client.startAndWait(20000));
    ASSERT_EQ(client.errors.size(), 1);
    EXPECT_TRUE(client.errors[0].contains(QLatin1String("redirection limit")))
        << client.errors[0].toStdString();
    // The first request and 100 followed redirects; the redirect in the 101st answer is the one
    // refused.
    EXPECT_EQ(peer.negotiations.size(), 101u);
    EXPECT_TRUE(peer.sockets.empty());
}

// Without a negotiate answer there is no token, so the socket address is the given one with no id
// added.
TEST(HubClientNegotiate, SkipNegotiationConnectsStraightToTheHub)
{
    ScriptedPeer peer;
    HubConnectionOptions options;
    options.skipNegotiation = true;
    ClientProbe client(peer.url(QStringLiteral("/main?u=a")), options);
    ASSERT_TRUE(client.startAndWait());
    EXPECT_TRUE(peer.negotiations.empty());
    EXPECT_EQ(peer.last().upgrade.target, "/main?u=a");
}

TEST(HubClientNegotiate, AnUnreachableServerFailsTheStart)
{
    // Listening on port 0 makes the system pick an unused port. The inner scope then closes the
    // listener, which leaves a port number that should refuse connections.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        freePort = probe.serverPort();
    }
    ClientProbe client(QUrl(QStringLiteral("http://127.0.0.1:%1/main?gtoken=secret-token").arg(freePort)));
    EXPECT_FALSE(client.startAndWait());
    ASSERT_EQ(client.errors.size(), 1);
    EXPECT_TRUE(client.errors[0].contains(QLatin1String("negotiation"))) << client.errors[0].toStdString();
    // The address holds a login token in its query, and the error text must not repeat it.
    EXPECT_FALSE(client.errors[0].contains(QLatin1String("secret-token")));
    EXPECT_EQ(client.closedCount, 1);
}

} // namespace
