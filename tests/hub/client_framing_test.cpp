// Records on the wire as the client receives them: several per message, split across messages,
// in text or binary frames, keys in any order, unknown parts ignored, malformed input refused.

#include "client_Support.h"

#include <gtest/gtest.h>

using namespace pavonex::hub;
using namespace pavonex::hub::testing;

namespace {

// A client connected to a scripted peer, with the arguments of every NOTIFY it received.
struct ConnectedClient
{
    // Members are built from top to bottom and torn down from bottom to top, so the peer exists
    // when client asks for its url(), and the client is gone before its server is.
    ScriptedPeer peer;
    ClientProbe client{peer.url()};
    std::vector<std::string> notified;

    ConnectedClient()
    {
        // The handler is registered before the start, so a NOTIFY that comes right behind the
        // handshake answer would be recorded too. An ASSERT cannot be used in a constructor, so a
        // failed start is only noted here and the test goes on.
        client.hub->on("NOTIFY", [this](const HubMessage &m) { notified.push_back(m.arguments.at(0)); });
        EXPECT_TRUE(client.startAndWait());
    }
    // Also returns true when the client ended, so that a broken connection shows at once and not
    // after the full timeout. True therefore does not prove the count, and the tests compare
    // notified afterwards.
    bool waitForNotifies(std::size_t count)
    {
        return waitUntil([&] { return notified.size() >= count || client.ended(); });
    }
};

QByteArray notify(int n)
{
    return "{\"type\":1,\"target\":\"NOTIFY\",\"arguments\":[" + QByteArray::number(n) + "]}\x1e";
}

TEST(HubClientFraming, SeveralRecordsInOneMessageArriveInOrder)
{
    ConnectedClient c;
    c.peer.sendText(notify(1) + notify(2) + notify(3));
    ASSERT_TRUE(c.waitForNotifies(3));
    EXPECT_EQ(c.notified, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(HubClientFraming, ASplitRecordIsDeliveredOnceItsSeparatorArrives)
{
    ConnectedClient c;
    // notify(1) is 45 bytes with its separator. The cuts at 10 and 30 leave {"type":1, in the
    // first piece and the next 20 bytes, up to the "a of "arguments", in the second.
    const QByteArray whole = notify(1) + notify(2);
    // The first record in three pieces, the last piece carrying the whole second record.
    c.peer.sendText(whole.left(10));
    c.peer.sendText(whole.mid(10, 20));
    // Gives both pieces time to arrive, since without the wait the empty list would prove nothing.
    spin(30);
    EXPECT_TRUE(c.notified.empty());
    c.peer.sendText(whole.mid(30));
    ASSERT_TRUE(c.waitForNotifies(2));
    EXPECT_EQ(c.notified, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(c.client.hub->state(), HubConnection::State::Connected);
}

TEST(HubClientFraming, BinaryFramesAreReadLikeText)
{
    ConnectedClient c;
    // The record for 8 starts as {"typ in a binary frame and ends in a text frame, so the client
    // has to collect both kinds of frame in one buffer.
    c.peer.sendBinary(notify(7) + notify(8).left(5));
    c.peer.sendText(notify(8).mid(5));
    ASSERT_TRUE(c.waitForNotifies(2));
    EXPECT_EQ(c.notified, (std::vector<std::string>{"7", "8"}));
}

TEST(HubClientFraming, KeyOrderAndUnknownPartsDoNotMatter)
{
    ConnectedClient c;
    const std::vector<QByteArray> accepted = {
        R"({"target":"NOTIFY","arguments":["type last"],"type":1})",
        R"({"arguments":["shuffled"],"type":1,"target":"NOTIFY"})",
        R"({"type":1,"target":"NOTIFY","arguments":["with headers"],"headers":{"a":"b"},"extra":[1,{"x":null}]})",
        R"({"type":42,"foo":1})",
        R"({"type":8,"sequenceId":3})",
        R"({"type":6})",
        R"({"type":1,"target":"NOTIFY","arguments":["after the unknown ones"]})",
    };
    for (const QByteArray &record : accepted)
        c.peer.sendText(record + '\x1e');
    // Four of the seven records are NOTIFY calls. The last one comes after types 42, 8 and 6, so
    // its arrival shows that none of those stopped the reading.
    ASSERT_TRUE(c.waitForNotifies(4));
    // Arguments are handed over as raw JSON text, so a string argument still has its quotes.
    EXPECT_EQ(c.notified, (std::vector<std::string>{R"("type last")", R"("shuffled")", R"("with headers")",
                                                    R"("after the unknown ones")"}));
    EXPECT_EQ(c.client.hub->state(), HubConnection::State::Connected);
    EXPECT_TRUE(c.client.errors.isEmpty());
    // Every message reaches the message signal, the ignored ones too.
    EXPECT_EQ(c.client.messages.size(), accepted.size());
    EXPECT_EQ(c.client.messages[3].type, 42);
}

TEST(HubClientFraming, MalformedRecordsCloseTheConnectionWithAnError)
{
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"invalid JSON", "{\"type\":1,"},
        {"not an object", "[1,2]"},
        {"missing type", R"({"target":"NOTIFY","arguments":[]})"},
        {"type as text", R"({"type":"1","target":"NOTIFY","arguments":[]})"},
        {"invocation without arguments", R"({"type":1,"target":"NOTIFY"})"},
        {"empty record", ""},
    };
    for (const auto &[name, record] : cases) {
        SCOPED_TRACE(name);
        ConnectedClient c;
        // The bad record stands between two good ones in a single message, which shows that
        // reading stops exactly there. With the empty record two separators follow each other
        // directly.
        c.peer.sendText(notify(1) + record + '\x1e' + notify(2));
        ASSERT_TRUE(waitUntil([&] { return c.client.ended(); }));
        ASSERT_EQ(c.client.errors.size(), 1);
        EXPECT_TRUE(c.client.errors[0].startsWith(QLatin1String("Error parsing message")))
            << c.client.errors[0].toStdString();
        // What came before is delivered, nothing after.
        EXPECT_EQ(c.notified, std::vector<std::string>{"1"});
        EXPECT_EQ(c.client.hub->state(), HubConnection::State::Closed);
        EXPECT_TRUE(waitUntil([&] { return c.peer.last().disconnected; }));
    }
}

TEST(HubClientFraming, AnOverlongRecordClosesTheConnection)
{
    ScriptedPeer peer;
    HubConnectionOptions options;
    options.maxRecordSize = 64;
    ClientProbe client(peer.url(), options);
    ASSERT_TRUE(client.startAndWait());
    // These are 142 bytes with no separator. The limit of 64 has to hold for a record that is
    // still incomplete, or a server could make the buffer grow without end.
    peer.sendText("{\"type\":1,\"target\":\"NOTIFY\",\"arguments\":[\"" + QByteArray(100, 'x'));
    ASSERT_TRUE(waitUntil([&] { return client.ended(); }));
    ASSERT_EQ(client.errors.size(), 1);
    EXPECT_TRUE(client.errors[0].contains(QLatin1String("longer than 64"))) << client.errors[0].toStdString();
}

TEST(HubClientFraming, AHandlerRunningAnEventLoopSeesLaterRecordsOnlyAfterItReturns)
{
    ConnectedClient c;
    std::vector<std::string> events;
    c.client.hub->on("NOTIFY", [&](const HubMessage &m) {
        // A copy, so the closing entry does not depend on the message surviving the nested event
        // loop.
        const std::string n = m.arguments.at(0);
        events.push_back("begin " + n);
        if (n == "1")
            spin(60); // a nested event loop, while the next message arrives
        events.push_back("end " + n);
    });
    c.peer.sendText(notify(1));
    // Record 2 and the pieces of record 3 are already on their way while the handler for 1 spins.
    // If they were dispatched from the nested loop, "begin 2" would come before "end 1".
    c.peer.sendText(notify(2) + notify(3).left(7));
    c.peer.sendBinary(notify(3).mid(7));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 6 || c.client.ended(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"begin 1", "end 1", "begin 2", "end 2", "begin 3", "end 3"}));
    EXPECT_EQ(c.client.hub->state(), HubConnection::State::Connected);
}

TEST(HubClientFraming, NonAsciiTextRoundTripsUnchanged)
{
    ScriptedPeer peer;
    ClientProbe client(peer.url());
    std::string received;
    client.hub->on("NOTIFY", [&](const HubMessage &m) { received = m.arguments.at(0); });
    ASSERT_TRUE(client.startAndWait());

    const std::string text = "{\"Data\":\"CỜ TƯỚNG 🐘 sep\\u001e end\"}";
    peer.sendText("{\"type\":1,\"target\":\"NOTIFY\",\"arguments\":[" + QByteArray::fromStdString(text) +
                  "]}\x1e");
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, text);

    ASSERT_TRUE(client.hub->send("ClientRequest", {received}));
    ASSERT_TRUE(waitUntil([&] { return !peer.last().records.empty(); }));
    // The expected text ends without 0x1e because records holds each record without its separator.
    EXPECT_EQ(peer.last().records.back().toStdString(),
              R"({"type":1,"target":"ClientRequest","arguments":[)" + text + "]}");
}

} // namespace
