// Plain HTTP on the hub port: the route hook, the test control surface and the default
// ClientRequest handler of a server without game logic.

#include "server/hub/ControlSurface.h"
#include "server/hub/FailingRequestHandler.h"
#include "server/hub/HubServer.h"
#include "support/RawHubPeer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using pavonex::server::HttpReply;
using pavonex::server::HttpRequest;
using pavonex::server::HubServer;
using pavonex::test::rawHttp;
using pavonex::test::RawHubPeer;

namespace {

// Content-Length is taken from the body's byte count, so an empty body still sends
// "Content-Length: 0". The target goes in as given; callers percent-encode it themselves.
QByteArray post(const QByteArray &target, const QByteArray &body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray get(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

// Pads a request with header lines named X-0, X-1 and so on, each with a value of valueSize bytes.
// Count and size vary separately, so a case can push on the number of headers, the length of one
// line or the total head size.
QByteArray withHeaders(QByteArray request, int count, int valueSize)
{
    QByteArray headers;
    for (int i = 0; i < count; ++i)
        headers += "X-" + QByteArray::number(i) + ": " + QByteArray(valueSize, 'v') + "\r\n";
    // The new lines go right after the request line's CRLF, ahead of the existing headers, so the
    // request line stays first. The request must already contain a CRLF.
    return request.insert(request.indexOf("\r\n") + 2, headers);
}

// Keeps the log lines written while it lives.
class LogCapture
{
public:
    // One instance at a time: a second one would save keep as the previous handler, and keep would
    // then call itself without end. Clearing first drops the lines left by an earlier test.
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::keep);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static const QStringList &lines() { return s_lines; }

private:
    // Qt takes a plain function pointer as message handler, so this function and the state it uses
    // are static. Messages are still passed on to the earlier handler, so test output keeps them.
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

class RoutesTest : public ::testing::Test
{
protected:
    // Runs before each test and builds a listening server with the failing request handler, the
    // control routes and an echo route. The fatal assertion at the end keeps the test body from
    // running if the server can't listen.
    void SetUp() override
    {
        server.setRequestHandler(pavonex::server::failingRequestHandler(server));
        server.addHttpHandler(pavonex::server::controlSurface(server));
        server.addHttpHandler([this](const HttpRequest &request) -> std::optional<HttpReply> {
            // Returning nullopt declines the request, which leaves paths that no hook takes to end
            // in a 404.
            if (request.path != u"/echo")
                return std::nullopt;
            // Keeps a copy, so a test can look at the parsed request after its answer has arrived.
            seen = request;
            return HttpReply::text(200, request.method + ' ' + request.body);
        });
        // Port 0 lets the system pick a free port; tests read the real one from server.port().
        ASSERT_TRUE(server.start(QHostAddress::LocalHost, 0));
    }

    // Opens a hub connection and returns the id the server gave it. The checks are EXPECT because
    // gtest's ASSERT macros need a function returning void, so a failure here does not stop the
    // caller.
    QString connectPeer(RawHubPeer &peer, const QString &query)
    {
        const QList<HubServer::ConnectionInfo> before = server.connections();
        EXPECT_TRUE(
            peer.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/main?%2").arg(server.port()).arg(query))));
        EXPECT_TRUE(peer.handshake());
        // The peer's finished handshake does not prove that the server already lists the
        // connection, so wait until the list has grown by one before reading the id from its end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.connections().size() == before.size() + 1; }, 5000));
        return server.connections().constLast().connectionId;
    }

    HubServer server;
    HttpRequest seen;
};

TEST_F(RoutesTest, HookSeesDecodedRequestAndOthersGet404)
{
    // The query covers three decoding rules: "+" becomes a space, the percent-encoded bytes are
    // read as UTF-8 (C4 90 is Đ, E1 BB 9C is Ờ), and a key without "=" gets an empty value.
    const auto answer = rawHttp(server.port(), post("/echo?a=x+y&b=%C4%90%E1%BB%9C&flag", "body bytes"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "POST body bytes");
    const pavonex::server::QueryItems expected = {{"a", "x y"}, {"b", "ĐỜ"}, {"flag", ""}};
    EXPECT_EQ(seen.query, expected);
    EXPECT_TRUE(seen.peer.isLoopback());
    EXPECT_EQ(rawHttp(server.port(), get("/nothing/here")).status, 404);
    EXPECT_EQ(rawHttp(server.port(), get("/main")).status, 404); // the hub path wants an upgrade
}

struct BadRequestCase
{
    // Becomes part of the gtest name, so it must be unique within the suite and hold only ASCII
    // letters, digits and underscores.
    const char *name;
    QByteArray bytes;
    int status;
};

class BadRequestTest : public RoutesTest, public ::testing::WithParamInterface<BadRequestCase>
{};

TEST_P(BadRequestTest, RefusedWithStatusAndALogLine)
{
    // Created after SetUp has started the server, so lines logged during startup are not counted.
    const LogCapture log;
    EXPECT_EQ(rawHttp(server.port(), GetParam().bytes).status, GetParam().status);
    EXPECT_TRUE(log.lines().filter(QStringLiteral("refused")).size() == 1)
        << log.lines().join('\n').toStdString();
}

// Each size case goes over one limit. 120 headers with 4-byte values add just 1450 bytes, so the
// count is what refuses them; three 7000-byte values make shorter lines than the 9000-byte case
// but add 21021 bytes together. body_too_large sends no body, so the declared length alone must
// bring the 413. The last case expects 431 instead of 404: the size check comes before routing.
INSTANTIATE_TEST_SUITE_P(
    Http, BadRequestTest,
    ::testing::Values(
        BadRequestCase{"not_http", "HELLO\r\n\r\n", 400},
        BadRequestCase{"header_without_colon", "GET /echo HTTP/1.1\r\nbroken\r\n\r\n", 400},
        BadRequestCase{"head_too_large", "GET /echo HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n",
                       431},
        BadRequestCase{"body_too_large", "POST /echo HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", 413},
        BadRequestCase{"bad_length", "POST /echo HTTP/1.1\r\nContent-Length: -4\r\n\r\n", 400},
        BadRequestCase{"chunked", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        BadRequestCase{"request_line_8192", get("/echo?q=" + QByteArray(8192, 'a')), 431},
        BadRequestCase{"upgrade_request_line_8192",
                       pavonex::test::upgradeRequest("/main?q=" + QByteArray(8192, 'a')), 431},
        BadRequestCase{"upgrade_header_line_too_long",
                       withHeaders(pavonex::test::upgradeRequest("/main"), 1, 9000), 431},
        BadRequestCase{"upgrade_too_many_headers",
                       withHeaders(pavonex::test::upgradeRequest("/main"), 120, 4), 431},
        BadRequestCase{"upgrade_head_too_large", withHeaders(pavonex::test::upgradeRequest("/main"), 3, 7000),
                       431},
        BadRequestCase{"unknown_path_line_too_long", get("/" + QByteArray(9000, 'p')), 431}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoutesTest, PipelinedRequestsGetTheFirstAnswerThenACleanClose)
{
    const LogCapture log;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    QByteArray pipelined = post("/echo", "one") + post("/echo", "two");
    // Adds 2000 requests of 31 bytes, 62000 bytes in all, so that much input is still arriving
    // while the server answers the first request and closes.
    for (int i = 0; i < 2000; ++i)
        pipelined += get("/echo");
    socket.write(pipelined);
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 5000));
    // Picks up bytes that may still be buffered when the disconnect is signalled.
    received += socket.readAll();
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200")) << received.left(200).toStdString();
    EXPECT_TRUE(received.contains("\r\nConnection: close\r\n"));
    // The echo body is method, space and body, so the first answer ends in "POST one". A second
    // answer would put other bytes at the end and fail this check.
    EXPECT_TRUE(received.endsWith("\r\n\r\nPOST one"))
        << "exactly one whole answer: " << received.toStdString();
    // An ordinary close by the server is reported as RemoteHostClosedError, so the test rules out
    // NetworkError instead of expecting no error at all.
    EXPECT_NE(socket.error(), QAbstractSocket::NetworkError);
    EXPECT_EQ(log.lines().filter(QStringLiteral("sent more after its request")).size(), 1);
}

TEST_F(RoutesTest, ControlSurfaceListsAndPushes)
{
    RawHubPeer peer;
    // The values that log in as a user show as the start of their digest only.
    const QString id =
        connectPeer(peer, QStringLiteral("anon=anon&p=a%20b&gtoken=hub-secret&token=user-hash"));

    const auto list = rawHttp(server.port(), get("/control/connections"));
    ASSERT_EQ(list.status, 200);
    EXPECT_FALSE(list.body.contains("hub-secret"));
    EXPECT_FALSE(list.body.contains("user-hash"));
    const QJsonArray connections = QJsonDocument::fromJson(list.body).array();
    ASSERT_EQ(connections.size(), 1);
    EXPECT_EQ(connections[0].toObject().value("connectionId").toString(), id);
    const auto digest = [](const char *secret) {
        return QStringLiteral("sha256:") +
               QString::fromLatin1(
                   QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex().left(12));
    };
    EXPECT_EQ(connections[0].toObject().value("query").toObject(),
              (QJsonObject{{"anon", "anon"},
                           {"p", "a b"},
                           {"gtoken", digest("hub-secret")},
                           {"token", digest("user-hash")}}));

    const QByteArray target = "?connection=" + id.toLatin1();
    EXPECT_EQ(rawHttp(server.port(), post("/control/notify" + target + "&count=3", R"({"n":1})")).status,
              200);
    EXPECT_EQ(rawHttp(server.port(), post("/control/response" + target, R"({"r":2})")).status, 200);
    ASSERT_TRUE(peer.waitForRecords(5));
    EXPECT_EQ(peer.records().mid(1),
              (QList<QByteArray>{R"({"type":1,"target":"NOTIFY","arguments":[{"n":1}]})",
                                 R"({"type":1,"target":"NOTIFY","arguments":[{"n":1}]})",
                                 R"({"type":1,"target":"NOTIFY","arguments":[{"n":1}]})",
                                 R"({"type":1,"target":"RESPONSE","arguments":[{"r":2}]})"}));

    EXPECT_EQ(
        rawHttp(server.port(), post("/control/close" + target + "&error=bye&allowReconnect=true", {})).status,
        200);
    EXPECT_GE(peer.waitForRecord([](const QByteArray &r) {
        return r == R"({"type":7,"error":"bye","allowReconnect":true})";
    }),
              0);
    EXPECT_TRUE(peer.waitForDisconnected());
}

struct ControlErrorCase
{
    const char *name;
    QByteArray request; // CONNECTION is replaced by an open connection's id
    int status;
};

class ControlErrorTest : public RoutesTest, public ::testing::WithParamInterface<ControlErrorCase>
{};

TEST_P(ControlErrorTest, AnswersJsonError)
{
    RawHubPeer peer;
    const QString id = connectPeer(peer, QStringLiteral("anon=anon"));
    QByteArray bytes = GetParam().request;
    // The replacement is case-sensitive, so the lower-case "connection" in paths and keys is
    // untouched. The placeholder belongs in the target only: in a body, the swap would make the
    // Content-Length already written wrong.
    bytes.replace("CONNECTION", id.toLatin1());
    const auto answer = rawHttp(server.port(), bytes);
    EXPECT_EQ(answer.status, GetParam().status);
    // A body that is not JSON parses to an empty object, whose "error" value is not a string, so
    // this also catches plain-text answers.
    EXPECT_TRUE(QJsonDocument::fromJson(answer.body).object().value("error").isString())
        << answer.body.toStdString();
    EXPECT_EQ(peer.records().size(), 1); // nothing was pushed
    EXPECT_TRUE(peer.isConnected());
}

// Bad input gives 400, a missing or unknown connection 404, and the wrong method 405, tried both
// ways: GET on a push route and POST on the list. An unknown route under /control must carry the
// JSON error as well, not just the status.
INSTANTIATE_TEST_SUITE_P(
    Control, ControlErrorTest,
    ::testing::Values(
        ControlErrorCase{"body_not_object", post("/control/notify?connection=CONNECTION", "[1]"), 400},
        ControlErrorCase{"body_not_json", post("/control/notify?connection=CONNECTION", "{\"a\""), 400},
        ControlErrorCase{"count_zero", post("/control/notify?connection=CONNECTION&count=0", "{}"), 400},
        ControlErrorCase{"unknown_connection", post("/control/notify?connection=nobody", "{}"), 404},
        ControlErrorCase{"no_connection", post("/control/response", "{}"), 404},
        ControlErrorCase{"unknown_route", post("/control/teleport", "{}"), 404},
        ControlErrorCase{"get_push", get("/control/notify?connection=CONNECTION"), 405},
        ControlErrorCase{"post_list", post("/control/connections", ""), 405}),
    [](const auto &info) { return std::string(info.param.name); });

struct FailingCase
{
    const char *name;
    QByteArray argument;
    QByteArray response;
};

class FailingHandlerTest : public RoutesTest, public ::testing::WithParamInterface<FailingCase>
{};

// Without game logic every operation fails: a RESPONSE FAILED with the request's code, and the
// invocation completes with null.
TEST_P(FailingHandlerTest, AnswersFailed)
{
    RawHubPeer peer;
    connectPeer(peer, QStringLiteral("anon=anon"));
    // The 0x1e byte ends the record on the wire. The records read back from the peer are compared
    // without it.
    peer.sendText(R"({"type":1,"invocationId":"0","target":"ClientRequest","arguments":[)" +
                  GetParam().argument + "]}\x1e");
    // Waits for the record from connecting, then the RESPONSE, then the completion. The checks
    // below rely on that order.
    ASSERT_TRUE(peer.waitForRecords(3));
    EXPECT_EQ(peer.records()[1],
              R"({"type":1,"target":"RESPONSE","arguments":[)" + GetParam().response + "]}");
    EXPECT_EQ(peer.records()[2], R"({"type":3,"invocationId":"0","result":null})");
}

// The code is echoed and the request's other fields are dropped. In code_needing_escapes the raw
// strings hold JSON escapes, so the quote and the control character must be escaped again on the
// way out. A missing code, or an argument such as 42 that is no object, gives a null OperationCode
// and still a full answer.
INSTANTIATE_TEST_SUITE_P(
    Failing, FailingHandlerTest,
    ::testing::Values(
        FailingCase{"known_shape", R"({"OperationCode":"FIND_GAME","Data":"{}","Code":0,"Version":9})",
                    R"({"OperationCode":"FIND_GAME","Data":null,"ErrorCode":"FAILED"})"},
        FailingCase{"code_needing_escapes", R"({"OperationCode":"A\"B\u0001"})",
                    R"({"OperationCode":"A\"B\u0001","Data":null,"ErrorCode":"FAILED"})"},
        FailingCase{"no_code", R"({"Data":1})", R"({"OperationCode":null,"Data":null,"ErrorCode":"FAILED"})"},
        FailingCase{"not_an_object", "42", R"({"OperationCode":null,"Data":null,"ErrorCode":"FAILED"})"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
