#pragma once

// The WebSocket under a hub connection. A plain ws:// address gets our own client over a TCP
// socket: messages arrive as the UTF-8 bytes they travelled as, a one-frame message is read in
// place, and nothing of TLS is loaded. A wss:// address takes Qt's WebSocket, which brings TLS.

#include <QAbstractSocket>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

namespace pavonex::hub {

class ClientSocket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The socket for the address's scheme, owned by parent.
    static ClientSocket *create(const QUrl &url, QObject *parent);

    virtual void open(const QNetworkRequest &request) = 0;
    // One text message of UTF-8 bytes.
    virtual void sendText(std::string_view utf8) = 0;
    // Starts the close handshake; disconnected() follows when the peer has answered or gone.
    virtual void close(std::uint16_t code, const QString &reason) = 0;
    virtual void abort() = 0;
    virtual QAbstractSocket::SocketState state() const = 0;
    // The peer's close code and reason once a close handshake was seen (1005 when it gave none).
    virtual int closeCode() const = 0;
    virtual QString closeReason() const = 0;
    virtual QString errorString() const = 0;
    // Small messages go out at once, without waiting for the ack of the previous segment.
    virtual void setLowDelay() = 0;

signals:
    void connected();
    void disconnected();
    // A close handshake was started by either side.
    void closing();
    // A whole message, valid during the call only.
    void received(std::string_view bytes, bool text);
    void errorOccurred(QAbstractSocket::SocketError error);
};

} // namespace pavonex::hub
