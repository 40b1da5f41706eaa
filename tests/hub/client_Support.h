#pragma once

// Helpers of the client tests.
//
// ScriptedPeer: a hub server that does only what a test scripts: it answers negotiate requests by hand, takes
// WebSocket upgrades on the same port, records every request head and every message, and lets
// the test send any bytes, in any framing, with any close code. For the cases that need a server
// which misbehaves or whose view of the wire must be inspected byte by byte.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include "platform/hub/HubConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pavonex::hub::testing {

// Spins the event loop until done() is true or timeoutMs passed; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);
// Spins the event loop for about ms (for cases that show something does NOT happen).
void spin(int ms);

struct RequestHead
{
    QByteArray method;
    QByteArray target;                    // path and query, as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

struct HttpAnswer
{
    int status = 200;
    QByteArray body;
};

struct ReceivedMessage
{
    bool binary = false;
    QByteArray bytes; // UTF-8 for text messages
};

struct PeerSocket
{
    QWebSocket *socket = nullptr;
    RequestHead upgrade;
    std::vector<ReceivedMessage> messages; // every message, the handshake included
    std::vector<QByteArray> records;       // the records of all messages after the handshake
    bool handshakeDone = false;
    bool disconnected = false;
    int closeCode = -1; // as the client sent it; -1 until disconnected
};

class ScriptedPeer : public QObject
{
    Q_OBJECT
public:
    ScriptedPeer();
    ~ScriptedPeer() override;

    quint16 port() const;
    // http://127.0.0.1:<port> followed by pathAndQuery.
    QUrl url(const QString &pathAndQuery = QStringLiteral("/main")) const;

    // The answer to each negotiate POST; by default a version-1 answer with a fresh token
    // "tok-<n>" and connectionId "cid-<n>".
    std::function<HttpAnswer(const RequestHead &)> answerNegotiate;
    // What the server sends back for the handshake record; nullopt sends nothing.
    std::optional<QByteArray> handshakeAnswer = QByteArray("{}\x1e");
    // Called for every record the client sends after its handshake.
    std::function<void(PeerSocket &, const QByteArray &record)> onRecord;

    std::vector<RequestHead> negotiations;
    std::vector<std::unique_ptr<PeerSocket>> sockets;

    PeerSocket &last() { return *sockets.back(); }
    bool hasSocket() const { return !sockets.empty(); }
    void sendText(const QByteArray &utf8);
    void sendBinary(const QByteArray &bytes);
    // Records after the handshake on the last socket, of the given JSON "type" (as text, e.g.
    // "\"type\":6"), or all.
    std::vector<QByteArray> recordsContaining(const QByteArray &part) const;

    static QByteArray defaultNegotiateBody(int n);

private:
    void onTcpConnection();
    void onWebSocket();

    QTcpServer m_tcp;
    QWebSocketServer m_ws{QStringLiteral("scripted"), QWebSocketServer::NonSecureMode};
    int m_negotiateCount = 0;
};

// A client connection with everything it reported.
struct ClientProbe
{
    explicit ClientProbe(const QUrl &url, HubConnectionOptions options = {});

    std::unique_ptr<HubConnection> hub;
    int connectedCount = 0;
    int closedCount = 0;
    QStringList errors;
    std::vector<HubMessage> messages;

    bool ended() const { return closedCount > 0; }
    // Starts and waits for connected() or the end.
    bool startAndWait(int timeoutMs = 5000);
};

} // namespace pavonex::hub::testing
