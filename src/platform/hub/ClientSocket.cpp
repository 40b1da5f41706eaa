/*
 * Provides two WebSocket clients behind one interface, Qt's own and one written over plain TCP,
 * chosen by the address's scheme. The TCP client sends an HTTP upgrade request once connected,
 * checks the answer, then feeds what arrives to a frame reader and turns the reader's events into
 * signals and replies. Its m_state decides which frames may go out and whether the end of the
 * connection is reported, so it is changed before the signal or socket call that depends on it.
 * Signal handlers may destroy the socket, which is why the read path checks a guarded pointer.
 */
#include "platform/hub/ClientSocket.h"

#include "platform/hub/WebSocketFrames.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QWebSocket>

#include <string>

namespace pavonex::hub {

namespace {

// The longest message read; the hub's own record limit is below it.
constexpr std::size_t kMaxMessage = 64 * 1024 * 1024;
// The longest handshake answer (status line and headers).
constexpr qsizetype kMaxHandshake = 16 * 1024;

// Qt's WebSocket, for addresses that need TLS.
class QtClientSocket final : public ClientSocket
{
public:
    explicit QtClientSocket(QObject *parent)
        : ClientSocket(parent), m_socket(QString(), QWebSocketProtocol::VersionLatest, this)
    {
        connect(&m_socket, &QWebSocket::connected, this, &ClientSocket::connected);
        connect(&m_socket, &QWebSocket::disconnected, this, &ClientSocket::disconnected);
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &message) {
            // The view handed out points into this member and holds only until the next text
            // message, so a receiver that needs the text longer must copy it.
            m_utf8 = message.toUtf8();
            emit received(std::string_view(m_utf8.constData(), std::size_t(m_utf8.size())), true);
        });
        connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &message) {
            emit received(std::string_view(message.constData(), std::size_t(message.size())), false);
        });
        // Qt has no signal of its own for the start of closing, so it is taken from the state
        // change.
        connect(&m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::ClosingState)
                emit closing();
        });
        connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                &ClientSocket::errorOccurred);
    }

    void open(const QNetworkRequest &request) override { m_socket.open(request); }
    void sendText(std::string_view utf8) override
    {
        // Qt takes text as a QString, so the UTF-8 is converted here; the plain client sends the
        // bytes as they are.
        m_socket.sendTextMessage(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    }
    void close(std::uint16_t code, const QString &reason) override
    {
        m_socket.close(QWebSocketProtocol::CloseCode(code), reason);
    }
    void abort() override { m_socket.abort(); }
    QAbstractSocket::SocketState state() const override { return m_socket.state(); }
    int closeCode() const override { return int(m_socket.closeCode()); }
    QString closeReason() const override { return m_socket.closeReason(); }
    QString errorString() const override { return m_socket.errorString(); }
    void setLowDelay() override
    {
        // QWebSocket does not offer this option itself, so its inner TCP socket is looked up among
        // its children; without one the call does nothing.
        if (auto *tcp = m_socket.findChild<QAbstractSocket *>())
            tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

private:
    QWebSocket m_socket;
    QByteArray m_utf8;
};

// Our own client over TCP, for plain addresses.
class PlainClientSocket final : public ClientSocket
{
public:
    // In the WebSocket protocol a server's frames are never masked and a client's always are,
    // hence Forbidden here and a random mask in sendFrame().
    explicit PlainClientSocket(QObject *parent)
        : ClientSocket(parent), m_reader(ws::FrameReader::Masking::Forbidden, kMaxMessage)
    {
        // A TCP connection is not yet an open WebSocket: connected() is emitted only after
        // onReadyRead() has accepted the server's answer.
        connect(&m_tcp, &QTcpSocket::connected, this, &PlainClientSocket::sendHandshake);
        connect(&m_tcp, &QTcpSocket::readyRead, this, &PlainClientSocket::onReadyRead);
        connect(&m_tcp, &QTcpSocket::disconnected, this, &PlainClientSocket::onTcpDisconnected);
        connect(&m_tcp, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // The end of the stream after a close handshake is how a connection ends, not a fault.
            if (error == QAbstractSocket::RemoteHostClosedError && m_closeSeen)
                return;
            // Keeps a more exact reason set earlier, such as the frame reader's, instead of the
            // TCP socket's text.
            if (m_errorString.isEmpty())
                m_errorString = m_tcp.errorString();
            emit errorOccurred(error);
        });
    }

    void open(const QNetworkRequest &request) override
    {
        // Kept because the handshake is built from it only when TCP has connected. Port 80 is the
        // default for ws addresses.
        m_request = request;
        const QUrl url = request.url();
        m_state = QAbstractSocket::ConnectingState;
        m_tcp.connectToHost(url.host(), quint16(url.port(80)));
    }

    void sendText(std::string_view utf8) override { sendFrame(ws::Opcode::Text, utf8); }

    void close(std::uint16_t code, const QString &reason) override
    {
        // A close frame can only follow a finished handshake. In any other state, a second close()
        // while the first still waits included, the TCP connection is dropped at once.
        if (m_state != QAbstractSocket::ConnectedState) {
            abort();
            return;
        }
        // Set first, so that drain() does not answer the peer's close frame with a second one. TCP
        // stays up until that frame arrives.
        m_closeSent = true;
        startClosing();
        sendFrame(ws::Opcode::Close, ws::closePayload(code, reason.toStdString()), true);
    }

    void abort() override
    {
        // Set before the TCP abort, so onTcpDisconnected() finds the socket already unconnected
        // and emits no disconnected().
        m_state = QAbstractSocket::UnconnectedState;
        m_tcp.abort();
    }

    QAbstractSocket::SocketState state() const override { return m_state; }
    int closeCode() const override { return m_closeCode; }
    QString closeReason() const override { return m_closeReason; }
    QString errorString() const override
    {
        return m_errorString.isEmpty() ? m_tcp.errorString() : m_errorString;
    }
    void setLowDelay() override { m_tcp.setSocketOption(QAbstractSocket::LowDelayOption, 1); }

private:
    // Frames are dropped silently unless the socket is connected; evenWhileClosing lets a close
    // frame out after startClosing() has changed the state.
    void sendFrame(ws::Opcode opcode, std::string_view payload, bool evenWhileClosing = false)
    {
        if (m_state != QAbstractSocket::ConnectedState &&
            !(evenWhileClosing && m_state == QAbstractSocket::ClosingState))
            return;
        m_out.clear();
        // The last argument is the masking key, drawn anew for each frame as the protocol asks of
        // clients.
        ws::appendFrame(m_out, opcode, payload, QRandomGenerator::global()->generate());
        m_tcp.write(m_out.data(), qint64(m_out.size()));
    }

    void sendHandshake()
    {
        const QUrl url = m_request.url();
        // The protocol asks for 16 random bytes in Base64, which makes 24 characters. The key is
        // kept because acceptHandshake() checks the server's answer against it.
        QByteArray nonce(16, '\0');
        for (char &byte : nonce)
            byte = char(QRandomGenerator::global()->bounded(256));
        m_key = nonce.toBase64();
        QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
        if (path.isEmpty())
            path = "/";
        if (url.hasQuery())
            path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        QByteArray head = "GET " + path + " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toUtf8();
        // The port is named only when the address gives one, as in "host:5000".
        if (url.port() != -1)
            head += ':' + QByteArray::number(url.port());
        head += "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key +
                "\r\nSec-WebSocket-Version: 13\r\n";
        for (const QByteArray &name : m_request.rawHeaderList())
            head += name + ": " + m_request.rawHeader(name) + "\r\n";
        head += "\r\n";
        m_tcp.write(head);
    }

    void onReadyRead()
    {
        // Handlers of the signals emitted below may delete this socket; the guarded pointer then
        // turns null.
        QPointer<PlainClientSocket> self(this);
        if (m_state == QAbstractSocket::ConnectingState) {
            // The answer can arrive in several pieces, so it is collected until the empty line
            // that ends the headers.
            m_handshake += m_tcp.readAll();
            const qsizetype end = m_handshake.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_handshake.size() > kMaxHandshake)
                    failHandshake(QStringLiteral("The server's handshake answer is too long."));
                return;
            }
            if (!acceptHandshake(m_handshake.left(end)))
                return;
            // Frames may follow the headers in the same read. They are put aside, past the four
            // bytes of the empty line, and fed only after connected(), so the owner hears of the
            // connection before its first message.
            const QByteArray rest = m_handshake.mid(end + 4);
            m_handshake.clear();
            // Changed before the signal so that a handler can send at once; sendFrame() would drop
            // the frame otherwise.
            m_state = QAbstractSocket::ConnectedState;
            emit connected();
            if (!self || m_state != QAbstractSocket::ConnectedState)
                return;
            m_reader.feed(std::string_view(rest.constData(), std::size_t(rest.size())));
        }
        // Everything waiting is read at once and split into frames in place.
        const qint64 available = m_tcp.bytesAvailable();
        if (available > 0) {
            m_in.resize(std::size_t(available));
            const qint64 got = m_tcp.read(m_in.data(), available);
            if (got > 0)
                m_reader.feed(std::string_view(m_in.data(), std::size_t(got)));
        }
        drain(self);
    }

    // Handles events until the reader needs more bytes. The condition is checked again after each
    // one, because a received() handler may have deleted or aborted the socket.
    void drain(const QPointer<PlainClientSocket> &self)
    {
        while (self &&
               (m_state == QAbstractSocket::ConnectedState || m_state == QAbstractSocket::ClosingState)) {
            const ws::FrameReader::Event event = m_reader.next();
            switch (event.kind) {
            case ws::FrameReader::Event::NeedMore:
                return;
            case ws::FrameReader::Event::Message:
                // Messages that arrive after closing has begun are read but not delivered, which
                // lets the loop reach the peer's close frame.
                if (m_state == QAbstractSocket::ConnectedState)
                    emit received(event.payload, event.type == ws::Opcode::Text);
                break;
            case ws::FrameReader::Event::Ping:
                // The pong carries the ping's payload back, as the protocol requires. While
                // closing, sendFrame() drops it.
                sendFrame(ws::Opcode::Pong, event.payload);
                break;
            case ws::FrameReader::Event::Pong:
                break;
            case ws::FrameReader::Event::Close:
                // Tells the TCP error handler that the end of the stream is now expected. The code
                // and reason are stored before closing() is emitted, so its handlers can read
                // them.
                m_closeSeen = true;
                m_closeCode = event.closeCode;
                m_closeReason = QString::fromUtf8(event.payload.data(), qsizetype(event.payload.size()));
                if (!m_closeSent) {
                    // Answer with the peer's own code, then the server ends the TCP connection.
                    m_closeSent = true;
                    startClosing();
                    if (!self)
                        return;
                    // A close frame without a status has no code to send back, so the reply uses
                    // the normal one.
                    sendFrame(ws::Opcode::Close,
                              ws::closePayload(event.closeCode == ws::kCloseNoStatus ? ws::kCloseNormal
                                                                                     : event.closeCode,
                                               {}),
                              true);
                }
                // Written data is still sent before TCP closes, so the close frame gets out;
                // disconnected() follows from onTcpDisconnected().
                m_tcp.disconnectFromHost();
                return;
            case ws::FrameReader::Event::Error:
                // Stored first, so errorString() gives the reader's reason to the handlers below.
                m_errorString = QString::fromStdString(event.error);
                m_closeSent = true;
                startClosing();
                if (!self)
                    return;
                sendFrame(ws::Opcode::Close, ws::closePayload(event.closeCode, {}), true);
                m_tcp.disconnectFromHost();
                // Comes last, since a handler may delete the socket and no member is touched
                // afterwards.
                emit errorOccurred(QAbstractSocket::UnknownSocketError);
                return;
            }
        }
    }

    bool acceptHandshake(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        // "HTTP/1.1 101 Switching Protocols" gives 101. value() returns an empty entry when a part
        // is absent, so a malformed line yields 0 and is refused.
        const int code = status.value(1).toInt();
        if (!lines.value(0).startsWith("HTTP/1.1 ") || code != 101) {
            failHandshake(
                QStringLiteral("The server answered the WebSocket request with HTTP status %1.").arg(code));
            return false;
        }
        QByteArray upgrade, connection, accept;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            // Header names and the upgrade tokens ignore case and are compared in lower case. The
            // accept value is Base64, where case matters, so it stays as sent.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "upgrade")
                upgrade = value.toLower();
            else if (name == "connection")
                connection = value.toLower();
            else if (name == "sec-websocket-accept")
                accept = value;
        }
        // Connection may hold a list such as "keep-alive, Upgrade", so it is searched rather than
        // compared. The accept value must be the one derived from our key, which shows that the
        // server answered this very request.
        if (upgrade != "websocket" || !connection.contains("upgrade") ||
            accept.toStdString() != ws::acceptKey(m_key.toStdString())) {
            failHandshake(QStringLiteral("The server's WebSocket handshake answer is not valid."));
            return false;
        }
        return true;
    }

    // Ends the attempt with errorOccurred() alone: the state is already unconnected when TCP is
    // aborted, so no disconnected() is emitted. Callers must return straight after it, since a
    // handler may delete the socket.
    void failHandshake(const QString &why)
    {
        m_errorString = why;
        m_state = QAbstractSocket::UnconnectedState;
        m_tcp.abort();
        emit errorOccurred(QAbstractSocket::ConnectionRefusedError);
    }

    // Either side may start the closing, and close(), the peer's close frame and a frame error all
    // come through here; the check keeps closing() from being emitted twice.
    void startClosing()
    {
        if (m_state == QAbstractSocket::ClosingState)
            return;
        m_state = QAbstractSocket::ClosingState;
        emit closing();
    }

    void onTcpDisconnected()
    {
        // False after abort() or a failed handshake, which have set the state themselves. A server
        // that hangs up during the handshake is still reported, because the state is then
        // connecting.
        const bool wasOpen = m_state != QAbstractSocket::UnconnectedState;
        m_state = QAbstractSocket::UnconnectedState;
        if (wasOpen)
            emit disconnected();
    }

    // As a child it moves with this object to another thread; as a member it is destroyed before
    // the QObject base, and so leaves the child list in time.
    QTcpSocket m_tcp{this};
    QNetworkRequest m_request;
    QByteArray m_key;
    QByteArray m_handshake;
    ws::FrameReader m_reader;
    // Both buffers are kept between calls so that their storage can be reused.
    std::string m_in;
    std::string m_out;
    QAbstractSocket::SocketState m_state = QAbstractSocket::UnconnectedState;
    bool m_closeSent = false;
    bool m_closeSeen = false;
    // Changes only when the peer's close frame is read; the code passed to close() is not stored
    // here.
    int m_closeCode = ws::kCloseNoStatus;
    QString m_closeReason;
    QString m_errorString;
};

} // namespace

ClientSocket *ClientSocket::create(const QUrl &url, QObject *parent)
{
    if (url.scheme() == QLatin1String("ws"))
        return new PlainClientSocket(parent);
    return new QtClientSocket(parent);
}

} // namespace pavonex::hub
