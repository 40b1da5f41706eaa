// The hub server against raw peers over loopback: negotiate, upgrade, handshake, framing,
// invocations, keep-alive, timeouts and close, as the SignalR JSON hub protocol requires them.

#include "platform/hub/HubProtocol.h"
#include "platform/hub/WebSocketFrames.h"
#include "server/hub/HubServer.h"
#include "support/RawHubPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <poll.h>

using namespace std::chrono_literals;
using pavonex::hub::parseMessage;
using pavonex::server::HubServer;
using pavonex::server::QueryItems;
using pavonex::test::rawHttp;
using pavonex::test::RawHubPeer;
using pavonex::test::upgradeRequest;

namespace {

// The trailing \x1e is the record separator of the JSON hub protocol. It is part of the constant,
// so a test can send the handshake alone or put further records straight behind it in the same
// frame.
const QByteArray kHandshake = "{\"protocol\":\"json\",\"version\":1}\x1e";
// Compared byte for byte with a received record. It has no separator at its end, because the peer
// hands out its records with the separator already taken off.
const QByteArray kCloseWithError = R"({"type":7,"error":"Connection closed with an error."})";

// Builds a complete ClientRequest record, separator included, which is why tests that need the
// bare JSON cut off the last byte with chopped(1). The argument goes in as raw JSON text: pass "1"
// for a number and "\"x\"" for a string. A null id leaves the record without an invocationId, so
// the server owes no completion for it.
QByteArray request(const char *id, const char *argument = "{\"OperationCode\":\"X\"}")
{
    // The null check has to come before the string_view is made, since building a string_view from
    // a null pointer is undefined behaviour.
    const std::string record = pavonex::hub::writeInvocation(
        "ClientRequest", {argument}, id ? std::optional<std::string_view>(id) : std::nullopt);
    return QByteArray::fromStdString(record);
}

// Text that does not parse yields -1, which matches no message type, so a comparison in a test
// fails cleanly instead of reading an empty parse result.
int typeOf(const QByteArray &record)
{
    const auto parsed = parseMessage(record.toStdString());
    return parsed ? parsed->type : -1;
}

// One connectionClosed signal, copied by value so that a test can look at it after the connection
// itself is gone.
struct Closed
{
    QString id;
    bool clean;
    QString detail;
};

// Common fixture: one server on a free loopback port, with its signals and requests recorded in
// lists that tests poll. Call start() or startWith() before the other helpers, because they read
// the port from the server. Nearly all waiting goes through QTest::qWaitFor, which keeps the event
// loop running while a condition is pending.
class HubServerTest : public ::testing::Test
{
protected:
    // Timings are long unless a test shrinks the one it is about.
    void start(HubServer::Options options = longTimings())
    {
        // The signals and the request handler are hooked up before the server begins to listen, so
        // that no connection can come in unrecorded.
        server = std::make_unique<HubServer>(options);
        QObject::connect(server.get(), &HubServer::connectionEstablished,
                         [this](const QString &id, const QueryItems &query) {
                             established.append(id);
                             loginQueries.append(query);
                         });
        QObject::connect(server.get(), &HubServer::connectionClosed,
                         [this](const QString &id, bool clean, const QString &detail) {
                             closed.append({id, clean, detail});
                         });
        // Echoes the argument as the result, so tests see what the handler was given.
        server->setRequestHandler(
            [this](const QString &id, const std::string &argument, HubServer::Completion c) {
                requests.append(QByteArray::fromStdString(argument));
                // The member is looked up on each request rather than copied here, so a test may
                // set it before or after start(). While it is empty, the argument is echoed.
                if (handler)
                    handler(id, argument, c);
                else
                    c.sendResult(argument);
            });
        // Port 0 lets the system pick a free port, which wsUrl() and the raw requests then read
        // back. That keeps test processes running side by side from colliding. A failed ASSERT
        // returns from start() alone, not from the test that called it.
        ASSERT_TRUE(server->start(QHostAddress::LocalHost, 0)) << server->errorString().toStdString();
    }

    // Starts from longTimings() so that a test names just the option it is about. The others keep
    // values that cannot fire within the test.
    void startWith(const std::function<void(HubServer::Options &)> &adjust)
    {
        HubServer::Options options = longTimings();
        adjust(options);
        start(options);
    }

    // These values lie far beyond the 5-second waits used here. A stray ping or timeout would add
    // records or closes, and many tests address records by index or count them exactly. Options
    // not set here, such as tokenLifetime and maxRecordSize, keep their defaults.
    static HubServer::Options longTimings()
    {
        HubServer::Options options;
        options.keepAliveInterval = 60s;
        options.clientTimeout = 120s;
        options.handshakeTimeout = 60s;
        return options;
    }

    // Give the query without its leading '?', and already percent-encoded, since it is pasted into
    // the URL as it stands.
    QUrl wsUrl(const QByteArray &query = {}) const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/main").arg(server->port()) +
                    (query.isEmpty() ? QString() : '?' + QString::fromUtf8(query)));
    }

    // An unexpected status is recorded as a failure but does not stop the caller. If the body is
    // not a JSON object, the result is an empty one, and looking up the token or id in it gives an
    // empty string.
    QJsonObject negotiate(const QByteArray &query)
    {
        const auto answer = rawHttp(server->port(), "POST /main/negotiate?" + query +
                                                        " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(answer.status, 200);
        return QJsonDocument::fromJson(answer.body).object();
    }

    // A peer past the handshake (skipNegotiation unless a query with id= is given).
    std::unique_ptr<RawHubPeer> connectedPeer(const QByteArray &query = {})
    {
        auto peer = std::make_unique<RawHubPeer>();
        EXPECT_TRUE(peer->open(wsUrl(query)));
        // The server's handshake reply is the first entry in the peer's records. Tests therefore
        // find what they are about from index 1 on, and wait for one record more than they expect:
        // three answers mean waitForRecords(4).
        EXPECT_TRUE(peer->handshake());
        // Waits until the server has reported a connection, so callers can use established.first()
        // as soon as they have the peer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !established.isEmpty(); }, 5000));
        return peer;
    }

    // Waits for the Close message with an error, then the close frame.
    static void expectClosedWithError(RawHubPeer &peer)
    {
        // waitForRecord gives the index of the first match, or a negative number when none came.
        // The order matters here: the record has to arrive before the socket goes down, and the
        // close code is read after the disconnect.
        EXPECT_GE(peer.waitForRecord([](const QByteArray &r) { return r == kCloseWithError; }), 0);
        EXPECT_TRUE(peer.waitForDisconnected());
        EXPECT_EQ(peer.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }

    // The server goes first: stopping it reports closes into the lists below.
    void TearDown() override { server.reset(); }

    // Succeeds on n or more closes. A test that needs exactly n has to compare the size as well,
    // after giving a surplus signal the time to show up.
    bool waitClosedCount(qsizetype n)
    {
        return QTest::qWaitFor([&] { return closed.size() >= n; }, 5000);
    }

    // Declared before the lists, so plain member destruction would destroy the lists first and
    // leave the server's closing signals writing into dead objects. TearDown() resets the server
    // early for that reason.
    std::unique_ptr<HubServer> server;
    std::function<void(const QString &, const std::string &, HubServer::Completion)> handler;
    // In the order the server reported them, so a test with two peers takes established[0] for the
    // first one it connected and established[1] for the second.
    QList<QString> established;
    QList<QueryItems> loginQueries;
    QList<Closed> closed;
    // The argument of each dispatched request as the server passed it on, in order of dispatch. It
    // is filled even when a test sets its own handler.
    QList<QByteArray> requests;
};

// ---- Negotiate (case 13) ----

struct NegotiateCase
{
    // Becomes the suffix of the test's name through the lambda at the end of the instantiation.
    // GoogleTest accepts letters, digits and underscores there, and the names within one suite
    // must be distinct.
    const char *name;
    QByteArray method;
    QByteArray query;
    int status;
    // Rows with a status other than 200 do not use this value, because the test returns before
    // comparing it.
    int version; // -1: an {"error":…} body
};

class NegotiateTest : public HubServerTest, public ::testing::WithParamInterface<NegotiateCase>
{};

TEST_P(NegotiateTest, VersionsAndMethods)
{
    start();
    const NegotiateCase &c = GetParam();
    const auto answer = rawHttp(server->port(), c.method + " /main/negotiate" + c.query +
                                                    " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(answer.status, c.status) << answer.head.toStdString();
    // The rows that are not 200 are the 405 ones, and HTTP requires such an answer to name the
    // methods that are allowed.
    if (c.status != 200) {
        EXPECT_TRUE(answer.head.contains("Allow: POST"));
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    // A refused version still comes with status 200 and the reason in the body. The size check
    // makes sure that no connection id or token is handed out next to the error.
    if (c.version < 0) {
        EXPECT_TRUE(body.value("error").isString());
        EXPECT_EQ(body.size(), 1);
        return;
    }
    // The default of -1 keeps a missing or non-numeric field apart from a real version 0, which
    // toInt() alone would also report as 0.
    EXPECT_EQ(body.value("negotiateVersion").toInt(-1), c.version);
    EXPECT_FALSE(body.value("connectionId").toString().isEmpty());
    // Version 0 answers with a connection id alone, and that id then serves as the token. From
    // version 1 on the two are separate values.
    EXPECT_EQ(body.contains("connectionToken"), c.version == 1);
    EXPECT_EQ(body.value("availableTransports").toArray().first().toObject().value("transport").toString(),
              "WebSockets");
}

// A version that is too high is lowered to the highest one supported, so 5 is answered as 1. A
// negative one is not raised to 0: -1 is refused in the same way as the text "abc".
INSTANTIATE_TEST_SUITE_P(
    Negotiate, NegotiateTest,
    ::testing::Values(NegotiateCase{"no_version_is_0", "POST", "", 200, 0},
                      NegotiateCase{"version_1", "POST", "?a=b&negotiateVersion=1", 200, 1},
                      NegotiateCase{"version_5_clamped", "POST", "?negotiateVersion=5", 200, 1},
                      NegotiateCase{"version_abc_error", "POST", "?negotiateVersion=abc", 200, -1},
                      NegotiateCase{"version_below_0_error", "POST", "?negotiateVersion=-1", 200, -1},
                      NegotiateCase{"get_not_allowed", "GET", "?negotiateVersion=1", 405, 0},
                      NegotiateCase{"put_not_allowed", "PUT", "", 405, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HubServerTest, TokensAreUrlSafeAndDistinct)
{
    start();
    const QString first = negotiate("negotiateVersion=1").value("connectionToken").toString();
    const QString second = negotiate("negotiateVersion=1").value("connectionToken").toString();
    EXPECT_NE(first, second);
    // Percent-encoding leaves just the unreserved characters as they are. A token that comes out
    // unchanged can be put into a URL without escaping, which the tests here rely on when they
    // append it to "id=".
    for (const QString &token : {first, second})
        EXPECT_EQ(QString::fromLatin1(QUrl::toPercentEncoding(token)), token);
}

// Login in both requests, encoded differently: %20 in the WebSocket URL, '+' in negotiate.
TEST_F(HubServerTest, LoginQueryIsDecodedFromBothRequests)
{
    start();
    const QString token =
        negotiate("gtoken=a+b&p=x%2By&negotiateVersion=1").value("connectionToken").toString();
    // The upgrade repeats gtoken, adds rc and leaves out p, so the result shows how the two
    // queries are merged.
    auto peer = connectedPeer("gtoken=a%20b&rc=true&id=" + token.toLatin1());
    ASSERT_EQ(loginQueries.size(), 1);
    // The upgrade's items come first, followed by those that just the negotiate request had.
    // gtoken appears in both and is kept once. Both "a+b" and "a%20b" decode to "a b", while
    // "x%2By" becomes "x+y", so the escape must not be decoded first and then have its plus turned
    // into a space.
    const QueryItems expected = {{"gtoken", "a b"}, {"rc", "true"}, {"p", "x+y"}};
    EXPECT_EQ(loginQueries.first(), expected);
    const auto info = server->connection(established.first());
    ASSERT_TRUE(info);
    EXPECT_FALSE(pavonex::server::queryValue(info->query, u"id")); // the token travels no further
    EXPECT_NE(info->connectionId, token);
}

// ---- Upgrade rules (case 14) ----

struct UpgradeCase
{
    const char *name;
    QByteArray pathAndQuery; // TOKEN is replaced by a fresh negotiated token
    int status;
};

class UpgradeTest : public HubServerTest, public ::testing::WithParamInterface<UpgradeCase>
{};

TEST_P(UpgradeTest, Answers)
{
    start();
    QByteArray target = GetParam().pathAndQuery;
    // A token is negotiated for every row, even if its target has no placeholder. The replacement
    // is case-sensitive, so "nosuchtoken" stays as written and reaches the server as an unknown
    // id.
    target.replace("TOKEN", negotiate("negotiateVersion=1").value("connectionToken").toString().toLatin1());
    EXPECT_EQ(rawHttp(server->port(), upgradeRequest(target)).status, GetParam().status);
}

// An absent id and an empty one both mean that the client skipped negotiation, so the upgrade
// succeeds. An id that is present but unknown is refused with 404, and a valid token does not help
// on a path other than /main.
INSTANTIATE_TEST_SUITE_P(Upgrade, UpgradeTest,
                         ::testing::Values(UpgradeCase{"fresh_token", "/main?u=1&id=TOKEN", 101},
                                           UpgradeCase{"missing_id_is_skip_negotiation", "/main?u=1", 101},
                                           UpgradeCase{"empty_id_is_skip_negotiation", "/main?u=1&id=", 101},
                                           UpgradeCase{"unknown_id", "/main?id=nosuchtoken", 404},
                                           UpgradeCase{"other_path", "/other?id=TOKEN", 404}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HubServerTest, TokenIsSingleUseAndGoneWithItsConnection)
{
    start();
    const QByteArray token = negotiate("negotiateVersion=1").value("connectionToken").toString().toLatin1();
    auto peer = connectedPeer("id=" + token);
    // While the connection lives, its token is known but taken, which gives 409 rather than the
    // 404 of an unknown token.
    EXPECT_EQ(rawHttp(server->port(), upgradeRequest("/main?id=" + token)).status, 409);
    peer->sendText("{\"type\":7}\x1e");
    // The wait is needed: before the close has been reported, the token could still count as taken
    // and the next upgrade would be answered with 409.
    ASSERT_TRUE(waitClosedCount(1));
    EXPECT_EQ(rawHttp(server->port(), upgradeRequest("/main?id=" + token)).status, 404);
}

// The token is negotiated but no connection uses it. After its lifetime it is answered exactly
// like one that was never issued.
TEST_F(HubServerTest, UnusedTokenExpires)
{
    startWith([](HubServer::Options &o) { o.tokenLifetime = 50ms; });
    const QByteArray token = negotiate("negotiateVersion=1").value("connectionToken").toString().toLatin1();
    QTest::qWait(80); // past the shrunken lifetime
    EXPECT_EQ(rawHttp(server->port(), upgradeRequest("/main?id=" + token)).status, 404);
}

TEST_F(HubServerTest, Version0UsesTheConnectionIdAsToken)
{
    start();
    const QByteArray id = negotiate("").value("connectionId").toString().toLatin1();
    auto peer = connectedPeer("id=" + id);
    // value(0) gives an empty string when nothing was established, so the test fails on the
    // comparison, whereas first() must not be called on an empty list.
    EXPECT_EQ(established.value(0), QString::fromLatin1(id));
}

// ---- Handshake (cases 9, 10, 11, 12) ----

TEST_F(HubServerTest, HandshakeSplitOverTwoFrames)
{
    start();
    RawHubPeer peer;
    ASSERT_TRUE(peer.open(wsUrl()));
    peer.sendText("{\"protocol\":\"js");
    // The cut falls inside the word "json", so neither frame is valid JSON alone. The separator
    // ends a record, not the frame boundary, and the server has to hold the first part until the
    // second one brings it.
    peer.sendText("on\",\"version\":1}\x1e");
    ASSERT_TRUE(peer.waitForRecords(1));
    // An empty object is the protocol's sign of a successful handshake. A refusal has an "error"
    // field instead.
    EXPECT_EQ(peer.records().first(), "{}");
    EXPECT_TRUE(QTest::qWaitFor([&] { return established.size() == 1; }, 5000));
}

struct HandshakeErrorCase
{
    const char *name;
    QByteArray frame;
    QByteArray errorPart;
};

class HandshakeErrorTest : public HubServerTest, public ::testing::WithParamInterface<HandshakeErrorCase>
{};

TEST_P(HandshakeErrorTest, AnswersErrorThenCloses)
{
    // Small enough that the 302 bytes of the over_size_limit row (300 blanks and "{}") go past it,
    // while the other rows stay well below and fail for their own reasons.
    startWith([](HubServer::Options &o) { o.maxRecordSize = 256; });
    RawHubPeer peer;
    ASSERT_TRUE(peer.open(wsUrl()));
    peer.sendText(GetParam().frame);
    ASSERT_TRUE(peer.waitForRecords(1));
    const QJsonObject answer = QJsonDocument::fromJson(peer.records().first()).object();
    // A refused handshake is answered with the error and nothing else. The text is then matched in
    // part, so a row needs to spell out just the piece that tells its cause apart.
    EXPECT_EQ(answer.size(), 1);
    EXPECT_TRUE(answer.value("error").toString().contains(GetParam().errorPart))
        << peer.records().first().toStdString();
    EXPECT_TRUE(peer.waitForDisconnected());
    EXPECT_TRUE(established.isEmpty());
    EXPECT_TRUE(closed.isEmpty()); // never established, so never reported closed
}

// Broken JSON and a missing version share the general error text. The over_size_limit frame
// carries no separator, so the server has to refuse on the size of what it has buffered instead of
// waiting for a record end that does not come.
INSTANTIATE_TEST_SUITE_P(
    Handshake, HandshakeErrorTest,
    ::testing::Values(
        HandshakeErrorCase{"messagepack", "{\"protocol\":\"messagepack\",\"version\":1}\x1e",
                           "The protocol 'messagepack' is not supported."},
        HandshakeErrorCase{"version_99", "{\"protocol\":\"json\",\"version\":99}\x1e", "version 99"},
        HandshakeErrorCase{"invalid_json", "{\"protocol\":\x1e", "unexpected error"},
        HandshakeErrorCase{"missing_version", "{\"protocol\":\"json\"}\x1e", "unexpected error"},
        HandshakeErrorCase{"over_size_limit", QByteArray(300, ' ') + "{}", "Handshake was canceled."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HubServerTest, HandshakeAndFirstInvocationInOneFrame)
{
    start();
    RawHubPeer peer;
    ASSERT_TRUE(peer.open(wsUrl()));
    // The bytes behind the handshake's separator already belong to the hub messages. If they were
    // discarded with the handshake, the wait for a second record would time out.
    peer.sendText(kHandshake + request("1"));
    ASSERT_TRUE(peer.waitForRecords(2));
    EXPECT_EQ(peer.records()[0], "{}");
    EXPECT_EQ(peer.records()[1], R"({"type":3,"invocationId":"1","result":{"OperationCode":"X"}})");
    EXPECT_EQ(requests.size(), 1);
}

TEST_F(HubServerTest, NoHandshakeInTimeGetsErrorAndClose)
{
    // The peer opens the WebSocket and then stays silent, so what runs out is the time allowed
    // between upgrade and handshake.
    startWith([](HubServer::Options &o) { o.handshakeTimeout = 50ms; });
    RawHubPeer peer;
    ASSERT_TRUE(peer.open(wsUrl()));
    ASSERT_TRUE(peer.waitForRecords(1));
    EXPECT_EQ(peer.records().first(), R"({"error":"Handshake was canceled."})");
    EXPECT_TRUE(peer.waitForDisconnected());
}

// ---- Framing (cases 16, 17, 19, 20, 24) ----

TEST_F(HubServerTest, ThreeRecordsInOneMessageInOrder)
{
    start();
    auto peer = connectedPeer();
    peer->sendText(request("a", "1") + request("b", "2") + request("c", "3"));
    ASSERT_TRUE(peer->waitForRecords(4));
    // Dispatch order is checked separately from the order of the answers in the next comparison,
    // since either could be right while the other is not.
    EXPECT_EQ(requests, (QList<QByteArray>{"1", "2", "3"}));
    EXPECT_EQ(peer->records().mid(1), (QList<QByteArray>{R"({"type":3,"invocationId":"a","result":1})",
                                                         R"({"type":3,"invocationId":"b","result":2})",
                                                         R"({"type":3,"invocationId":"c","result":3})"}));
}

TEST_F(HubServerTest, RecordSplitOverThreeMessagesIsProcessedOnce)
{
    start();
    auto peer = connectedPeer();
    // Cut after 10 and after 30 bytes, so the separator arrives with the last piece alone. A
    // server that handled the buffer again on each message would show up as more than one entry in
    // requests.
    const QByteArray whole = request("s", "{\"k\":\"split\"}");
    peer->sendText(whole.left(10));
    peer->sendText(whole.mid(10, 20));
    peer->sendText(whole.mid(30));
    ASSERT_TRUE(peer->waitForRecords(2));
    EXPECT_EQ(requests, QList<QByteArray>{"{\"k\":\"split\"}"});
    EXPECT_EQ(peer->records()[1], R"({"type":3,"invocationId":"s","result":{"k":"split"}})");
}

// Records of many sizes, past the point where queued records are flushed, each message ending
// with a separator and holding whole records only.
TEST_F(HubServerTest, OutgoingMessagesHoldWholeRecordsOnly)
{
    start();
    auto peer = connectedPeer();
    const QString id = established.first();
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; ++i) {
        // The padding runs from 0 to 2999 characters and wraps unevenly: i = 81 gives 2997, i = 82
        // gives 3034 % 3000 = 34. Large and small records therefore meet at changing places in the
        // outgoing messages. The number n lets the reader check that none was lost or moved.
        const std::string body =
            "{\"n\":" + std::to_string(i) + ",\"pad\":\"" + std::string((i * 37) % 3000, 'p') + "\"}";
        // Odd numbers go out as NOTIFY and even ones as RESPONSE, and the check below expects the
        // same alternation. That also proves that the two kinds share one order.
        ASSERT_TRUE(i % 2 ? server->sendNotify(id, body) : server->sendResponse(id, body));
    }
    ASSERT_TRUE(peer->waitForRecords(1 + kCount));
    for (const QByteArray &message : peer->messages())
        ASSERT_TRUE(message.endsWith('\x1e'));
    // Holds what came after the last separator. Anything left here would be a record that was cut
    // off.
    EXPECT_TRUE(peer->pendingTail().isEmpty());
    for (int i = 0; i < kCount; ++i) {
        const auto parsed = parseMessage(peer->records()[1 + i].toStdString());
        ASSERT_TRUE(parsed) << parsed.error;
        EXPECT_EQ(parsed->target, i % 2 ? "NOTIFY" : "RESPONSE");
        // Pushes carry no invocation id, so the client does not owe a completion for them.
        EXPECT_FALSE(parsed->invocationId);
        // An ASSERT rather than an EXPECT, because the next check reads arguments[0].
        ASSERT_EQ(parsed->arguments.size(), 1u);
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(parsed->arguments[0]))
                      .object()
                      .value("n")
                      .toInt(),
                  i);
    }
}

TEST_F(HubServerTest, RecordsInAnyKeyOrder)
{
    start();
    auto peer = connectedPeer();
    // JSON objects have no key order, so "type" may come last, as in the first and third record.
    // The parser cannot count on knowing the message type before it reads the other fields.
    const QList<QByteArray> records = {
        R"({"target":"ClientRequest","arguments":[1],"invocationId":"0","type":1})",
        R"({"arguments":[2],"type":1,"invocationId":"1","target":"ClientRequest"})",
        R"({"invocationId":"2","arguments":[3],"target":"ClientRequest","type":1})",
    };
    for (const QByteArray &record : records)
        peer->sendText(record + '\x1e');
    ASSERT_TRUE(peer->waitForRecords(4));
    EXPECT_EQ(requests, (QList<QByteArray>{"1", "2", "3"}));
    EXPECT_EQ(peer->records()[3], R"({"type":3,"invocationId":"2","result":3})");
}

TEST_F(HubServerTest, BinaryFramesAreAccepted)
{
    start();
    RawHubPeer peer;
    ASSERT_TRUE(peer.open(wsUrl()));
    peer.sendBinary(kHandshake);
    peer.sendBinary(request("b"));
    ASSERT_TRUE(peer.waitForRecords(2));
    EXPECT_EQ(peer.records()[1], R"({"type":3,"invocationId":"b","result":{"OperationCode":"X"}})");
    EXPECT_FALSE(peer.binaryFlags().contains(true)); // answers are text frames
}

// ---- Ignored and malformed input (cases 21, 22, 23) ----

TEST_F(HubServerTest, UnknownTypesPropertiesAndHeadersAreIgnored)
{
    start();
    auto peer = connectedPeer();
    // The first three records have to pass without an answer and without closing the connection.
    // The fourth is a valid call with extra fields, and finding its completion at index 1 shows
    // that nothing was sent for the ones ahead of it.
    peer->sendText(
        "{\"type\":42,\"foo\":1}\x1e"
        "{\"type\":8,\"sequenceId\":1}\x1e"
        "{\"type\":3,\"invocationId\":\"nobody\",\"result\":1}\x1e"
        R"({"type":1,"invocationId":"h","target":"ClientRequest","arguments":[{}],"headers":{"a":"b"},"x":[1]})"
        "\x1e");
    ASSERT_TRUE(peer->waitForRecords(2));
    EXPECT_EQ(peer->records()[1], R"({"type":3,"invocationId":"h","result":{}})");
    EXPECT_TRUE(peer->isConnected());
}

struct MalformedCase
{
    const char *name;
    QByteArray frame;
};

class MalformedTest : public HubServerTest, public ::testing::WithParamInterface<MalformedCase>
{};

// The offender gets a Close with an error and a close frame; a bystander keeps working.
TEST_P(MalformedTest, ClosesWithErrorAndSparesOthers)
{
    // The two oversized rows use 1100 characters, which is past this limit. The remaining rows are
    // far shorter, so it is their content that gets them refused.
    startWith([](HubServer::Options &o) { o.maxRecordSize = 1024; });
    auto bystander = connectedPeer();
    auto offender = connectedPeer();
    ASSERT_EQ(established.size(), 2);
    offender->sendText(GetParam().frame);
    expectClosedWithError(*offender);
    ASSERT_TRUE(waitClosedCount(1));
    // The offender connected second, so its id is at index 1.
    EXPECT_EQ(closed.first().id, established[1]);
    EXPECT_FALSE(closed.first().clean);

    bystander->sendText(request("still"));
    ASSERT_TRUE(bystander->waitForRecords(2));
    EXPECT_EQ(typeOf(bystander->records()[1]), 3);
    // By now the bystander has had a full round trip after the failure, so a second close caused
    // by the bad frame would have had time to be counted.
    EXPECT_EQ(closed.size(), 1);
}

// Each row breaks one rule: broken JSON, a separator with nothing before it, a type that is absent
// or a string, no arguments, an array in place of an object, or a result together with an error.
// The last two cover size, once for a finished record and once for a buffer that outgrows the
// limit before any separator has arrived.
INSTANTIATE_TEST_SUITE_P(
    Malformed, MalformedTest,
    ::testing::Values(
        MalformedCase{"invalid_json", "{\"type\":1,\x1e"}, MalformedCase{"empty_record", "\x1e"},
        MalformedCase{"missing_type", "{\"target\":\"ClientRequest\",\"arguments\":[]}\x1e"},
        MalformedCase{"string_type", "{\"type\":\"1\",\"target\":\"ClientRequest\",\"arguments\":[]}\x1e"},
        MalformedCase{"invocation_without_arguments", "{\"type\":1,\"target\":\"ClientRequest\"}\x1e"},
        MalformedCase{"not_an_object", "[1,2]\x1e"},
        MalformedCase{"completion_with_result_and_error",
                      "{\"type\":3,\"invocationId\":\"1\",\"result\":1,\"error\":\"e\"}\x1e"},
        MalformedCase{"record_over_limit", request("big", ("\"" + std::string(1100, 'x') + "\"").c_str())},
        MalformedCase{"record_over_limit_without_separator_yet", QByteArray(1100, ' ')}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HubServerTest, RecordAtTheLimitIsAccepted)
{
    startWith([](HubServer::Options &o) { o.maxRecordSize = 1024; });
    auto peer = connectedPeer();
    QByteArray record = request("fit", "\"\"");
    // The separator does not count towards the limit. Putting 1024 - (size - 1) letters between
    // the quotes fills the record to exactly 1024 bytes plus its separator. A record of 75 bytes,
    // for example, has 74 without the separator, gets 950 letters and ends at 1025.
    record.insert(record.indexOf("\"\"") + 1, QByteArray(1024 - (record.size() - 1), 'y'));
    ASSERT_EQ(record.size(), 1025);
    peer->sendText(record);
    ASSERT_TRUE(peer->waitForRecords(2));
    EXPECT_EQ(typeOf(peer->records()[1]), 3);
}

// ---- Text (case 25) ----

TEST_F(HubServerTest, NonAsciiRoundTripsUnchanged)
{
    start();
    auto peer = connectedPeer();
    const QByteArray argument = "{\"s\":\"CỜ TƯỚNG 🙂\",\"e\":\"\\u001e\\n\\\"\"}";
    peer->sendText(request("u", argument.constData()));
    ASSERT_TRUE(peer->waitForRecords(2));
    EXPECT_EQ(requests.first(), argument);
    EXPECT_EQ(peer->records()[1], R"({"type":3,"invocationId":"u","result":)" + argument + "}");
    // Pushes take a different way out than completions, so the same text is checked on that path
    // too.
    ASSERT_TRUE(server->sendNotify(established.first(), argument.toStdString()));
    ASSERT_TRUE(peer->waitForRecords(3));
    EXPECT_EQ(peer->records()[2], R"({"type":1,"target":"NOTIFY","arguments":[)" + argument + "]}");
}

// ---- Invocations (cases 31, 32) ----

struct InvocationCase
{
    const char *name;
    QByteArray record;
    QByteArray answer; // empty: nothing comes back
    // How often the handler runs for this record, not counting the probe.
    int dispatched;
};

class InvocationTest : public HubServerTest, public ::testing::WithParamInterface<InvocationCase>
{};

TEST_P(InvocationTest, AnswersOnlyWhatHasAnId)
{
    start();
    auto peer = connectedPeer();
    // The separator is added here, which is why the rows built with request() have theirs chopped
    // off.
    peer->sendText(GetParam().record + '\x1e');
    // A call with an id behind it: when its answer comes, anything due before it has come too.
    peer->sendText(request("probe", "0"));
    ASSERT_TRUE(peer->waitForRecord([](const QByteArray &r) { return r.contains("\"probe\""); }) >= 0);
    QList<QByteArray> answers = peer->records().mid(1);
    // What remains after dropping the handshake reply at the front and the probe's answer at the
    // end is what the record under test produced.
    answers.removeLast();
    EXPECT_EQ(answers,
              GetParam().answer.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{GetParam().answer});
    EXPECT_EQ(requests.size(), GetParam().dispatched + 1);
    EXPECT_TRUE(peer->isConnected());
}

// A call that cannot be dispatched gets an error completion if it has an id, and is dropped
// silently if it has none. In both cases the handler is not run and the connection stays open,
// unlike with malformed records. Target names match without regard to case, so "clientrequest" is
// dispatched like ClientRequest.
INSTANTIATE_TEST_SUITE_P(
    Invocations, InvocationTest,
    ::testing::Values(
        InvocationCase{"with_id_one_completion", request("7").chopped(1),
                       R"({"type":3,"invocationId":"7","result":{"OperationCode":"X"}})", 1},
        InvocationCase{"without_id_no_completion", request(nullptr).chopped(1), "", 1},
        InvocationCase{"target_case_insensitive",
                       R"({"type":1,"invocationId":"c","target":"clientrequest","arguments":[5]})",
                       R"({"type":3,"invocationId":"c","result":5})", 1},
        InvocationCase{"unknown_target_with_id",
                       R"({"type":1,"invocationId":"u","target":"Foo","arguments":[]})",
                       R"({"type":3,"invocationId":"u","error":"Unknown hub method 'Foo'"})", 0},
        InvocationCase{"unknown_target_without_id", R"({"type":1,"target":"Foo","arguments":[]})", "", 0},
        InvocationCase{
            "wrong_argument_count",
            R"({"type":1,"invocationId":"w","target":"ClientRequest","arguments":[1,2]})",
            R"({"type":3,"invocationId":"w","error":"Invocation provides 2 argument(s) but target expects 1."})",
            0},
        InvocationCase{
            "stream_invocation", R"({"type":4,"invocationId":"s","target":"ClientRequest","arguments":[1]})",
            R"({"type":3,"invocationId":"s","error":"The client attempted to invoke the non-streaming 'ClientRequest' method with a streaming invocation."})",
            0},
        InvocationCase{"cancel_unknown_id", R"({"type":5,"invocationId":"nothing"})", "", 0},
        InvocationCase{"client_ping", R"({"type":6})", "", 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct CompletionCase
{
    const char *name;
    std::function<void(HubServer::Completion &)> answer;
    QByteArray expected;
};

class CompletionTest : public HubServerTest, public ::testing::WithParamInterface<CompletionCase>
{};

TEST_P(CompletionTest, HandlerAnswersExactlyOnce)
{
    // The completion is a by-value parameter, so if the answer function does nothing, no copy of
    // it outlives the call. The left_unanswered row depends on that. Keeping a copy, as
    // CompletionCanBeAnsweredLater does, leaves the call open.
    handler = [this](const QString &, const std::string &, HubServer::Completion c) { GetParam().answer(c); };
    start();
    auto peer = connectedPeer();
    peer->sendText(request("q"));
    peer->sendText(request("probe"));
    ASSERT_TRUE(peer->waitForRecords(3));
    EXPECT_EQ(peer->records()[1], GetParam().expected);
    // The probe goes through the same handler as "q". Finding its answer directly after the first
    // one shows that "q" produced exactly one record, even where the handler tried to answer three
    // times.
    EXPECT_TRUE(peer->records()[2].contains("\"probe\""));
}

// Text that is not valid JSON cannot be placed in a record without spoiling it, so "{oops" is
// replaced by the general error. A null result keeps its "result" field, whereas a void answer has
// neither result nor error.
INSTANTIATE_TEST_SUITE_P(
    Completions, CompletionTest,
    ::testing::Values(
        CompletionCase{"result_null", [](auto &c) { c.sendResult("null"); },
                       R"({"type":3,"invocationId":"q","result":null})"},
        CompletionCase{"void", [](auto &c) { c.sendVoid(); }, R"({"type":3,"invocationId":"q"})"},
        CompletionCase{"error", [](auto &c) { c.sendError("no"); },
                       R"({"type":3,"invocationId":"q","error":"no"})"},
        CompletionCase{"second_answer_dropped",
                       [](auto &c) {
                           // The first answer settles the call. The second result and the error
                           // after it are ignored, without harm to the connection.
                           c.sendResult("1");
                           c.sendResult("2");
                           c.sendError("late");
                       },
                       R"({"type":3,"invocationId":"q","result":1})"},
        CompletionCase{
            "invalid_result_json_becomes_error", [](auto &c) { c.sendResult("{oops"); },
            R"({"type":3,"invocationId":"q","error":"An unexpected error occurred invoking 'ClientRequest' on the server."})"},
        CompletionCase{
            "left_unanswered_becomes_error", [](auto &) {},
            R"({"type":3,"invocationId":"q","error":"An unexpected error occurred invoking 'ClientRequest' on the server."})"}),
    [](const auto &info) { return std::string(info.param.name); });

// The handler may answer later, from a copy of its completion.
TEST_F(HubServerTest, CompletionCanBeAnsweredLater)
{
    std::optional<HubServer::Completion> kept;
    handler = [&](const QString &, const std::string &, HubServer::Completion c) { kept = c; };
    start();
    auto peer = connectedPeer();
    peer->sendText(request("later"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.has_value(); }, 5000));
    // True because the request carried the id "later".
    EXPECT_TRUE(kept->expectsResult());
    // The timer fires once the event loop runs inside the wait below, so the answer is given well
    // after the handler has returned.
    QTimer::singleShot(0, [&] { kept->sendResult("\"done\""); });
    ASSERT_TRUE(peer->waitForRecords(2));
    EXPECT_EQ(peer->records()[1], R"({"type":3,"invocationId":"later","result":"done"})");
}

// The requests that arrive together are one batch: what they answer and push leaves only once the
// batch is committed, and not at all when its commit fails (those connections are dropped, so
// their clients come back to what was kept). The asker is a bare socket, so that the commit can
// look whether any answer reached it while the I/O threads were free to send.
TEST_F(HubServerTest, AnswersAndPushesLeaveOnlyAfterTheirBatchIsCommitted)
{
    struct Case
    {
        const char *name;
        bool kept;
    };
    for (const Case &c : {Case{"committed", true}, Case{"commit failed", false}}) {
        SCOPED_TRACE(c.name);
        // Both passes share one fixture, so entries from the first pass would upset the counts and
        // the indexes of the second.
        established.clear();
        closed.clear();
        // Inside a batch, begun is one ahead of committed. The handler uses this to check that it
        // is not called before the batch opens or after it has been committed.
        int begun = 0, committed = 0;
        // Limits the check in the commit to the one batch that holds the request "q".
        bool armed = false, answeredBeforeCommit = false;
        QString watcherId;
        QTcpSocket asker;
        handler = [&](const QString &, const std::string &argument, HubServer::Completion completion) {
            EXPECT_EQ(begun, committed + 1) << "a request handled outside its batch";
            // Goes to another connection than the one that asked, so the test covers both what a
            // batch answers and what it pushes elsewhere.
            server->sendNotify(watcherId, R"({"pushed":true})");
            completion.sendResult(argument);
        };
        start();
        server->setRequestBatch([&] { ++begun; },
                                [&] {
                                    ++committed;
                                    // Reads the flag and clears it in one step. The check runs for
                                    // a single commit, and the cleared flag tells the test below
                                    // that this commit has been reached.
                                    if (std::exchange(armed, false)) {
                                        pollfd ready{int(asker.socketDescriptor()), POLLIN, 0};
                                        // Asks the system directly whether bytes have arrived,
                                        // without an event loop. A result of 0 means that 300 ms
                                        // passed with nothing to read, which is the wanted
                                        // outcome, so each pass spends that time here.
                                        answeredBeforeCommit = ::poll(&ready, 1, 300) > 0;
                                    }
                                    return c.kept;
                                });
        auto watcher = connectedPeer();
        // The watcher connects before the asker, so the front entry is its id. The handler sees
        // the value because it captures the variable by reference.
        watcherId = established.front();

        QByteArray received;
        const auto receivedMore = [&](qsizetype than) {
            return QTest::qWaitFor(
                [&] {
                    received += asker.readAll();
                    // Also ends when the connection drops, so a refused asker does not have to sit
                    // out the full five seconds.
                    return received.size() > than || asker.state() != QAbstractSocket::ConnectedState;
                },
                5000);
        };
        asker.connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(asker.waitForConnected(5000));
        asker.write(upgradeRequest("/main"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                received += asker.readAll();
                // The blank line ends the HTTP response to the upgrade. WebSocket frames may be
                // sent from then on.
                return received.contains("\r\n\r\n");
            },
            5000));
        // The asker is a plain TCP socket without a WebSocket layer, so its frames are put
        // together by hand.
        const auto send = [&](const QByteArray &text) {
            std::string frame;
            pavonex::hub::ws::appendFrame(frame, pavonex::hub::ws::Opcode::Text, text.toStdString(),
                                          0x11223344u);
            asker.write(frame.data(), qint64(frame.size()));
        };
        const qsizetype head = received.size();
        send(kHandshake);
        ASSERT_TRUE(receivedMore(head)); // the handshake's answer
        ASSERT_TRUE(QTest::qWaitFor([&] { return established.size() == 2; }, 5000));

        // The asker's byte count before the request. If the commit fails, the count has to be the
        // same at the end, which rules out an answer and equally a Close message or a close frame.
        const qsizetype beforeAnswer = received.size();
        armed = true;
        send(request("q"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !armed; }, 5000));
        EXPECT_FALSE(answeredBeforeCommit);
        if (c.kept) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    received += asker.readAll();
                    // Frames from a server are not masked, so the JSON can be searched for
                    // directly in the raw bytes.
                    return received.contains(R"("invocationId":"q")");
                },
                5000));
            ASSERT_TRUE(watcher->waitForRecords(2));
            EXPECT_EQ(watcher->records()[1], R"({"type":1,"target":"NOTIFY","arguments":[{"pushed":true}]})");
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    received += asker.readAll();
                    return asker.state() != QAbstractSocket::ConnectedState;
                },
                5000));
            EXPECT_EQ(received.size(), beforeAnswer) << "an answer of an unkept batch was sent";
            // The watcher sent nothing in this batch, yet it is dropped as well, because a push to
            // it was part of what could not be kept.
            EXPECT_TRUE(watcher->waitForDisconnected());
            EXPECT_EQ(watcher->records().size(), 1) << "a push of an unkept batch was sent";
            ASSERT_TRUE(waitClosedCount(2));
            EXPECT_FALSE(closed[0].clean);
        }
        // The handler and the batch functions refer to variables of this pass, so the server has
        // to be gone before they go out of scope.
        server.reset();
    }
}

// ---- Keep-alive and client timeout (case 35) ----

TEST_F(HubServerTest, IdleConnectionGetsPings)
{
    startWith([](HubServer::Options &o) { o.keepAliveInterval = 40ms; });
    auto peer = connectedPeer();
    // The handshake reply and three pings, enough to show that they repeat.
    ASSERT_TRUE(peer->waitForRecords(4));
    for (const QByteArray &record : peer->records().mid(1))
        EXPECT_EQ(record, "{\"type\":6}");
}

// A ping goes out only after an interval without any sending, so steady traffic has none.
TEST_F(HubServerTest, TrafficSuppressesPings)
{
    startWith([](HubServer::Options &o) { o.keepAliveInterval = 200ms; });
    auto peer = connectedPeer();
    const QString id = established.first();
    QTimer traffic;
    QObject::connect(&traffic, &QTimer::timeout, [&] { server->sendNotify(id, "{}"); });
    traffic.start(20);
    // At one push every 20 ms, 25 of them take about 500 ms. That is more than two ping intervals
    // of 200 ms, so pings sent on a fixed beat would show up among the records.
    ASSERT_TRUE(peer->waitForRecords(1 + 25));
    traffic.stop();
    for (const QByteArray &record : peer->records().mid(1))
        EXPECT_EQ(typeOf(record), 1);
    // Once traffic stops, the pings come again.
    EXPECT_GE(peer->waitForRecord([](const QByteArray &r) { return r == "{\"type\":6}"; }), 0);
}

TEST_F(HubServerTest, SilentClientIsClosedWithAllowReconnect)
{
    // The peer sends nothing after its handshake. The keep-alive interval stays at 60 seconds, so
    // no ping gets between the handshake reply and the Close message.
    startWith([](HubServer::Options &o) { o.clientTimeout = 80ms; });
    auto peer = connectedPeer();
    EXPECT_GE(
        peer->waitForRecord([](const QByteArray &r) { return r == R"({"type":7,"allowReconnect":true})"; }),
        0);
    EXPECT_TRUE(peer->waitForDisconnected());
    ASSERT_TRUE(waitClosedCount(1));
    EXPECT_FALSE(closed.first().clean);
    EXPECT_EQ(closed.first().detail, "client timeout");
}

TEST_F(HubServerTest, ClientPingsKeepTheConnectionOpen)
{
    startWith([](HubServer::Options &o) { o.clientTimeout = 100ms; });
    auto peer = connectedPeer();
    QTimer pings;
    QObject::connect(&pings, &QTimer::timeout, [&] { peer->sendText("{\"type\":6}\x1e"); });
    pings.start(20);
    // qWait keeps the event loop running, so the timer goes on sending its pings every 20 ms, well
    // inside the 100 ms timeout.
    QTest::qWait(300); // three timeouts' worth of shrunken time
    pings.stop();
    EXPECT_TRUE(peer->isConnected());
    EXPECT_TRUE(closed.isEmpty());
}

// ---- Close (cases 38, 39) ----

TEST_F(HubServerTest, ClientCloseIsAnsweredAndReportedOnce)
{
    start();
    auto peer = connectedPeer();
    peer->sendText("{\"type\":7}\x1e");
    ASSERT_TRUE(peer->waitForRecords(2));
    // The server answers a client's Close with one of its own that has no error, and the
    // connection then counts as cleanly closed.
    EXPECT_EQ(peer->records()[1], "{\"type\":7}");
    EXPECT_TRUE(peer->waitForDisconnected());
    EXPECT_EQ(peer->closeCode(), QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(waitClosedCount(1));
    EXPECT_TRUE(closed.first().clean);
    QTest::qWait(20); // nothing more arrives
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(server->connections().isEmpty());
}

struct PeerEndCase
{
    const char *name;
    std::function<void(RawHubPeer &)> end;
    bool clean;
    // A part of the reported detail. For unusual close codes it is the code itself, so the test
    // does not fix the rest of the wording.
    const char *detailPart;
};

class PeerEndTest : public HubServerTest, public ::testing::WithParamInterface<PeerEndCase>
{};

TEST_P(PeerEndTest, ReportedOnceWithItsKind)
{
    start();
    auto peer = connectedPeer();
    GetParam().end(*peer);
    ASSERT_TRUE(waitClosedCount(1));
    EXPECT_EQ(closed.first().clean, GetParam().clean) << closed.first().detail.toStdString();
    EXPECT_TRUE(closed.first().detail.contains(GetParam().detailPart)) << closed.first().detail.toStdString();
    // Leaves time for a second report, as the end of the socket could follow the close frame with
    // one of its own.
    QTest::qWait(20);
    EXPECT_EQ(closed.size(), 1);
}

// Of these endings, just the close frame with code 1000 counts as clean. Other codes are unclean
// although the peer sent a proper close frame, and a reset ends the connection without any frame.
INSTANTIATE_TEST_SUITE_P(
    PeerEnds, PeerEndTest,
    ::testing::Values(
        PeerEndCase{"close_frame_1000", [](RawHubPeer &p) { p.close(QWebSocketProtocol::CloseCodeNormal); },
                    true, "closed by the client"},
        PeerEndCase{"close_frame_1011", [](RawHubPeer &p) { p.close(QWebSocketProtocol::CloseCode(1011)); },
                    false, "1011"},
        PeerEndCase{"close_frame_4000", [](RawHubPeer &p) { p.close(QWebSocketProtocol::CloseCode(4000)); },
                    false, "4000"},
        PeerEndCase{"tcp_reset", [](RawHubPeer &p) { p.abortTcp(); }, false, "connection lost"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HubServerTest, ServerCloseAndAbort)
{
    start();
    auto first = connectedPeer();
    auto second = connectedPeer();
    ASSERT_EQ(established.size(), 2);
    // The text and the reconnect flag both appear in the Close message that the peer receives,
    // ahead of a normal close frame.
    EXPECT_TRUE(server->closeConnection(established[0], QStringLiteral("bye"), true));
    EXPECT_GE(first->waitForRecord([](const QByteArray &r) {
        return r == R"({"type":7,"error":"bye","allowReconnect":true})";
    }),
              0);
    EXPECT_TRUE(first->waitForDisconnected());
    EXPECT_EQ(first->closeCode(), QWebSocketProtocol::CloseCodeNormal);

    EXPECT_TRUE(server->abortConnection(established[1]));
    EXPECT_TRUE(second->waitForDisconnected());
    // The one record is the handshake reply. An abort drops the connection without telling the
    // peer why, in contrast to closeConnection above.
    EXPECT_EQ(second->records().size(), 1); // no Close message
    ASSERT_TRUE(waitClosedCount(2));
    // Once a connection has been reported closed its id is no longer valid, and calls that name it
    // return false.
    EXPECT_FALSE(server->sendNotify(established[0], "{}"));
    EXPECT_FALSE(server->closeConnection(established[1]));
}

TEST_F(HubServerTest, StopEndsEveryConnectionOnce)
{
    start();
    auto first = connectedPeer();
    auto second = connectedPeer();
    server->stop();
    // Checked without running the event loop in between, so stop() has to report the closes before
    // it returns.
    EXPECT_EQ(closed.size(), 2);
    EXPECT_TRUE(first->waitForDisconnected());
    EXPECT_TRUE(second->waitForDisconnected());
    server.reset();
    // Destroying a server that has already been stopped must not report the same connections
    // again.
    EXPECT_EQ(closed.size(), 2);
}

TEST_F(HubServerTest, SendRefusesTextThatIsNotAnObject)
{
    start();
    auto peer = connectedPeer();
    // Valid JSON, but an array: a push has to be an object. The next line is refused because its
    // text is cut short, and the one after it because no connection has that id.
    EXPECT_FALSE(server->sendNotify(established.first(), "[1]"));
    EXPECT_FALSE(server->sendNotify(established.first(), "{\"a\":"));
    EXPECT_FALSE(server->sendNotify(QStringLiteral("nobody"), "{}"));
    // The same connection still takes a valid object, so the refusals above came from the text and
    // did not harm the connection.
    EXPECT_TRUE(server->sendNotify(established.first(), "{}"));
}

} // namespace
