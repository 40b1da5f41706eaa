// Calls in both directions: the client's sends and invokes with their completions, and the
// server's invocations of the client's handlers.

#include "client_Support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pavonex::hub;
using namespace pavonex::hub::testing;

namespace {

QByteArray invocationIdOf(const QByteArray &record)
{
    // Takes what stands between the quotes, so {"type":1,"invocationId":"0",...} gives 0. A record
    // without an id gives an empty array.
    static const QRegularExpression id(QStringLiteral("\"invocationId\":\"([^\"]*)\""));
    return id.match(QString::fromUtf8(record)).captured(1).toUtf8();
}

struct Outcome
{
    bool done = false;
    InvocationResult value;
};

// The callback keeps a reference to the outcome, so a vector of outcomes must have its final size
// before the first call is made. A second run of the same callback fails the test.
HubConnection::InvocationCallback recordInto(Outcome &outcome)
{
    return [&outcome](const InvocationResult &r) {
        EXPECT_FALSE(outcome.done) << "a callback ran twice";
        outcome.done = true;
        outcome.value = r;
    };
}

TEST(HubClientInvocation, InvokeNumbersItsCallsAndSendCarriesNoId)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url());
    ASSERT_TRUE(client.startAndWait());
    Outcome a, b, c;
    client.hub->invoke("ClientRequest", {R"({"n":0})"}, recordInto(a));
    // Sent between two invokes to show that send() uses up no number: the invokes around it get 0
    // and 1.
    ASSERT_TRUE(client.hub->send("ClientRequest", {R"({"n":"send"})"}));
    client.hub->invoke("ClientRequest", {R"({"n":1})"}, recordInto(b));
    client.hub->invoke("ClientRequest", {}, recordInto(c));
    ASSERT_TRUE(waitUntil([&] { return peer.last().records.size() == 4; }));

    const auto &records = peer.last().records;
    EXPECT_EQ(records[0].toStdString(),
              R"({"type":1,"invocationId":"0","target":"ClientRequest","arguments":[{"n":0}]})");
    EXPECT_EQ(records[1].toStdString(), R"({"type":1,"target":"ClientRequest","arguments":[{"n":"send"}]})");
    EXPECT_EQ(invocationIdOf(records[2]), "1");
    EXPECT_EQ(invocationIdOf(records[3]), "2");
    // The peer has no onRecord and so never completes a call. The three invokes stay pending,
    // while the send is not counted.
    EXPECT_EQ(client.hub->pendingInvocations(), 3u);
}

TEST(HubClientInvocation, CompletionsResolveTheirCall)
{
    struct Case
    {
        const char *name;
        const char *fields; // appended after the invocation id
        std::optional<std::string> result;
        std::optional<QString> error;
    };
    // A null result arrives as the text null and is not the same as a void completion, which has
    // neither a result nor an error.
    const std::vector<Case> cases = {
        {"object result", R"(,"result":{"a":[1,2],"b":"CỜ"})", std::string(R"({"a":[1,2],"b":"CỜ"})"),
         std::nullopt},
        {"null result", R"(,"result":null)", std::string("null"), std::nullopt},
        {"void", "", std::nullopt, std::nullopt},
        {"error", R"(,"error":"e")", std::nullopt, QStringLiteral("e")},
        {"unknown fields", R"(,"headers":{"k":"v"},"later":1,"result":5)", std::string("5"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        // The fields are spliced in behind the id. For the error case the first call gets
        // {"type":3,"invocationId":"0","error":"e"}, and for the void case nothing follows the id.
        peer.onRecord = [&](PeerSocket &socket, const QByteArray &record) {
            socket.socket->sendTextMessage(QString::fromUtf8(
                R"({"type":3,"invocationId":")" + invocationIdOf(record) + '"' + c.fields + "}\x1e"));
        };
        ClientProbe client(peer.url());
        ASSERT_TRUE(client.startAndWait());
        Outcome outcome;
        client.hub->invoke("ClientRequest", {"{}"}, recordInto(outcome));
        ASSERT_TRUE(waitUntil([&] { return outcome.done; }));
        EXPECT_EQ(outcome.value.result, c.result);
        EXPECT_EQ(outcome.value.error, c.error);
        EXPECT_EQ(outcome.value.isVoid(), !c.result && !c.error);
        EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
        EXPECT_EQ(client.hub->pendingInvocations(), 0u);
    }
}

TEST(HubClientInvocation, ACompletionWithResultAndErrorIsAProtocolError)
{
    ScriptedPeer peer;
    peer.onRecord = [&](PeerSocket &socket, const QByteArray &record) {
        socket.socket->sendTextMessage(QString::fromUtf8(R"({"type":3,"invocationId":")" +
                                                         invocationIdOf(record) +
                                                         R"(","result":1,"error":"e"})" + '\x1e'));
    };
    ClientProbe client(peer.url());
    ASSERT_TRUE(client.startAndWait());
    Outcome outcome;
    client.hub->invoke("ClientRequest", {"{}"}, recordInto(outcome));
    // Waits for both, since the call has to fail and the connection has to end.
    ASSERT_TRUE(waitUntil([&] { return outcome.done && client.ended(); }));
    EXPECT_FALSE(outcome.value.ok());
    ASSERT_EQ(client.errors.size(), 1);
    // The pending call gets the same text as the connection's error, not one of its own.
    EXPECT_EQ(outcome.value.error, client.errors[0]);
    EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);
}

TEST(HubClientInvocation, OutOfOrderCompletionsEachFindTheirCall)
{
    ScriptedPeer peer;
    std::vector<QByteArray> ids;
    peer.onRecord = [&](PeerSocket &socket, const QByteArray &record) {
        ids.push_back(invocationIdOf(record));
        // Holds back the answers until all 100 calls are waiting, so that a completion really has
        // others to be confused with.
        if (ids.size() < 100)
            return;
        // Strangers first: ids this client never issued, or no longer waits for.
        QByteArray batch = R"({"type":3,"invocationId":"100","result":0})"
                           "\x1e"
                           R"({"type":3,"invocationId":"007","result":0})"
                           "\x1e"
                           R"({"type":3,"invocationId":"x","result":0})"
                           "\x1e";
        // Answers go from 99 down to 0, the reverse of the order of the calls. Each result is the
        // id as a JSON string, which lets the test tell whose answer a call received.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            batch += R"({"type":3,"invocationId":")" + *it + R"(","result":")" + *it + "\"}\x1e";
        socket.socket->sendTextMessage(QString::fromUtf8(batch));
    };
    ClientProbe client(peer.url());
    ASSERT_TRUE(client.startAndWait());
    std::vector<Outcome> outcomes(100);
    for (Outcome &outcome : outcomes)
        client.hub->invoke("ClientRequest", {"{}"}, recordInto(outcome));
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto &o) { return o.done; }); }));
    // Ids count up from 0 in the order of the calls, so outcome 7 must hold "7" with its quotes.
    // Had the stray id 007 been taken for the number 7, it would hold 0 instead.
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        EXPECT_EQ(outcomes[i].value.result, '"' + std::to_string(i) + '"');
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
}

TEST(HubClientInvocation, PendingCallsFailWithTheCloseError)
{
    struct Case
    {
        const char *name;
        std::function<void(ScriptedPeer &)> end;
        const char *errorPart;
    };
    // The four ways to end are a close message, a close frame with an error code, a connection cut
    // without a close frame, and a record that cannot be parsed. WebSocket reserves 1006 for the
    // cut: no peer sends it, the receiving side reports it.
    const std::vector<Case> cases = {
        {"close message",
         [](ScriptedPeer &p) {
             p.sendText(R"({"type":7,"error":"going away"})"
                        "\x1e");
         },
         "going away"},
        {"close code 1011",
         [](ScriptedPeer &p) { p.last().socket->close(QWebSocketProtocol::CloseCodeBadOperation, "x"); },
         "1011"},
        {"dropped TCP", [](ScriptedPeer &p) { p.last().socket->abort(); }, "1006"},
        {"protocol error", [](ScriptedPeer &p) { p.sendText("nonsense\x1e"); }, "Error parsing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        ClientProbe client(peer.url());
        ASSERT_TRUE(client.startAndWait());
        std::vector<Outcome> outcomes(3);
        for (Outcome &outcome : outcomes)
            client.hub->invoke("ClientRequest", {"{}"}, recordInto(outcome));
        // Makes sure that the calls have reached the server, so each is really waiting for an
        // answer when the connection ends.
        ASSERT_TRUE(waitUntil([&] { return peer.last().records.size() == 3; }));
        c.end(peer);
        ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
        ASSERT_EQ(client.errors.size(), 1);
        EXPECT_TRUE(client.errors[0].contains(QLatin1String(c.errorPart))) << client.errors[0].toStdString();
        // No further wait is needed: by the time closed() has been seen, the callbacks must have
        // run, each with the error the connection reported.
        for (const Outcome &outcome : outcomes) {
            EXPECT_TRUE(outcome.done);
            EXPECT_EQ(outcome.value.error, client.errors[0]);
        }
        EXPECT_EQ(client.hub->pendingInvocations(), 0u);
    }
}

TEST(HubClientInvocation, CallsWhileNotConnectedFailWithoutSending)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url());
    Outcome before;
    client.hub->invoke("ClientRequest", {"{}"}, recordInto(before));
    // A callback that ran inside invoke() could surprise a caller who has not finished its own
    // setup. The failure comes later, from the event loop.
    EXPECT_FALSE(before.done) << "the callback must not run inside invoke()";
    // send() has no callback, so its return value is the one sign of failure, and it is there at
    // once.
    EXPECT_FALSE(client.hub->send("ClientRequest", {"{}"}));
    ASSERT_TRUE(waitUntil([&] { return before.done; }));
    EXPECT_FALSE(before.value.ok());
    // Without a negotiate request it is clear that a call does not start the connection by itself.
    EXPECT_TRUE(peer.negotiations.empty());
}

TEST(HubClientInvocation, ArgumentsThatAreNotJsonAreRefused)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url());
    ASSERT_TRUE(client.startAndWait());
    EXPECT_FALSE(client.hub->send("ClientRequest", {"{unquoted:1}"}));
    Outcome outcome;
    // The first argument is valid and the second is not. One bad argument refuses the whole call,
    // and nothing of it is sent.
    client.hub->invoke("ClientRequest", {"{}", "[1,"}, recordInto(outcome));
    ASSERT_TRUE(waitUntil([&] { return outcome.done; }));
    EXPECT_FALSE(outcome.value.ok());
    // Time for a wrongly sent record to reach the peer before the check that none did.
    spin(20);
    EXPECT_TRUE(peer.last().records.empty());
    // A bad argument is the caller's mistake and fails that call alone, while the connection stays
    // up.
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
}

TEST(HubClientInvocation, ServerInvocationsReachHandlersByNameWithoutRegardToCase)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url());
    std::vector<std::string> notified;
    int responses = 0;
    client.hub->on("NOTIFY", [&](const HubMessage &m) { notified.push_back(m.arguments.at(0)); });
    client.hub->on("RESPONSE", [&](const HubMessage &) { ++responses; });
    ASSERT_TRUE(client.startAndWait());

    peer.sendText(R"({"type":1,"target":"NOTIFY","arguments":[1]})"
                  "\x1e"
                  R"({"type":1,"target":"notify","arguments":[2]})"
                  "\x1e"
                  R"({"type":1,"target":"NoSuchTarget","arguments":[3]})"
                  "\x1e"
                  R"({"type":1,"invocationId":"s1","target":"NoSuchTarget","arguments":[]})"
                  "\x1e"
                  R"({"type":1,"invocationId":"s2","target":"Response","arguments":[{}]})"
                  "\x1e");
    ASSERT_TRUE(waitUntil([&] { return peer.last().records.size() >= 2; }));
    // Two answers are expected, and the extra time would let a third one show up, such as a reply
    // to a call without an id.
    spin(30);
    // The handler is registered as NOTIFY and also gets the call to notify. The call to
    // NoSuchTarget without an id leaves no trace here and does not end the connection.
    EXPECT_EQ(notified, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(responses, 1);
    // Only the two calls with an id are answered: an unknown target with an error, a handled one
    // with a void completion.
    const auto &records = peer.last().records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].toStdString(),
              R"({"type":3,"invocationId":"s1","error":"Client didn't provide a result."})");
    EXPECT_EQ(records[1].toStdString(), R"({"type":3,"invocationId":"s2"})");
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connected);
}

TEST(HubClientInvocation, AHandlerMayStopTheConnectionMidMessage)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url());
    int calls = 0;
    // stop() runs while the client is still working through the message that holds the second
    // record. That record must be dropped, or the handler would be called after it stopped the
    // connection.
    client.hub->on("NOTIFY", [&](const HubMessage &) {
        ++calls;
        client.hub->stop();
    });
    ASSERT_TRUE(client.startAndWait());
    peer.sendText(R"({"type":1,"target":"NOTIFY","arguments":[1]})"
                  "\x1e"
                  R"({"type":1,"target":"NOTIFY","arguments":[2]})"
                  "\x1e");
    ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
    spin(20);
    EXPECT_EQ(calls, 1);
    // An end that the client asked for is not an error, even from within a handler.
    EXPECT_TRUE(client.errors.isEmpty());
}

} // namespace
