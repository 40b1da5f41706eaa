/*
 * Drives a WebSocket by hand and keeps all it receives. Text and binary messages meet in
 * onMessage(), which stores each one raw and also cuts the joined bytes into records at the
 * separator 0x1e. The wait functions spin the event loop until their condition holds or the time
 * runs out, and it is during these waits that messages arrive. rawHttp() works apart from the
 * peer, on a plain TCP socket, for answers that are looked at before or without an upgrade.
 */
#include "support/RawHubPeer.h"

#include <QTcpSocket>
#include <QTest>

namespace pavonex::test {

RawHubPeer::RawHubPeer()
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &message) { onMessage(message.toUtf8(), false); });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &message) { onMessage(message, true); });
    // Never set back to false, so each connection needs a new peer.
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_disconnected = true; });
}

RawHubPeer::~RawHubPeer()
{
    // Dropped here, while the members that the connected lambdas write to still exist.
    m_socket.abort();
}

bool RawHubPeer::open(const QUrl &url, int timeoutMs)
{
    m_socket.open(url);
    // A disconnect also ends the wait, so a failed attempt need not use up the whole timeout;
    // isConnected() then tells the two outcomes apart.
    return QTest::qWaitFor([this] { return isConnected() || m_disconnected; }, timeoutMs) && isConnected();
}

bool RawHubPeer::handshake(int timeoutMs)
{
    sendText(QByteArrayLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
    // Looks at the very first record, so the handshake must come before any other exchange.
    return waitForRecords(1, timeoutMs) && m_records.first() == "{}";
}

void RawHubPeer::sendText(const QByteArray &utf8)
{
    m_socket.sendTextMessage(QString::fromUtf8(utf8));
}

void RawHubPeer::sendBinary(const QByteArray &bytes)
{
    m_socket.sendBinaryMessage(bytes);
}

void RawHubPeer::close(QWebSocketProtocol::CloseCode code)
{
    m_socket.close(code);
}

void RawHubPeer::abortTcp()
{
    m_socket.abort();
}

void RawHubPeer::onMessage(const QByteArray &bytes, bool binary)
{
    m_messages.append(bytes);
    m_binary.append(binary);
    // A record may be split over messages: "{}\x1e{" gives the record "{}" and the tail "{", and a
    // following "}\x1e" completes the second record.
    QByteArray data = m_tail + bytes;
    qsizetype start = 0;
    for (qsizetype sep = data.indexOf('\x1e'); sep >= 0; sep = data.indexOf('\x1e', start)) {
        m_records.append(data.mid(start, sep - start));
        start = sep + 1;
    }
    m_tail = data.mid(start);
}

bool RawHubPeer::waitForRecords(qsizetype count, int timeoutMs)
{
    // Counts the records since the peer was made, not since this call.
    return QTest::qWaitFor([&] { return m_records.size() >= count; }, timeoutMs);
}

qsizetype RawHubPeer::waitForRecord(const std::function<bool(const QByteArray &)> &matches, qsizetype from,
                                    int timeoutMs)
{
    qsizetype found = -1;
    (void)QTest::qWaitFor(
        [&] {
            // Each pass starts again at from, so matches can see the same record many times and
            // should have no side effects.
            for (qsizetype i = from; i < m_records.size() && found < 0; ++i)
                if (matches(m_records[i]))
                    found = i;
            return found >= 0;
        },
        timeoutMs);
    return found;
}

bool RawHubPeer::waitForDisconnected(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_disconnected; }, timeoutMs);
}

RawHttpAnswer rawHttp(quint16 port, const QByteArray &request, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    (void)QTest::qWaitFor(
        [&] {
            const qsizetype headEnd = received.indexOf("\r\n\r\n");
            // A 101 answer leaves the connection open, so the end of its head has to end the wait.
            return closed || (headEnd > 0 && received.startsWith("HTTP/1.1 101"));
        },
        timeoutMs);
    received += socket.readAll();
    // The lambdas write to closed and received, which are destroyed before socket, so the
    // connection is ended while both still exist.
    socket.abort();
    RawHttpAnswer answer;
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (!received.startsWith("HTTP/1.") || headEnd < 0)
        return answer;
    answer.head = received.left(headEnd);
    answer.body = received.mid(headEnd + 4);
    // "HTTP/1.1 " is 9 characters long, so "HTTP/1.1 404" gives 404.
    answer.status = answer.head.mid(9, 3).toInt();
    return answer;
}

QByteArray upgradeRequest(const QByteArray &pathAndQuery)
{
    // pathAndQuery goes into the request line as it is, so it must already be encoded.
    return "GET " + pathAndQuery +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

} // namespace pavonex::test
