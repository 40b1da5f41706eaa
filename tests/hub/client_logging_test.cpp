// The hub's log lines never carry the login query, the connection token or a redirect's access
// token: a whole session with every kind of ending is run and its log searched for them.

#include "client_Support.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

using namespace pavonex::hub;
using namespace pavonex::hub::testing;

namespace {

QStringList captured;

void capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    captured << text;
}

TEST(HubClientLogging, SecretsNeverReachTheLog)
{
    QLoggingCategory::setFilterRules(QStringLiteral("pavonex.hub.debug=true"));
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    ScriptedPeer peer;
    int hop = 0;
    peer.answerNegotiate = [&](const RequestHead &) {
        if (hop++ == 0)
            return HttpAnswer{200, R"({"url":")" +
                                       peer.url(QStringLiteral("/next?gtoken=secretGT")).toEncoded() +
                                       R"(","accessToken":"secretAT"})"};
        return HttpAnswer{200, R"({"negotiateVersion":1,"connectionId":"cid","connectionToken":"secretCT"})"};
    };
    {
        ClientProbe client(peer.url(QStringLiteral("/main?gtoken=secretGT&p=secretP")));
        EXPECT_TRUE(client.startAndWait());
        client.hub->send("ClientRequest", {"{}"});
        peer.last().socket->close(QWebSocketProtocol::CloseCodeBadOperation, "bye");
        EXPECT_TRUE(waitUntil([&] { return client.ended(); }));
        // A failed start too: negotiate refused with the query in the request.
        peer.answerNegotiate = [](const RequestHead &) { return HttpAnswer{500, "{}"}; };
        client.hub->start();
        EXPECT_TRUE(waitUntil([&] { return client.closedCount == 2; }));
        EXPECT_EQ(client.errors.size(), 2);
        for (const QString &error : client.errors)
            captured << error;
    }

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_FALSE(captured.isEmpty());
    for (const QString &line : captured) {
        for (const char *secret : {"secretGT", "secretP", "secretCT", "secretAT"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
    }
}

} // namespace
