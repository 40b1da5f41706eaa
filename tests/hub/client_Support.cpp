/*
 * Plays the server end of a hub connection for client tests and records what both ends see. One
 * TCP listener takes each connection and looks at its request head: a WebSocket upgrade is passed
 * on to the WebSocket server, while other requests get a negotiate answer and are closed. Upgraded
 * sockets have their first record taken as the handshake and later ones stored and offered to a
 * test callback. The client side counts the connection's signals. Nothing moves unless the event
 * loop runs, so tests wait through the polling helpers instead of sleeping.
 */
#include "client_Support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>

namespace pavonex::hub::testing {

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents alone does not deliver deleteLater requests outside a running event loop,
        // so they are flushed here for conditions that depend on an object being gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

namespace {

// Gives nothing until the blank line ending the head has arrived, so the caller can retry with
// more bytes.
std::optional<RequestHead> parseHead(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    RequestHead head;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    head.method = first.value(0);
    head.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            head.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return head;
}

} // namespace

ScriptedPeer::ScriptedPeer()
{
    connect(&m_tcp, &QTcpServer::newConnection, this, &ScriptedPeer::onTcpConnection);
    connect(&m_ws, &QWebSocketServer::newConnection, this, &ScriptedPeer::onWebSocket);
    // Port 0 lets the system pick a free port, which port() then reports. The WebSocket server
    // does not listen itself.
    m_tcp.listen(QHostAddress::LocalHost, 0);
}

ScriptedPeer::~ScriptedPeer()
{
    for (auto &peer : sockets) {
        if (peer->socket) {
            // Disconnecting first keeps abort() from running the disconnected handler during
            // teardown.
            peer->socket->disconnect(this);
            peer->socket->abort();
        }
    }
}

quint16 ScriptedPeer::port() const
{
    return m_tcp.serverPort();
}

QUrl ScriptedPeer::url(const QString &pathAndQuery) const
{
    // The path goes in last, so a percent escape in it, such as "%20", is not taken for a place
    // marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery), QUrl::TolerantMode);
}

QByteArray ScriptedPeer::defaultNegotiateBody(int n)
{
    return QStringLiteral(
               "{\"negotiateVersion\":1,\"connectionId\":\"cid-%1\",\"connectionToken\":\"tok-%1\","
               "\"availableTransports\":[{\"transport\":\"WebSockets\",\"transferFormats\":[\"Text\","
               "\"Binary\"]}]}")
        .arg(n)
        .toUtf8();
}

void ScriptedPeer::onTcpConnection()
{
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Peeking leaves the request in the socket, both for a later attempt when the head is
            // incomplete and for the WebSocket server, which must read the upgrade itself.
            const std::optional<RequestHead> head = parseHead(socket->peek(socket->bytesAvailable()));
            if (!head)
                return;
            // The head is handled once; further data must not enter this handler again.
            socket->disconnect(this);
            if (head->headers.value("upgrade").toLower() == "websocket") {
                // Small messages go out at once instead of waiting for the previous one's ack.
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                PeerSocket *pending = new PeerSocket;
                pending->upgrade = *head;
                // The entry is stored before the hand-over so that onWebSocket() can pair it with
                // its QWebSocket.
                sockets.emplace_back(pending);
                m_ws.handleConnection(socket);
                return;
            }
            socket->readAll();
            // Counted before the body is built, so the first default answer carries "cid-1" and
            // "tok-1".
            ++m_negotiateCount;
            negotiations.push_back(*head);
            const HttpAnswer answer = answerNegotiate
                                          ? answerNegotiate(*head)
                                          : HttpAnswer{200, defaultNegotiateBody(m_negotiateCount)};
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n" +
                                  "Content-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  answer.body;
            socket->write(response);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Closes only after the pending response is written. The deleteLater connection comes
            // first so that an immediate disconnect is not missed.
            socket->disconnectFromHost();
        });
    }
}

void ScriptedPeer::onWebSocket()
{
    while (QWebSocket *socket = m_ws.nextPendingConnection()) {
        // Upgrades are handed over in the order they arrive, so the oldest socket without a
        // QWebSocket is this one.
        PeerSocket *peer = nullptr;
        for (auto &candidate : sockets) {
            if (!candidate->socket) {
                peer = candidate.get();
                break;
            }
        }
        if (!peer) {
            sockets.emplace_back(new PeerSocket);
            peer = sockets.back().get();
        }
        peer->socket = socket;
        socket->setParent(this);
        // The captured pointer stays valid as the list grows, because entries are held by pointer.
        // Each message is split by itself: a handshake must arrive whole with its separator, and a
        // record cut across two messages is stored as two pieces.
        auto receive = [this, peer](bool binary, const QByteArray &bytes) {
            peer->messages.push_back({binary, bytes});
            QByteArray rest = bytes;
            if (!peer->handshakeDone) {
                const qsizetype sep = rest.indexOf('\x1e');
                if (sep < 0)
                    return;
                peer->handshakeDone = true;
                // Records may follow the handshake in the same message, so what is behind the
                // separator is still processed below.
                rest = rest.mid(sep + 1);
                if (handshakeAnswer)
                    peer->socket->sendTextMessage(QString::fromUtf8(*handshakeAnswer));
            }
            for (const QByteArray &record : rest.split('\x1e')) {
                if (record.isEmpty())
                    continue;
                // Stored before the callback, which therefore finds the record already in the
                // peer's list.
                peer->records.push_back(record);
                if (onRecord)
                    onRecord(*peer, record);
            }
        };
        connect(socket, &QWebSocket::textMessageReceived, this,
                [receive](const QString &text) { receive(false, text.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [receive](const QByteArray &bytes) { receive(true, bytes); });
        connect(socket, &QWebSocket::disconnected, this, [peer] {
            peer->disconnected = true;
            peer->closeCode = int(peer->socket->closeCode());
        });
    }
}

void ScriptedPeer::sendText(const QByteArray &utf8)
{
    // The peer's socket is null until onWebSocket() has run, so wait for the connection before
    // sending.
    last().socket->sendTextMessage(QString::fromUtf8(utf8));
}

void ScriptedPeer::sendBinary(const QByteArray &bytes)
{
    last().socket->sendBinaryMessage(bytes);
}

// Searches the newest connection only; an empty part matches every record.
std::vector<QByteArray> ScriptedPeer::recordsContaining(const QByteArray &part) const
{
    std::vector<QByteArray> found;
    if (sockets.empty())
        return found;
    for (const QByteArray &record : sockets.back()->records) {
        if (part.isEmpty() || record.contains(part))
            found.push_back(record);
    }
    return found;
}

} // namespace pavonex::hub::testing

namespace pavonex::hub::testing {

// The handlers capture this object, so it must stay at its address while the hub can emit.
ClientProbe::ClientProbe(const QUrl &url, HubConnectionOptions options)
    : hub(std::make_unique<HubConnection>(url, std::move(options)))
{
    QObject::connect(hub.get(), &HubConnection::connected, [this] { ++connectedCount; });
    QObject::connect(hub.get(), &HubConnection::closed, [this] { ++closedCount; });
    QObject::connect(hub.get(), &HubConnection::error, [this](const QString &text) { errors << text; });
    QObject::connect(hub.get(), &HubConnection::messageReceived,
                     [this](const HubMessage &message) { messages.push_back(message); });
}

bool ClientProbe::startAndWait(int timeoutMs)
{
    // Counts are compared with their values before start(), so a restart is not satisfied by an
    // earlier connection: with one already counted, success needs a second. A close or a timeout
    // gives false.
    const int connectedBefore = connectedCount;
    const int closedBefore = closedCount;
    hub->start();
    waitUntil([&] { return connectedCount > connectedBefore || closedCount > closedBefore; }, timeoutMs);
    return connectedCount > connectedBefore;
}

} // namespace pavonex::hub::testing
