/*
 * Serves prebuilt push frames over loopback TCP, doing the HTTP and WebSocket work itself on plain
 * sockets. PushFrames lays all frames out in one byte array, which the connections share
 * read-only. Each accepted socket gets a Peer that answers HTTP requests until one upgrades the
 * connection, then unpacks incoming frames into hub records. The first record is answered as the
 * handshake and starts the pushing; from then on the socket's bytesWritten signal keeps topUp
 * supplying blocks until the frames run out.
 */
#include "PushServer.h"

#include <QCryptographicHash>
#include <QTcpSocket>

#include <cstring>

namespace pavonex::bench {

namespace {

constexpr qsizetype kBlock = 1 << 20;        // bytes handed to the socket at a time
// The check comes before a block is added, so the backlog can pass this by one block, to just
// under 5 MiB when no frame is larger than kBlock.
constexpr qsizetype kMaxUnwritten = 4 << 20; // top up when less than this waits in the socket
// An unfinished request head larger than this gets the connection aborted, which bounds m_in
// before the upgrade.
constexpr qsizetype kMaxRequestHead = 16 << 10;

// Writes the header of a final, unmasked frame, as servers send them. The length takes the
// shortest of three forms, high byte first: 300 becomes 126, 0x01, 0x2C.
void appendFrameHeader(QByteArray &out, unsigned char opcode, qsizetype length)
{
    out.append(char(0x80 | opcode));
    if (length < 126) {
        out.append(char(length));
    } else if (length < 65536) {
        out.append(char(126));
        out.append(char(length >> 8));
        out.append(char(length & 0xff));
    } else {
        out.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((quint64(length) >> shift) & 0xff));
    }
}

QByteArray textFrame(std::string_view payload)
{
    QByteArray frame;
    appendFrameHeader(frame, 0x1, qsizetype(payload.size()));
    frame.append(payload.data(), qsizetype(payload.size()));
    return frame;
}

// lowerName must already be in lower case, as only the header's own name is folded. Trimming also
// removes the carriage return that splitting at the newline leaves; a missing header gives an
// empty array.
QByteArray headerValue(const QByteArray &head, const QByteArray &lowerName)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == lowerName)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

namespace {

std::string notifyRecord(const std::string &argument)
{
    std::string record;
    const std::string_view arguments[] = {argument};
    hub::appendInvocation(record, "NOTIFY", arguments);
    return record;
}

// Data holds the payload record as JSON text, as the game's pushes do.
std::string paddedArgument(int seq, std::size_t padding)
{
    // The backslashes stay in the record, so the inner quotes do not end the Data string. The
    // filler letter needs no escaping, so each one adds exactly one byte, which paddingFor relies
    // on.
    const std::string data =
        "{\\\"Seq\\\":" + std::to_string(seq) + ",\\\"Board\\\":\\\"" + std::string(padding, 'r') + "\\\"}";
    return R"({"OperationCode":"NOTIFY_CHESS_MOVE","Data":")" + data + R"(","ErrorCode":"SUCCESS"})";
}

std::size_t paddingFor(int recordSize)
{
    // The padding that brings the first record to the wanted size; later ones differ by digits.
    const std::size_t bare = notifyRecord(paddedArgument(0, 0)).size();
    // If the unpadded record took 150 bytes, a wanted size of 1000 would give 850 filler letters.
    // A wanted size below the unpadded one gives none, and the record is then larger than asked.
    return std::size_t(recordSize) > bare ? std::size_t(recordSize) - bare : 0;
}

} // namespace

// Frame i occupies the bytes from starts[i] up to starts[i + 1]. recordBytes is the size of the
// first record alone, without its frame header.
PushFrames::PushFrames(int count, const std::function<std::string(int seq)> &argument)
{
    for (int seq = 0; seq < count; ++seq) {
        const std::string record = notifyRecord(argument(seq));
        if (seq == 0)
            recordBytes = int(record.size());
        starts.push_back(bytes.size());
        appendFrameHeader(bytes, 0x1, qsizetype(record.size()));
        bytes.append(record.data(), qsizetype(record.size()));
    }
    // The closing entry gives the last frame an end, so starts holds count + 1 values and topUp
    // needs no special case.
    starts.push_back(bytes.size());
}

PushFrames::PushFrames(int count, int recordSize)
    : PushFrames(count, [padding = paddingFor(recordSize)](int seq) { return paddedArgument(seq, padding); })
{}

// One client: HTTP negotiate or upgrade, then WebSocket frames both ways.
class PushServer::Peer : public QObject
{
public:
    // The socket is the parent, so the deleteLater on disconnect below removes the Peer along with
    // it.
    Peer(QTcpSocket *socket, std::shared_ptr<const PushFrames> frames, int number)
        : QObject(socket), m_socket(socket), m_frames(std::move(frames)), m_number(number)
    {
        // Turns off Nagle's algorithm, so small answers are not held back to be joined with later
        // data.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_socket, &QTcpSocket::readyRead, this, &Peer::onReadyRead);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Peer::topUp);
        connect(m_socket, &QTcpSocket::disconnected, m_socket, &QObject::deleteLater);
    }

private:
    // TCP may deliver a request or frame in pieces or several at once, so input gathers in m_in
    // and is taken out only when complete.
    void onReadyRead()
    {
        m_in.append(m_socket->readAll());
        if (!m_upgraded) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_in.size() > kMaxRequestHead)
                    m_socket->abort();
                return;
            }
            const QByteArray head = m_in.left(end + 4);
            // Bytes after the head stay in m_in; they may be the first frames, which readFrames
            // then handles in the same call.
            m_in.remove(0, end + 4);
            answerHttp(head);
            if (!m_upgraded)
                return;
        }
        readFrames();
    }

    void answerHttp(const QByteArray &head)
    {
        if (head.startsWith("POST ")) {
            const QByteArray body = "{\"negotiateVersion\":1,\"connectionId\":\"push-" +
                                    QByteArray::number(m_number) + "\",\"connectionToken\":\"token-" +
                                    QByteArray::number(m_number) +
                                    "\",\"availableTransports\":[{\"transport\":\"WebSockets\","
                                    "\"transferFormats\":[\"Text\",\"Binary\"]}]}";
            m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the queued answer has been written. The upgrade therefore arrives
            // on a new connection, with a Peer of its own.
            m_socket->disconnectFromHost();
            return;
        }
        const QByteArray key = headerValue(head, "sec-websocket-key");
        if (key.isEmpty()) {
            m_socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            m_socket->disconnectFromHost();
            return;
        }
        // The WebSocket protocol's proof that the server read the key: SHA-1 over the key and a
        // GUID fixed by the standard, in Base64.
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        m_socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: " +
                        accept + "\r\n\r\n");
        m_upgraded = true;
    }

    // Takes whole frames off m_in until the rest is incomplete. Nothing is removed before a frame
    // is all there, so the next call can parse its header again from the start.
    void readFrames()
    {
        for (;;) {
            if (m_in.size() < 2)
                return;
            const auto *p = reinterpret_cast<const unsigned char *>(m_in.constData());
            const bool fin = p[0] & 0x80;
            const unsigned opcode = p[0] & 0x0f;
            const bool masked = p[1] & 0x80;
            quint64 length = p[1] & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (m_in.size() < 4)
                    return;
                length = (quint64(p[2]) << 8) | p[3];
                at = 4;
            } else if (length == 127) {
                if (m_in.size() < 10)
                    return;
                length = 0;
                for (int i = 0; i < 8; ++i)
                    length = (length << 8) | p[2 + i];
                at = 10;
            }
            const qsizetype maskAt = at;
            if (masked)
                at += 4;
            if (quint64(m_in.size()) < quint64(at) + length)
                return;
            QByteArray payload = m_in.mid(at, qsizetype(length));
            // The four mask bytes repeat over the payload, hence i & 3. They are read from m_in,
            // so this has to come before the frame is removed.
            if (masked) {
                for (qsizetype i = 0; i < payload.size(); ++i)
                    payload[i] = char(payload[i] ^ m_in[maskAt + (i & 3)]);
            }
            m_in.remove(0, at + qsizetype(length));
            if (opcode == 0x8) { // close: answer it and end
                QByteArray frame;
                appendFrameHeader(frame, 0x8, 2);
                // Echoes the peer's status code, or sends 0x03E8 = 1000, normal closure, when it
                // gave none.
                frame.append(payload.left(2).size() == 2 ? payload.left(2) : QByteArray("\x03\xe8", 2));
                m_socket->write(frame);
                m_socket->disconnectFromHost();
                return;
            }
            // Control frames are dealt with before m_fragments is touched, so a ping between two
            // fragments leaves the message intact.
            if (opcode == 0x9) { // ping
                QByteArray frame;
                appendFrameHeader(frame, 0xA, payload.size());
                frame.append(payload);
                m_socket->write(frame);
                continue;
            }
            if (opcode == 0xA)
                continue;
            m_fragments.append(payload);
            if (!fin)
                continue;
            const QByteArray message = std::exchange(m_fragments, QByteArray());
            m_records.feed(std::string_view(message.constData(), std::size_t(message.size())),
                           [this](std::string_view record) { return onRecord(record); });
        }
    }

    // The first record counts as the handshake whatever it says. Later ones are parsed, and those
    // that fail to parse are skipped without closing the connection.
    bool onRecord(std::string_view record)
    {
        if (!m_handshakeDone) {
            m_handshakeDone = true;
            std::string answer;
            hub::appendHandshakeResponse(answer);
            m_socket->write(textFrame(answer));
            // Set after the handshake answer is queued, so that no push can go out ahead of it.
            m_pushing = true;
            topUp();
            return true;
        }
        std::string error;
        if (!m_parser.parse(record, m_hubMessage, error))
            return true;
        // Only an invocation with an id expects a result; it gets its first argument back, or null
        // if it had none.
        if (m_hubMessage.type == hub::Invocation && m_hubMessage.invocationId) {
            std::string answer;
            hub::appendCompletionResult(answer, *m_hubMessage.invocationId,
                                        m_hubMessage.arguments.empty()
                                            ? std::string_view("null")
                                            : std::string_view(m_hubMessage.arguments[0]));
            m_socket->write(textFrame(answer));
        }
        return true;
    }

    // Hands the socket the next frame-aligned block when little is waiting in it.
    void topUp()
    {
        if (!m_pushing)
            return;
        const std::vector<qsizetype> &starts = m_frames->starts;
        const int count = int(starts.size()) - 1;
        while (m_next < count && m_socket->bytesToWrite() < kMaxUnwritten) {
            int last = m_next;
            // Takes as many whole frames as fit in kBlock: with frames of 1000 bytes, 1048 of
            // them. Ending at a frame boundary also keeps answers written between blocks from
            // landing inside a frame.
            while (last < count && starts[last + 1] - starts[m_next] <= kBlock)
                ++last;
            // A single frame larger than kBlock goes out alone; without this the loop would never
            // advance.
            if (last == m_next)
                last = m_next + 1;
            m_socket->write(m_frames->bytes.constData() + starts[m_next], starts[last] - starts[m_next]);
            m_next = last;
        }
    }

    QTcpSocket *m_socket;
    std::shared_ptr<const PushFrames> m_frames;
    int m_number;
    QByteArray m_in;
    QByteArray m_fragments; // of a message sent in several frames
    bool m_upgraded = false;
    bool m_handshakeDone = false;
    bool m_pushing = false;
    // Index of the next frame to send, kept per connection, so each client gets the sequence from
    // its beginning.
    int m_next = 0;
    hub::RecordBuffer m_records{1 << 20};
    hub::MessageParser m_parser;
    hub::HubMessage m_hubMessage;
};

PushServer::PushServer(std::shared_ptr<const PushFrames> frames, QObject *parent)
    : QObject(parent), m_frames(std::move(frames))
{
    connect(&m_tcp, &QTcpServer::newConnection, this, &PushServer::onNewConnection);
}

PushServer::~PushServer() = default;

// Port 0 lets the system pick a free port, and the loopback address keeps the server unreachable
// from other machines.
bool PushServer::listen()
{
    return m_tcp.listen(QHostAddress::LocalHost, 0);
}

void PushServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_tcp.nextPendingConnection())
        new Peer(socket, m_frames, ++m_connections);
}

} // namespace pavonex::bench
