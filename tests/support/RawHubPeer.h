#pragma once

// A hub peer driven by hand, byte by byte, for tests of either end: it sends exactly the frames it
// is told to, and keeps every WebSocket message and every record it receives.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <functional>

namespace pavonex::test {

class RawHubPeer : public QObject
{
public:
    RawHubPeer();
    ~RawHubPeer() override;

    bool open(const QUrl &url, int timeoutMs = 5000);
    // Sends {"protocol":"json","version":1}\x1e and waits for the first record; true when it is {}.
    bool handshake(int timeoutMs = 5000);

    void sendText(const QByteArray &utf8);
    void sendBinary(const QByteArray &bytes);
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    void abortTcp(); // no close frame

    // Every message as it came (text messages as UTF-8), and whether it was binary.
    const QList<QByteArray> &messages() const { return m_messages; }
    const QList<bool> &binaryFlags() const { return m_binary; }
    // The complete records so far, separator removed, in order.
    const QList<QByteArray> &records() const { return m_records; }
    QByteArray pendingTail() const { return m_tail; }

    bool waitForRecords(qsizetype count, int timeoutMs = 5000);
    // Waits for a record, received at or after index from, that matches; returns its index or -1.
    qsizetype waitForRecord(const std::function<bool(const QByteArray &)> &matches, qsizetype from = 0,
                            int timeoutMs = 5000);
    bool waitForDisconnected(int timeoutMs = 5000);

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool wasDisconnected() const { return m_disconnected; }
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }
    QWebSocket &socket() { return m_socket; }

private:
    void onMessage(const QByteArray &bytes, bool binary);

    QWebSocket m_socket;
    QList<QByteArray> m_messages;
    QList<bool> m_binary;
    QList<QByteArray> m_records;
    QByteArray m_tail;
    bool m_disconnected = false;
};

struct RawHttpAnswer
{
    int status = 0; // 0: no answer
    QByteArray head;
    QByteArray body;
};

// Sends bytes to 127.0.0.1:port and reads the answer until the peer closes, or until the head of a
// 101 answer (the socket is then dropped).
RawHttpAnswer rawHttp(quint16 port, const QByteArray &request, int timeoutMs = 5000);
// A WebSocket upgrade request for pathAndQuery, as a browser would send it.
QByteArray upgradeRequest(const QByteArray &pathAndQuery);

} // namespace pavonex::test
