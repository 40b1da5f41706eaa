// The handshake after the socket opens: what the client sends, what completes it, what fails it.

#include "client_Support.h"

#include <gtest/gtest.h>

using namespace pavonex::hub;
using namespace pavonex::hub::testing;

namespace {

TEST(HubClientHandshake, FirstMessageIsTheJsonHandshakeAsOneTextFrame)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url());
    ASSERT_TRUE(client.startAndWait());
    ASSERT_FALSE(peer.last().messages.empty());
    const ReceivedMessage &first = peer.last().messages.front();
    EXPECT_FALSE(first.binary);
    // messages keeps a frame as it came, so the separator at the end is part of the comparison,
    // unlike in records.
    EXPECT_EQ(first.bytes.toStdString(), std::string("{\"protocol\":\"json\",\"version\":1}\x1e"));
}

TEST(HubClientHandshake, MessagesSharingTheResponseFrameAreDelivered)
{
    ScriptedPeer peer;
    peer.handshakeAnswer =
        QByteArray("{}\x1e{\"type\":1,\"target\":\"NOTIFY\",\"arguments\":[{\"a\":1}]}\x1e");
    ClientProbe client(peer.url());
    int notifies = 0;
    std::string argument;
    // The invocation arrives in the same frame as the handshake answer, so a handler registered
    // after the start could miss it.
    client.hub->on("NOTIFY", [&](const HubMessage &m) {
        ++notifies;
        argument = m.arguments.at(0);
    });
    ASSERT_TRUE(client.startAndWait());
    // Leaves time for a second delivery of the same record, which the count of 1 rules out.
    spin(50);
    EXPECT_EQ(notifies, 1);
    EXPECT_EQ(argument, R"({"a":1})");
    EXPECT_EQ(client.connectedCount, 1);
}

TEST(HubClientHandshake, FailedHandshakesFailTheStartAndCloseTheSocket)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> answer;
        const char *errorPart;
    };
    // {"type":6} is valid JSON and an object, yet it does not count as a handshake answer. With
    // nullopt the peer stays silent, and the client's own timeout has to end the start.
    const std::vector<Case> cases = {
        {"error answer", QByteArray("{\"error\":\"bad\"}\x1e"), "bad"},
        {"no answer in time", std::nullopt, "Handshake timed out"},
        {"a hub message instead", QByteArray("{\"type\":6}\x1e"), "handshake"},
        {"invalid JSON", QByteArray("{\"x\x1e"), "handshake"},
        {"not an object", QByteArray("[]\x1e"), "handshake"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer;
        peer.handshakeAnswer = c.answer;
        HubConnectionOptions options;
        // Far below the 5000 ms that startAndWait() allows, so the silent case ends by the
        // client's timeout and not by that of the test.
        options.handshakeTimeout = std::chrono::milliseconds(150);
        ClientProbe client(peer.url(), options);
        EXPECT_FALSE(client.startAndWait());
        ASSERT_EQ(client.errors.size(), 1);
        EXPECT_TRUE(client.errors[0].contains(QLatin1String(c.errorPart))) << client.errors[0].toStdString();
        // closed() is reported once even though connected() never was, so code waiting for the end
        // of a start can rely on it.
        EXPECT_EQ(client.closedCount, 1);
        EXPECT_EQ(client.connectedCount, 0);
        EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);
        ASSERT_TRUE(peer.hasSocket());
        EXPECT_TRUE(waitUntil([&] { return peer.last().disconnected; }));
    }
}

TEST(HubClientHandshake, AResponseSplitAcrossMessagesIsAwaited)
{
    ScriptedPeer peer;
    peer.handshakeAnswer = QByteArray("{");
    ClientProbe client(peer.url());
    client.hub->start();
    // hasSocket() has to come first, since last() must not be called while sockets is empty.
    ASSERT_TRUE(waitUntil([&] { return peer.hasSocket() && peer.last().handshakeDone; }));
    spin(20);
    EXPECT_EQ(client.connectedCount, 0);
    // Together with the first piece this makes {"minorVersion":0}, and a field other than "error"
    // does not fail the handshake.
    peer.sendText("\"minorVersion\":0}\x1e");
    EXPECT_TRUE(waitUntil([&] { return client.connectedCount == 1; }));
    EXPECT_TRUE(client.errors.isEmpty());
}

TEST(HubClientHandshake, StopWhileConnectingReportsAnAbortedStart)
{
    ScriptedPeer peer;
    peer.handshakeAnswer = std::nullopt;
    ClientProbe client(peer.url());
    client.hub->start();
    EXPECT_EQ(client.hub->state(), HubConnection::State::Connecting);
    ASSERT_TRUE(waitUntil([&] { return peer.hasSocket() && peer.last().handshakeDone; }));
    client.hub->stop();
    // State, error and count are checked with no event loop in between, so stop() must have done
    // its work before it returns.
    EXPECT_EQ(client.hub->state(), HubConnection::State::Closed);
    ASSERT_EQ(client.errors.size(), 1);
    EXPECT_TRUE(client.errors[0].contains(QLatin1String("Aborted")));
    EXPECT_EQ(client.closedCount, 1);
    // This wait belongs before the restart, because last() would then mean the new socket.
    EXPECT_TRUE(waitUntil([&] { return peer.last().disconnected; }));
    // A closed connection can be started again.
    peer.handshakeAnswer = QByteArray("{}\x1e");
    EXPECT_TRUE(client.startAndWait());
}

} // namespace
