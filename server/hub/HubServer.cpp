#include "server/hub/HubServer.h"

#include "server/hub/HopTimes.h"

#include "platform/hub/HubProtocol.h"
#include "platform/hub/WebSocketFrames.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <exception>
#include <mutex>

#include <sys/socket.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcServerHub, "pavonex.server.hub")

namespace pavonex::server {

namespace ws = hub::ws;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kFlushThreshold = 64 * 1024; // queued records are sent once this much is waiting
// What the socket layer may read ahead of the session while a connection is not being read;
// it stops reading when this is full, so the connection pushes back on its client.
constexpr qint64 kReadAhead = 64 * 1024;
constexpr milliseconds kDrainCheck{20};
// The longest a batch of requests is handled before its writes are committed and its answers sent.
constexpr std::chrono::microseconds kBatchSpan{1000};
// Memory is given back this long after connections that had much queued have ended.
constexpr milliseconds kTrimDelay{500};
constexpr std::size_t kTrimWorthy = 4 * 1024 * 1024;
constexpr int kTrimAfterEnded = 16;
constexpr std::string_view kClientRequest = "ClientRequest";
constexpr std::string_view kProtocolError = "Connection closed with an error.";
constexpr std::string_view kHandlerFailure =
    "An unexpected error occurred invoking 'ClientRequest' on the server.";

// URL-safe random text: tokens go into the WebSocket URL unencoded.
QString randomId(int bytes)
{
    // Base64 carries 6 bits per character, so 16 bytes give 22 characters and 24 bytes give 32
    // once the trailing '=' is left off.
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QueryItems withoutKey(QueryItems items, QStringView key)
{
    // Removes repeated entries of the key as well, and keeps the order of the rest.
    items.removeIf([&](const QPair<QString, QString> &item) { return item.first == key; });
    return items;
}

QByteArray toBytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

QHostAddress addressKey(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

void startSingleShot(QTimer &timer, Clock::duration remaining)
{
    // Rounded up, so that the timer does not fire a fraction of a millisecond before the moment it
    // waits for: 0.3 ms becomes 1 ms. The lower bound keeps a remainder of zero or less from
    // firing without a pause.
    const auto ms = std::chrono::ceil<milliseconds>(remaining);
    timer.start(std::max<milliseconds>(ms, milliseconds(1)));
}

} // namespace

QueryItems HubServer::ConnectionInfo::loginQuery() const
{
    // The upgrade's own query wins over the one from negotiate. Because the check looks at the
    // growing list, a key repeated in negotiate is taken once: "a=1" with a negotiate query of
    // "a=2&b=3&b=4" gives a=1, b=3.
    QueryItems items = query;
    for (const auto &item : negotiateQuery)
        if (!server::queryValue(items, item.first))
            items.append(item);
    return items;
}

// ---------------------------------------------------------------------------------------------
// Tokens handed out by negotiate: single use, gone when unused for their lifetime.

struct HubServer::IssuedToken
{
    // The name the session is stored under. The token itself is the key in m_tokens and differs
    // from this id from negotiate version 1 on.
    QString connectionId;
    QueryItems negotiateQuery;
    // Limits the wait for an upgrade; it is set anew when the token is claimed.
    QDeadlineTimer deadline;
    bool claimed = false; // an upgrade carrying it has been let through
};

// ---------------------------------------------------------------------------------------------
// What the hub's thread and the I/O threads share.

// Bytes waiting to be sent, by address and in all: written by the sessions, read by every thread.
struct HubServer::QueueBook
{
    mutable std::mutex lock;
    QHash<QHostAddress, std::size_t> byAddress;
    std::size_t total = 0;
    std::size_t peakSinceTrim = 0; // the most queued since memory was last given back

    void account(const QHostAddress &key, std::size_t before, std::size_t after)
    {
        if (before == after)
            return;
        const std::lock_guard guard(lock);
        std::size_t &queued = byAddress[key];
        queued = queued + after - before;
        if (queued == 0)
            byAddress.remove(key);
        total = total + after - before;
        peakSinceTrim = std::max(peakSinceTrim, total);
    }
    std::size_t queued(const QHostAddress &key) const
    {
        const std::lock_guard guard(lock);
        return byAddress.value(key);
    }
    std::size_t all() const
    {
        const std::lock_guard guard(lock);
        return total;
    }
};

// Reports from the I/O threads to the hub's thread, dropped once the hub is going. They wait in one
// queue that the hub's thread empties in one go: one wake-up for a burst, and one batch of them.
struct HubServer::Gate
{
    std::mutex lock;
    HubServer *hub = nullptr;
    std::vector<std::function<void(HubServer &)>> reports;
    bool wakePosted = false;

    template <typename Report>
    void post(Report report)
    {
        const std::lock_guard guard(lock);
        if (!hub)
            return;
        reports.emplace_back(std::move(report));
        if (std::exchange(wakePosted, true))
            return;
        QMetaObject::invokeMethod(
            hub, [hub = hub] { hub->takeReports(); }, Qt::QueuedConnection);
    }
};

// One event loop on a thread of its own, for the sessions given to it. Work from the hub's thread
// waits in a queue emptied in one go; while the hub holds it (its batch of requests is not
// committed yet), the work given since waits for the release.
class HubServer::IoThread
{
public:
    IoThread()
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.setObjectName(QStringLiteral("hub I/O"));
        m_thread.start();
    }
    ~IoThread()
    {
        // The sessions still there go with the context, on their own thread.
        QMetaObject::invokeMethod(
            m_context,
            [context = m_context] {
                delete context;
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        m_thread.wait();
    }

    QObject *context() const { return m_context; }
    // link: the connection the work answers; it is dropped instead when its batch is not kept.
    void run(std::function<void()> work, std::shared_ptr<Link> link = {})
    {
        bool wake = false;
        {
            const std::lock_guard guard(m_lock);
            m_work.push_back({std::move(work), std::move(link)});
            wake = !m_holding && !std::exchange(m_wakePosted, true);
        }
        if (wake)
            postWake();
    }
    void hold()
    {
        const std::lock_guard guard(m_lock);
        m_holding = true;
        m_heldFrom = m_work.size();
    }
    // kept false: the batch's commit failed, and what it answered must not reach its clients.
    void release(bool kept);

    // On this thread: a session's records go out at the end of this pass, with the others'.
    void queueFlush(Session *session);

    hub::MessageParser parser; // used on this thread only

private:
    struct Work
    {
        std::function<void()> run;
        std::shared_ptr<Link> link;
    };

    void postWake()
    {
        QMetaObject::invokeMethod(
            m_context, [this] { takeWork(); }, Qt::QueuedConnection);
    }
    void takeWork();
    void flushQueued();

    QThread m_thread;
    QObject *m_context;
    std::vector<QPointer<Session>> m_flushes;
    std::mutex m_lock;
    std::vector<Work> m_work;
    bool m_wakePosted = false;
    bool m_holding = false;
    std::size_t m_heldFrom = 0; // the work before this index is not held
};

// One connection as both threads know it.
struct HubServer::Link
{
    enum class Phase { Upgraded, Open, Closing, Ended };

    ConnectionInfo info;
    QString token; // empty when negotiate was skipped
    QHostAddress addressKey;
    IoThread *io = nullptr;
    // The hub's thread only.
    Phase phase = Phase::Upgraded;
    bool announced = false; // connectionEstablished was emitted
    // The I/O thread only.
    Session *session = nullptr;
    // Both: records from the hub's thread, taken by the session once per pass of its loop.
    std::mutex lock;
    std::string outbox;
    bool flushPosted = false;
    std::atomic<std::size_t> queuedInSession{0};

    static void post(const std::shared_ptr<Link> &link, std::string_view records);
    std::size_t queuedBytes()
    {
        const std::lock_guard guard(lock);
        return outbox.size() + queuedInSession.load();
    }
};

// ---------------------------------------------------------------------------------------------
// One WebSocket connection, from the upgrade to its end, on its I/O thread. The frames are read and written
// here on the TCP socket, as UTF-8 bytes: a message is handed over in place and the records queued in one
// pass of the event loop leave in one text frame and one write.

class HubServer::Session : public QObject
{
public:
    // The order of the values counts: checks such as "m_state < State::Closing" compare them.
    // Closing still waits for the socket to end, while Closed means that the end has been reported
    // and the session is about to be deleted.
    enum class State { Handshake, Open, Closing, Closed };

    Session(HubServer *server, std::shared_ptr<Link> link, QTcpSocket *socket, const QByteArray &early)
        : QObject(link->io->context()), m_server(server), m_io(link->io), m_gate(server->m_gate),
          m_link(std::move(link)), m_socket(socket), m_info(m_link->info),
          m_frames(ws::FrameReader::Masking::Required, server->m_options.maxWebSocketMessageSize),
          m_records(server->m_options.maxRecordSize)
    {
        m_link->session = this;
        m_socket->setParent(this);
        m_frames.feed(std::string_view(early.constData(), std::size_t(early.size())));
        m_socket->setReadBufferSize(kReadWhileReading);
        m_drainTimer.setInterval(kDrainCheck);
        connect(&m_drainTimer, &QTimer::timeout, this, &Session::onDrainCheck);
        connect(m_socket, &QTcpSocket::readyRead, this, &Session::onReadyRead);
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { accountQueued(); });
        for (QTimer *timer : {&m_handshakeTimer, &m_keepAliveTimer, &m_timeoutTimer, &m_closeTimer}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        connect(m_socket, &QTcpSocket::disconnected, this, &Session::onDisconnected);
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_state < State::Closing && m_failure.isEmpty())
                m_failure = QStringLiteral("connection lost: ") + m_socket->errorString();
        });
        connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
            qCWarning(lcServerHub) << "connection" << m_info.connectionId << "sent no handshake in time";
            refuseHandshake("Handshake was canceled.");
        });
        connect(&m_keepAliveTimer, &QTimer::timeout, this, &Session::onKeepAlive);
        connect(&m_timeoutTimer, &QTimer::timeout, this, &Session::onTimeoutCheck);
        connect(&m_closeTimer, &QTimer::timeout, this, [this] {
            qCWarning(lcServerHub) << "connection" << m_info.connectionId
                                   << "did not finish closing; aborted";
            abort(QString());
        });
        m_lastReceived = m_lastSent = Clock::now();
        m_handshakeTimer.start(server->m_options.handshakeTimeout);
        // Bytes the client sent right after its upgrade request may be here already.
        QMetaObject::invokeMethod(this, &Session::onReadyRead, Qt::QueuedConnection);
    }

    ~Session() override
    {
        if (m_link->session == this)
            m_link->session = nullptr;
    }

    // The records the hub's thread has queued since the last pass.
    void takeOutbox()
    {
        std::string records;
        {
            const std::lock_guard guard(m_link->lock);
            m_link->flushPosted = false;
            records.swap(m_link->outbox);
        }
        if (!records.empty())
            queue(records);
    }
    std::size_t queuedBytes() const
    {
        return m_outgoing.size() + std::size_t(std::max<qint64>(0, m_socket->bytesToWrite()));
    }

    void queue(std::string_view records)
    {
        if (m_state != State::Open)
            return;
        m_outgoing.append(records);
        m_lastSent = Clock::now();
        if (m_outgoing.size() >= kFlushThreshold) {
            flush();
        } else if (!m_flushQueued) {
            m_flushQueued = true;
            m_io->queueFlush(this);
        }
        accountQueued();
        checkQueue();
    }

    // The records queued so far leave in one text frame, written to the kernel at once: left in the
    // socket's buffer they would wait for a write notification, one more pass of a busy event loop.
    void flush()
    {
        m_flushQueued = false;
        if (m_outgoing.empty() || m_state == State::Closed)
            return;
        m_wire.clear();
        ws::appendFrame(m_wire, ws::Opcode::Text, m_outgoing);
        // A queue that grew large gives its memory back when it empties.
        if (m_outgoing.capacity() > kFlushThreshold * 4)
            std::string().swap(m_outgoing);
        else
            m_outgoing.clear();
        writeWire();
    }

    // Ends the connection with a Close message and a close frame.
    void close(std::optional<std::string_view> error, bool allowReconnect, bool clean, const QString &detail)
    {
        if (m_state >= State::Closing)
            return;
        if (m_state == State::Open)
            hub::appendClose(m_outgoing, error, allowReconnect);
        beginClosing(clean, detail, ws::kCloseNormal);
    }

    // Drops the connection at once. why empty: keep the reason already known.
    void abort(const QString &why)
    {
        if (!why.isEmpty() && m_state < State::Closing) {
            m_clean = false;
            m_detail = why;
        }
        if (m_state < State::Closing)
            m_state = State::Closing;
        m_outgoing.clear();
        m_deferred.clear();
        accountQueued();
        m_socket->abort();
        onDisconnected(); // in case the socket had no connection left to report
    }

private:
    // What the socket layer holds while a connection is read: a bound on one read's memory.
    static constexpr qint64 kReadWhileReading = 256 * 1024;

    void writeWire()
    {
        if (m_wire.empty())
            return;
        m_socket->write(m_wire.data(), qint64(m_wire.size()));
        if (m_wire.capacity() > kFlushThreshold * 4)
            std::string().swap(m_wire);
        else
            m_wire.clear();
        m_socket->flush();
        if (m_timedStamps) {
            m_server->m_options.hopTimes->record(m_timedOperation, *m_timedStamps, Clock::now());
            m_timedStamps.reset();
        }
        accountQueued();
    }

    // A control frame goes after the records queued before it.
    void sendControl(ws::Opcode opcode, std::string_view payload)
    {
        if (!m_outgoing.empty())
            flush();
        ws::appendFrame(m_wire, opcode, payload);
        writeWire();
    }

    void checkQueue()
    {
        const HubServerOptions &options = m_server->m_options;
        const std::size_t queued = queuedBytes();
        if (queued > options.hardQueuedBytes) {
            qCWarning(lcServerHub) << "connection" << m_info.connectionId << "dropped:" << queued
                                   << "bytes wait to be sent to it";
            abort(QStringLiteral("not reading: send queue over %1 bytes").arg(options.hardQueuedBytes));
            return;
        }
        if (!m_readingPaused && overLimits(queued))
            pauseReading();
    }

    // Whether this connection's requests must wait: its own queue is over the limit, or its address's
    // (it has answers waiting too), or the server's (it has more than a flush waiting).
    bool overLimits(std::size_t queued) const
    {
        const HubServerOptions &options = m_server->m_options;
        return queued > options.maxQueuedBytes ||
               (queued > 0 &&
                m_server->m_book->queued(m_link->addressKey) > options.maxQueuedBytesPerAddress) ||
               (queued > kFlushThreshold && m_server->m_book->all() > options.maxTotalQueuedBytes);
    }

    // Reading goes on once the queue has drained to half its limit, and the address and the server
    // are back under half theirs (a connection with nothing waiting goes on at once: it reads).
    bool mayResume(std::size_t queued) const
    {
        const HubServerOptions &options = m_server->m_options;
        return queued <= options.maxQueuedBytes / 2 &&
               (queued == 0 ||
                m_server->m_book->queued(m_link->addressKey) <= options.maxQueuedBytesPerAddress / 2) &&
               (queued <= kFlushThreshold || m_server->m_book->all() <= options.maxTotalQueuedBytes / 2);
    }

    // The socket layer reads on until its read-ahead is full, then the client's sends stall in TCP.
    void pauseReading()
    {
        qCWarning(lcServerHub) << "connection" << m_info.connectionId
                               << "does not read its answers: its requests wait";
        m_readingPaused = true;
        m_pausedAt = Clock::now();
        m_socket->setReadBufferSize(kReadAhead);
        m_drainTimer.start();
    }

    void accountQueued()
    {
        const std::size_t now = m_state == State::Closed ? 0 : queuedBytes();
        m_server->m_book->account(m_link->addressKey, std::exchange(m_accounted, now), now);
        m_link->queuedInSession = now;
    }

    void onDrainCheck()
    {
        if (m_state != State::Open) {
            m_drainTimer.stop();
            return;
        }
        const HubServerOptions &options = m_server->m_options;
        accountQueued();
        if (mayResume(queuedBytes())) {
            m_readingPaused = false;
            m_drainTimer.stop();
            m_socket->setReadBufferSize(kReadWhileReading);
            resumeReading();
            return;
        }
        if (Clock::now() - m_pausedAt >= options.overLimitTimeout) {
            qCWarning(lcServerHub) << "connection" << m_info.connectionId << "dropped: it read nothing for"
                                   << options.overLimitTimeout.count() << "ms";
            abort(QStringLiteral("not reading: over its send queue limit for %1 ms")
                      .arg(options.overLimitTimeout.count()));
        }
    }

    // Reading goes on when nothing holds it: what was read before and not handled yet comes
    // first, then the frames already read, then what arrived meanwhile.
    void resumeReading()
    {
        if (m_readingPaused || m_awaitingHub || m_state != State::Open)
            return;
        if (!m_deferred.empty()) {
            const std::string deferred = std::exchange(m_deferred, std::string());
            feedRecords(deferred);
            if (m_readingPaused || m_awaitingHub || m_state != State::Open)
                return;
        }
        QMetaObject::invokeMethod(this, &Session::onReadyRead, Qt::QueuedConnection);
    }

public:
    // The hub's thread has handled the last request, and queued what it answered at once: the
    // queue now tells whether this connection may be read on.
    // The request's answer is timed when it is written (with what else goes in that write).
    void timeAnswer(const std::string &operation, const HopTimes::Stamps &stamps)
    {
        m_timedOperation = operation;
        m_timedStamps = stamps;
    }

    void requestHandled()
    {
        m_awaitingHub = false;
        resumeReading();
    }

private:
    void onReadyRead()
    {
        if (m_state == State::Closed)
            return;
        for (;;) {
            if (!readFrames())
                return;
            const qint64 available = m_socket->bytesAvailable();
            if (available <= 0)
                return;
            m_readChunk.resize(std::size_t(available));
            const qint64 got = m_socket->read(m_readChunk.data(), available);
            if (got <= 0)
                return;
            m_frames.feed(std::string_view(m_readChunk.data(), std::size_t(got)));
        }
    }

    // Handles the frames read so far; false when reading stops (a pause, the end, an error).
    bool readFrames()
    {
        for (;;) {
            if (m_readingPaused || m_awaitingHub || m_state == State::Closed)
                return false;
            ws::FrameReader::Event event = m_frames.next();
            switch (event.kind) {
            case ws::FrameReader::Event::NeedMore:
                return true;
            case ws::FrameReader::Event::Message:
                onBytes(event.payload);
                break;
            case ws::FrameReader::Event::Ping:
                m_lastReceived = Clock::now();
                if (m_state < State::Closing)
                    sendControl(ws::Opcode::Pong, event.payload);
                break;
            case ws::FrameReader::Event::Pong:
                m_lastReceived = Clock::now();
                break;
            case ws::FrameReader::Event::Close:
                onCloseFrame(event.closeCode);
                return false;
            case ws::FrameReader::Event::Error:
                onFrameError(event);
                return false;
            }
        }
    }

    void onCloseFrame(std::uint16_t code)
    {
        if (m_state < State::Closing) {
            // The client ends: its close is answered, and the server ends the TCP connection.
            m_clean = code == ws::kCloseNormal;
            m_detail = m_clean ? QStringLiteral("closed by the client")
                               : QStringLiteral("closed with status code %1").arg(code);
            const std::uint16_t answer = code == ws::kCloseNoStatus ? ws::kCloseNormal : code;
            m_state = State::Closing;
            m_outgoing.clear();
            stopTimers();
            sendControl(ws::Opcode::Close, ws::closePayload(answer, {}));
            m_closeTimer.start(m_server->m_options.closeTimeout);
        }
        // Our own close answered, or theirs: the TCP connection ends once the frames are out.
        m_socket->disconnectFromHost();
    }

    void onFrameError(const ws::FrameReader::Event &event)
    {
        qCWarning(lcServerHub).noquote()
            << "connection" << m_info.connectionId
            << "sent a bad WebSocket frame:" << QString::fromStdString(event.error);
        const QString why = QStringLiteral("WebSocket: ") + QString::fromStdString(event.error);
        if (m_state == State::Handshake) {
            hub::appendHandshakeResponse(m_outgoing, "Handshake was canceled.");
            beginClosing(false, QStringLiteral("handshake refused"), event.closeCode);
        } else if (m_state == State::Open) {
            qCWarning(lcServerHub).noquote()
                << "connection" << m_info.connectionId << "closed for a protocol error:" << why;
            hub::appendClose(m_outgoing, kProtocolError, false);
            beginClosing(false, QStringLiteral("protocol error: ") + why, event.closeCode);
        } else {
            abort(QString());
        }
    }

    void stopTimers()
    {
        m_handshakeTimer.stop();
        m_keepAliveTimer.stop();
        m_timeoutTimer.stop();
    }

    void beginClosing(bool clean, const QString &detail, std::uint16_t closeCode)
    {
        flush();
        m_state = State::Closing;
        m_clean = clean;
        m_detail = detail;
        stopTimers();
        sendControl(ws::Opcode::Close, ws::closePayload(closeCode, {}));
        m_closeTimer.start(m_server->m_options.closeTimeout);
    }

    void refuseHandshake(std::string_view error)
    {
        if (m_state != State::Handshake)
            return;
        hub::appendHandshakeResponse(m_outgoing, error);
        beginClosing(false, QStringLiteral("handshake refused"), ws::kCloseNormal);
    }

    void protocolError(const QString &why)
    {
        qCWarning(lcServerHub).noquote()
            << "connection" << m_info.connectionId << "closed for a protocol error:" << why;
        // The client is told a fixed text; what exactly was wrong goes to the log and into the
        // detail of connectionClosed.
        close(kProtocolError, false, false, QStringLiteral("protocol error: ") + why);
    }

    void onBytes(std::string_view bytes)
    {
        if (m_state != State::Handshake && m_state != State::Open)
            return;
        m_lastReceived = Clock::now();
        feedRecords(bytes);
    }

    // Record by record, so that a pause takes effect at the request whose answer caused it: the rest
    // waits for the queue to drain.
    void feedRecords(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find(hub::kRecordSeparator);
            const std::string_view piece = bytes.substr(0, end == std::string_view::npos ? end : end + 1);
            bytes.remove_prefix(piece.size());
            if (!feedPiece(piece))
                return;
            if ((m_readingPaused || m_awaitingHub) && !bytes.empty()) {
                m_deferred.assign(bytes);
                return;
            }
        }
    }

    // Returns whether the connection goes on.
    bool feedPiece(std::string_view bytes)
    {
        const bool fits = m_records.feed(bytes, [this](std::string_view record) { return onRecord(record); });
        if (fits)
            return m_state == State::Handshake || m_state == State::Open;
        qCWarning(lcServerHub) << "connection" << m_info.connectionId << "sent a record over"
                               << m_records.maxRecordSize() << "bytes";
        if (m_state == State::Handshake)
            refuseHandshake("Handshake was canceled.");
        else
            protocolError(QStringLiteral("record larger than %1 bytes").arg(m_records.maxRecordSize()));
        return false;
    }

    // Returns whether to go on with the next record.
    bool onRecord(std::string_view record)
    {
        if (m_state == State::Handshake)
            return onHandshake(record);
        if (m_state != State::Open)
            return false;
        std::string error;
        if (!m_io->parser.parse(record, m_message, error)) {
            protocolError(QString::fromStdString(error));
            return false;
        }
        onMessage();
        return m_state == State::Open;
    }

    bool onHandshake(std::string_view record)
    {
        const auto request = hub::parseHandshakeRequest(record);
        if (!request) {
            qCWarning(lcServerHub).noquote()
                << "connection" << m_info.connectionId
                << "sent an unreadable handshake:" << QString::fromStdString(request.error);
            refuseHandshake("An unexpected error occurred during connection handshake.");
            return false;
        }
        if (request->protocol != "json") {
            qCWarning(lcServerHub) << "connection" << m_info.connectionId
                                   << "asked for an unsupported protocol";
            refuseHandshake("The protocol '" + request->protocol + "' is not supported.");
            return false;
        }
        if (request->version < 0 || request->version > 2) {
            qCWarning(lcServerHub) << "connection" << m_info.connectionId << "asked for protocol version"
                                   << request->version;
            refuseHandshake("The server does not support version " + std::to_string(request->version) +
                            " of the 'json' protocol.");
            return false;
        }
        m_handshakeTimer.stop();
        m_state = State::Open;
        std::string response;
        hub::appendHandshakeResponse(response);
        queue(response);
        flush();
        startSingleShot(m_keepAliveTimer, m_server->m_options.keepAliveInterval);
        startSingleShot(m_timeoutTimer, m_server->m_options.clientTimeout);
        m_gate->post([link = m_link](HubServer &hub) { hub.sessionOpened(link); });
        return m_state == State::Open;
    }

    void onMessage()
    {
        const hub::HubMessage &message = m_message;
        switch (message.type) {
        case hub::Invocation:
        case hub::StreamInvocation:
            onInvocation(message);
            break;
        case hub::Close:
            qCDebug(lcServerHub) << "connection" << m_info.connectionId << "closed by the client";
            // The client's Close is answered with a Close of our own and counts as a clean end.
            close(std::nullopt, false, true, QStringLiteral("closed by the client"));
            break;
        // A ping needs no answer here: onBytes() has already noted the time of its arrival.
        case hub::Ping:
        case hub::CancelInvocation: // nothing here runs long enough to be cancelled
            break;
        default:
            // Completions and stream items (the server never asks the client for results), Ack and
            // Sequence (stateful reconnect is never offered), and types of later versions.
            qCDebug(lcServerHub).noquote() << "connection" << m_info.connectionId << "ignored"
                                           << QString::fromStdString(hub::summary(message));
            break;
        }
    }

    void onInvocation(const hub::HubMessage &message)
    {
        const bool isClientRequest = QString::fromStdString(message.target)
                                         .compare(QLatin1String(kClientRequest.data(), kClientRequest.size()),
                                                  Qt::CaseInsensitive) == 0;
        std::string error;
        if (!isClientRequest) {
            error = "Unknown hub method '" + message.target + "'";
        } else if (message.type == hub::StreamInvocation) {
            error =
                "The client attempted to invoke the non-streaming 'ClientRequest' method with a streaming "
                "invocation.";
        } else if (!message.streamIds.empty()) {
            error = "Client sent " + std::to_string(message.streamIds.size()) +
                    " stream(s), Hub method expects 0.";
        } else if (message.arguments.size() != 1) {
            error = "Invocation provides " + std::to_string(message.arguments.size()) +
                    " argument(s) but target expects 1.";
        }
        if (error.empty()) {
            // One request at a time is with the hub's thread, so that back-pressure acts at the
            // request whose answer takes the queue over its limit, as if it were answered here.
            m_awaitingHub = true;
            m_gate->post(
                [link = m_link, argument = message.arguments.front(), id = message.invocationId,
                 readAt = Clock::now()](HubServer &hub) { hub.dispatchRequest(link, argument, id, readAt); });
            return;
        }
        qCWarning(lcServerHub).noquote()
            << "connection" << m_info.connectionId << "refused"
            << QString::fromStdString(hub::summary(message)) << "-" << QString::fromStdString(error);
        if (message.invocationId) {
            std::string record;
            hub::appendCompletionError(record, *message.invocationId, error);
            queue(record);
        }
    }

    void onKeepAlive()
    {
        if (m_state != State::Open)
            return;
        // The timer is not restarted for each record sent. When it fires, the idle time decides:
        // with an interval of 15 s and a last record 4 s ago it waits another 11 s, and it pings
        // if nothing has been sent by then.
        const auto interval = m_server->m_options.keepAliveInterval;
        const auto idle = Clock::now() - m_lastSent;
        if (idle >= interval) {
            std::string ping;
            hub::appendPing(ping);
            queue(ping);
            flush();
            startSingleShot(m_keepAliveTimer, interval);
        } else {
            startSingleShot(m_keepAliveTimer, interval - idle);
        }
    }

    void onTimeoutCheck()
    {
        if (m_state != State::Open)
            return;
        const auto timeout = m_server->m_options.clientTimeout;
        const auto silent = Clock::now() - m_lastReceived;
        // Works like the keep-alive check but for input: if something arrived in the meantime, the
        // timer waits for just the rest of the timeout, counted from that moment.
        if (silent < timeout) {
            startSingleShot(m_timeoutTimer, timeout - silent);
            return;
        }
        qCWarning(lcServerHub) << "connection" << m_info.connectionId << "timed out: nothing received for"
                               << timeout.count() << "ms";
        // The client may reconnect, unlike after a protocol error, since silence can come from the
        // network alone.
        close(std::nullopt, true, false, QStringLiteral("client timeout"));
    }

    void onDisconnected()
    {
        if (m_state == State::Closed)
            return;
        const bool closedByUs = m_state == State::Closing;
        m_state = State::Closed;
        m_handshakeTimer.stop();
        m_keepAliveTimer.stop();
        m_timeoutTimer.stop();
        m_closeTimer.stop();
        m_drainTimer.stop();
        m_outgoing.clear();
        m_deferred.clear();
        accountQueued();
        if (!closedByUs) {
            m_clean = false;
            m_detail = m_failure.isEmpty() ? QStringLiteral("connection lost") : m_failure;
        }
        m_gate->post([link = m_link, clean = m_clean, detail = m_detail](HubServer &hub) {
            hub.sessionEnded(link, clean, detail);
        });
        m_link->session = nullptr;
        // The socket goes with the session (else every ended connection would hold its buffers
        // until the server stops).
        deleteLater();
    }

    HubServer *m_server; // its options and queue book only: the rest is the hub thread's
    IoThread *m_io;
    std::shared_ptr<Gate> m_gate;
    std::shared_ptr<Link> m_link;
    QTcpSocket *m_socket;
    bool m_readingPaused = false;
    bool m_awaitingHub = false; // a request is with the hub's thread
    Clock::time_point m_pausedAt;
    QTimer m_drainTimer;
    std::string m_deferred;      // records read before a pause, handled after it
    std::size_t m_accounted = 0; // this session's share of its address's and the server's queue
    ConnectionInfo m_info;
    State m_state = State::Handshake;
    ws::FrameReader m_frames;
    std::string m_readChunk; // one read from the socket, fed to the frame reader
    hub::RecordBuffer m_records;
    hub::HubMessage m_message; // reused between records
    std::string m_outgoing;    // records waiting for this pass's frame
    std::string m_wire;        // frames on their way to the socket
    bool m_flushQueued = false;
    std::string m_timedOperation; // the request whose answer the next write times
    std::optional<HopTimes::Stamps> m_timedStamps;
    QTimer m_handshakeTimer, m_keepAliveTimer, m_timeoutTimer, m_closeTimer;
    Clock::time_point m_lastSent, m_lastReceived;
    bool m_clean = false;
    QString m_detail;
    QString m_failure; // a socket error seen before any close
};

// ---------------------------------------------------------------------------------------------
// A TCP connection until its request head tells what it is: plain HTTP is answered here, an upgrade
// is answered with 101 and becomes a session on an I/O thread.

class HubServer::HttpPeer : public QObject
{
public:
    // The peer is a child of its socket, so deleting the socket deletes the peer, whose destructor
    // takes it off the server's books.
    HttpPeer(HubServer *server, QTcpSocket *socket) : QObject(socket), m_server(server), m_socket(socket)
    {
        server->m_httpPeers.insert(this);
        connect(socket, &QTcpSocket::readyRead, this, &HttpPeer::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this] { m_socket->deleteLater(); });
        m_timer.setSingleShot(true);
        // One timer serves two phases, and m_done tells them apart. Before the answer it limits
        // the wait for a request and logs a warning; afterwards it limits the linger and ends it
        // without one.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_done)
                qCWarning(lcServerHub) << "HTTP request from" << m_socket->peerAddress().toString()
                                       << "not complete in time; dropped";
            m_socket->abort();
        });
        m_timer.start(server->m_options.httpRequestTimeout);
    }

    // Covers the ends that have not called forget() themselves, such as a client that disconnects;
    // a repeated call does nothing.
    ~HttpPeer() override { forget(); }

    // The server stops: the request is not answered.
    void drop()
    {
        // Done before abort(), so that signals it raises find a peer already detached from the
        // server.
        forget();
        m_done = true;
        m_timer.stop();
        m_socket->abort();
        m_socket->deleteLater();
    }

    // One answer per connection ("Connection: close"). The sending side is shut once the answer is
    // out, and whatever else the client sends (pipelined requests) is read and dropped until it
    // closes too, so that a close with unread data (a reset) cannot destroy the answer on its way.
    void answer(const HttpReply &reply)
    {
        if (m_done)
            return;
        m_done = true;
        m_timer.stop();
        m_socket->write(serializeReply(reply));
        connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpPeer::shutSendingSideWhenSent);
        shutSendingSideWhenSent();
        discardInput();
        m_timer.start(kLingerAfterAnswer);
    }

private:
    static constexpr milliseconds kLingerAfterAnswer{2000};

    void shutSendingSideWhenSent()
    {
        // The sending side may be shut just when the buffer is empty, or the rest of the answer
        // would be lost.
        if (m_sendingShut || m_socket->bytesToWrite() > 0 ||
            m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // The descriptor is shut directly because QTcpSocket offers no way to close one direction
        // alone; reading goes on.
        m_sendingShut = true;
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    }

    void discardInput()
    {
        // The bytes have to be read on each call, while the flag limits the warning to one per
        // connection.
        if (!m_socket->readAll().isEmpty() && !m_toldDiscarded) {
            m_toldDiscarded = true;
            qCWarning(lcServerHub)
                << "HTTP client" << m_socket->peerAddress().toString()
                << "sent more after its request: not answered (one request per connection)";
        }
    }

    // Leaves the server's books; after this the peer touches the server no more.
    void forget()
    {
        if (m_server)
            m_server->m_httpPeers.remove(this);
        // Also serves as a mark: onReadyRead() treats a peer without a server as finished.
        m_server = nullptr;
    }

    void refuse(int status, const char *why)
    {
        qCWarning(lcServerHub) << "HTTP request from" << m_socket->peerAddress().toString()
                               << "refused:" << why;
        answer(HttpReply::empty(status));
    }

    void onReadyRead()
    {
        if (m_done || m_requestTaken || !m_server) {
            discardInput();
            return;
        }
        const auto &options = m_server->m_options;
        if (!m_headRead) {
            const QByteArray peeked = m_socket->peek(qint64(options.maxHttpHeadSize) + 4);
            const qsizetype end = peeked.indexOf("\r\n\r\n");
            if (const char *why = headOverLimits(QByteArrayView(peeked).first(end < 0 ? peeked.size() : end),
                                                 end >= 0, options)) {
                refuse(431, why);
                return;
            }
            if (end < 0)
                return;
            auto request = parseRequestHead(QByteArrayView(peeked).first(end + 4));
            if (!request) {
                refuse(400, "malformed request head");
                return;
            }
            request->peer = m_socket->peerAddress();
            if (request->isWebSocketUpgrade()) {
                if (auto refusal = m_server->admitUpgrade(*request)) {
                    answer(*refusal);
                    return;
                }
                const QByteArray key = request->header("sec-websocket-key").trimmed();
                if (request->method != "GET" || key.isEmpty() ||
                    !request->header("connection").toLower().contains("upgrade")) {
                    refuse(400, "not a WebSocket upgrade");
                    return;
                }
                if (request->header("sec-websocket-version").trimmed() != "13") {
                    HttpReply reply = HttpReply::empty(426);
                    reply.headers.append(qMakePair(QByteArray("Sec-WebSocket-Version"), QByteArray("13")));
                    qCWarning(lcServerHub) << "WebSocket upgrade refused: not version 13";
                    answer(reply);
                    return;
                }
                m_socket->read(end + 4);
                disconnect(m_socket, nullptr, this, nullptr);
                m_timer.stop();
                HubServer *server = m_server;
                forget();
                server->startSession(m_socket, *request, key);
                deleteLater();
                return;
            }
            m_socket->read(end + 4);
            m_headRead = true;
            m_request = std::move(*request);
            if (!m_request.header("transfer-encoding").isEmpty()) {
                refuse(501, "chunked bodies are not taken");
                return;
            }
            bool ok = true;
            const QByteArray length = m_request.header("content-length");
            m_bodyLength = length.isEmpty() ? 0 : length.toLongLong(&ok);
            if (!ok || m_bodyLength < 0) {
                refuse(400, "bad Content-Length");
                return;
            }
            if (quint64(m_bodyLength) > options.maxHttpBodySize) {
                refuse(413, "body too large");
                return;
            }
        }
        if (m_socket->bytesAvailable() < m_bodyLength)
            return;
        m_request.body = m_socket->read(m_bodyLength);
        // Its answer may come later; what else arrives meanwhile is not another request.
        m_requestTaken = true;
        m_server->handleHttpRequest(this, m_request);
    }

    // Why a head (all of it, or the part received so far) is refused with 431, or nothing.
    static const char *headOverLimits(QByteArrayView head, bool complete, const HubServerOptions &options)
    {
        // A complete head needs no size check, because its end was found within the peeked bytes,
        // which the limit already bounds.
        if (!complete && std::size_t(head.size()) > options.maxHttpHeadSize)
            return "request head too large";
        std::size_t lines = 0;
        qsizetype start = 0;
        while (start <= head.size()) {
            qsizetype end = head.indexOf('\n', start);
            const bool lastSoFar = end < 0;
            if (lastSoFar)
                end = head.size();
            if (std::size_t(end - start) > options.maxHttpLineSize)
                return lines == 0 ? "request line too long" : "header line too long";
            if (lastSoFar)
                break;
            // Counts line breaks, which in a complete head equals the number of header lines, as
            // the final blank line is cut off: "GET / HTTP/1.1\r\nA: 1\r\nB: 2" has two breaks and
            // two headers.
            ++lines;
            start = end + 1;
        }
        if (lines > options.maxHttpHeaderLines)
            return "too many header lines";
        return nullptr;
    }

    HubServer *m_server;
    QTcpSocket *m_socket;
    QTimer m_timer;
    bool m_headRead = false;
    bool m_done = false;
    bool m_requestTaken = false;
    bool m_sendingShut = false;
    bool m_toldDiscarded = false;
    HttpRequest m_request;
    qint64 m_bodyLength = 0;
};

// ---------------------------------------------------------------------------------------------
// Completion

struct HubServer::Completion::State
{
    std::shared_ptr<Link> link;
    // Empty when the client asked for no answer; sending then does nothing.
    std::optional<std::string> invocationId;
    bool answered = false;

    ~State()
    {
        // Runs when the last copy of the Completion is gone. No one can answer after that, so the
        // caller gets an error instead of waiting on.
        if (!answered && invocationId) {
            qCWarning(lcServerHub) << "a ClientRequest call was left unanswered; it gets an error";
            send([&](std::string &out) { hub::appendCompletionError(out, *invocationId, kHandlerFailure); });
        }
    }

    template <typename Append>
    void send(Append &&append)
    {
        if (answered || !invocationId)
            return;
        answered = true;
        if (!link || link->phase != Link::Phase::Open)
            return;
        std::string record;
        append(record);
        Link::post(link, record);
    }
};

bool HubServer::Completion::expectsResult() const
{
    return m_state && m_state->invocationId && !m_state->answered;
}

void HubServer::Completion::sendResult(std::string_view resultJson)
{
    if (!m_state)
        return;
    // The result is supplied as finished JSON text, so it is checked before it goes into a record.
    if (!hub::isValidJson(resultJson)) {
        qCWarning(lcServerHub) << "a ClientRequest result is not valid JSON; the caller gets an error";
        sendError(kHandlerFailure);
        return;
    }
    m_state->send(
        [&](std::string &out) { hub::appendCompletionResult(out, *m_state->invocationId, resultJson); });
}

void HubServer::Completion::sendVoid()
{
    if (m_state)
        m_state->send([&](std::string &out) { hub::appendCompletionVoid(out, *m_state->invocationId); });
}

void HubServer::Completion::sendError(std::string_view message)
{
    if (m_state)
        m_state->send(
            [&](std::string &out) { hub::appendCompletionError(out, *m_state->invocationId, message); });
}

// ---------------------------------------------------------------------------------------------
// The I/O threads

void HubServer::IoThread::release(bool kept)
{
    bool wake = false;
    {
        const std::lock_guard guard(m_lock);
        m_holding = false;
        if (!kept)
            for (std::size_t i = m_heldFrom; i < m_work.size(); ++i)
                if (const std::shared_ptr<Link> link = m_work[i].link)
                    m_work[i].run = [link] {
                        if (link->session)
                            link->session->abort(QStringLiteral("its answers were not stored"));
                    };
        m_heldFrom = 0;
        wake = !m_work.empty() && !std::exchange(m_wakePosted, true);
    }
    if (wake)
        postWake();
}

void HubServer::IoThread::takeWork()
{
    std::vector<Work> due;
    {
        const std::lock_guard guard(m_lock);
        m_wakePosted = false;
        if (m_holding) {
            // Only what was given before the hold began.
            due.assign(std::make_move_iterator(m_work.begin()),
                       std::make_move_iterator(m_work.begin() + std::ptrdiff_t(m_heldFrom)));
            m_work.erase(m_work.begin(), m_work.begin() + std::ptrdiff_t(m_heldFrom));
            m_heldFrom = 0;
        } else {
            due.swap(m_work);
        }
    }
    for (Work &work : due)
        work.run();
}

void HubServer::IoThread::queueFlush(Session *session)
{
    m_flushes.push_back(session);
    if (m_flushes.size() == 1)
        QMetaObject::invokeMethod(
            m_context, [this] { flushQueued(); }, Qt::QueuedConnection);
}

void HubServer::IoThread::flushQueued()
{
    // A session that ended meanwhile is a null pointer here.
    std::vector<QPointer<Session>> due;
    due.swap(m_flushes);
    for (const QPointer<Session> &session : due)
        if (session)
            session->flush();
}

void HubServer::Link::post(const std::shared_ptr<Link> &link, std::string_view records)
{
    {
        const std::lock_guard guard(link->lock);
        link->outbox.append(records);
        if (std::exchange(link->flushPosted, true))
            return;
    }
    link->io->run(
        [link] {
            if (link->session) {
                link->session->takeOutbox();
            } else {
                const std::lock_guard guard(link->lock);
                link->outbox.clear();
                link->flushPosted = false;
            }
        },
        link);
}

// ---------------------------------------------------------------------------------------------
// HubServer

HubServer::HubServer(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_book(std::make_unique<QueueBook>()),
      m_gate(std::make_shared<Gate>())
{
    m_gate->hub = this;
    m_tokenSweep = new QTimer(this);
    connect(m_tokenSweep, &QTimer::timeout, this, &HubServer::sweepTokens);
    m_trimTimer = new QTimer(this);
    m_trimTimer->setSingleShot(true);
    m_trimTimer->setInterval(kTrimDelay);
    connect(m_trimTimer, &QTimer::timeout, this, [this] {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        {
            const std::lock_guard guard(m_book->lock);
            m_book->peakSinceTrim = m_book->total;
        }
        m_endedSinceTrim = 0;
    });
}

HubServer::~HubServer()
{
    stop();
    {
        const std::lock_guard guard(m_gate->lock);
        m_gate->hub = nullptr;
    }
    m_io.clear(); // each thread ends its sessions and stops
}

bool HubServer::start(const QHostAddress &host, quint16 port)
{
    stop();
    if (m_io.empty()) {
        const int threads =
            m_options.ioThreads > 0 ? m_options.ioThreads : std::max(1, QThread::idealThreadCount() - 1);
        for (int i = 0; i < threads; ++i)
            m_io.push_back(std::make_unique<IoThread>());
    }
    m_tcp = new QTcpServer(this);
    connect(m_tcp, &QTcpServer::newConnection, this, &HubServer::onNewTcpConnection);
    if (!m_tcp->listen(host, port)) {
        m_errorString = m_tcp->errorString();
        qCCritical(lcServerHub).noquote()
            << "cannot listen on" << host.toString() << port << "-" << m_errorString;
        delete m_tcp;
        m_tcp = nullptr;
        return false;
    }
    m_tokenSweep->start(std::max(m_options.tokenLifetime, milliseconds(100)));
    qCDebug(lcServerHub).noquote() << "listening on" << hubUrl();
    return true;
}

void HubServer::stop()
{
    m_tokenSweep->stop();
    if (m_tcp)
        m_tcp->close();
    const QList<LinkPtr> links = m_sessions.values();
    for (const LinkPtr &link : links) {
        forgetLink(link, false, QStringLiteral("server stopped"));
        link->io->run([link] {
            if (link->session)
                link->session->abort(QStringLiteral("server stopped"));
        });
    }
    const QList<HttpPeer *> peers = m_httpPeers.values();
    for (HttpPeer *peer : peers)
        peer->drop();
    m_sessions.clear();
    m_tokens.clear();
    delete m_tcp;
    m_tcp = nullptr;
}

void HubServer::closeAllForRestart()
{
    if (m_tcp)
        m_tcp->close();
    const QList<HttpPeer *> peers = m_httpPeers.values();
    for (HttpPeer *peer : peers)
        peer->drop();
    const QList<LinkPtr> links = m_sessions.values();
    for (const LinkPtr &link : links) {
        if (link->phase != Link::Phase::Open && link->phase != Link::Phase::Upgraded)
            continue;
        link->phase = Link::Phase::Closing;
        link->io->run([link] {
            if (!link->session)
                return;
            link->session->takeOutbox();
            link->session->close(std::nullopt, true, true, QStringLiteral("server stopping"));
        });
    }
}

bool HubServer::isListening() const
{
    return m_tcp && m_tcp->isListening();
}

quint16 HubServer::port() const
{
    // Asked from the listener and not remembered from start(): when that was given port 0, this is
    // the port the system picked.
    return isListening() ? m_tcp->serverPort() : 0;
}

QHostAddress HubServer::host() const
{
    return isListening() ? m_tcp->serverAddress() : QHostAddress();
}

QString HubServer::errorString() const
{
    return m_errorString;
}

QString HubServer::hubUrl() const
{
    QString hostText = host().toString();
    // "::1" becomes "[::1]", since its colons could not be told from the one before the port.
    if (host().protocol() == QAbstractSocket::IPv6Protocol)
        hostText = '[' + hostText + ']';
    return QStringLiteral("http://%1:%2%3").arg(hostText).arg(port()).arg(m_options.hubPath);
}

void HubServer::setRequestHandler(RequestHandler handler)
{
    m_requestHandler = std::move(handler);
}

void HubServer::addHttpHandler(HttpHandler handler)
{
    addDeferredHttpHandler(
        [handler = std::move(handler)](const HttpRequest &request, const HttpAnswer &answer) {
            auto reply = handler(request);
            if (reply)
                answer(*reply);
            return reply.has_value();
        });
}

void HubServer::addDeferredHttpHandler(DeferredHttpHandler handler)
{
    m_httpHandlers.push_back(std::move(handler));
}

void HubServer::onNewTcpConnection()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        socket->setParent(this);
        // Small hub messages go out at once instead of waiting for the peer's ack (Nagle), which
        // otherwise holds a reply back by some 40 ms whenever the peer has nothing to send.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const QHostAddress address = addressKey(socket->peerAddress());
        auto *peer = new HttpPeer(this, socket);
        AddressUse &use = m_byAddress[address];
        if (use.connections >= m_options.maxConnectionsPerAddress) {
            qCWarning(lcServerHub) << "connection from" << address.toString() << "refused:" << use.connections
                                   << "are open from that address";
            peer->answer(HttpReply::text(429, "Too many connections from this address"));
            continue;
        }
        ++use.connections;
        // The socket lives on under the WebSocket after an upgrade; its end is the connection's end.
        connect(socket, &QObject::destroyed, this, [this, address] { releaseAddress(address); });
    }
}

void HubServer::releaseAddress(const QHostAddress &address)
{
    const auto it = m_byAddress.find(address);
    if (it == m_byAddress.end())
        return;
    --it->connections;
    if (it->connections == 0)
        m_byAddress.erase(it);
}

std::size_t HubServer::totalQueuedBytes() const
{
    return m_book->all();
}

void HubServer::scheduleMemoryTrim()
{
    // Worth it once much of what was queued, or many connections, have gone: a trim costs a pass
    // over the heap.
    std::size_t peak = 0, total = 0;
    {
        const std::lock_guard guard(m_book->lock);
        peak = m_book->peakSinceTrim;
        total = m_book->total;
    }
    if ((peak >= total + kTrimWorthy || m_endedSinceTrim >= kTrimAfterEnded) && !m_trimTimer->isActive())
        m_trimTimer->start();
}

bool HubServer::isHubPath(const QString &path) const
{
    // Upgrades are accepted with one trailing slash as well.
    return path == m_options.hubPath || path == m_options.hubPath + '/';
}

void HubServer::handleHttpRequest(HttpPeer *peer, const HttpRequest &request)
{
    if (request.path == m_options.hubPath + QStringLiteral("/negotiate")) {
        peer->answer(negotiate(request));
        return;
    }
    // The peer is gone when its client disconnects or the server stops before a late answer.
    const HttpAnswer answer = [peer = QPointer<HttpPeer>(peer)](const HttpReply &reply) {
        if (peer)
            peer->answer(reply);
    };
    for (const DeferredHttpHandler &handler : m_httpHandlers)
        if (handler(request, answer))
            return;
    qCDebug(lcServerHub).noquote() << "no route for" << request.method << request.path;
    peer->answer(HttpReply::text(404, "Not Found"));
}

HttpReply HubServer::negotiate(const HttpRequest &request)
{
    if (request.method != "POST") {
        qCWarning(lcServerHub).noquote() << "negotiate refused: method" << request.method;
        HttpReply reply = HttpReply::text(405, "Method Not Allowed");
        reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
        return reply;
    }
    int version = 0;
    if (const auto requested = request.queryValue(u"negotiateVersion")) {
        bool ok = false;
        version = requested->toInt(&ok);
        // "abc" fails to parse and gets the "invalid" text; "-1" parses and gets the "does not
        // support" text.
        if (!ok || version < 0) {
            qCWarning(lcServerHub) << "negotiate refused: bad negotiateVersion";
            return jsonError(
                ok ? QStringLiteral("The client requested version '%1', but the server does not support "
                                    "this version.")
                         .arg(version)
                   : QStringLiteral("The client requested an invalid protocol version '%1'").arg(*requested));
        }
        // A higher request is lowered to what is spoken here: 5 is answered with version 1.
        // Without the parameter the version is 0.
        version = std::min(version, 1);
    }
    const QString connectionId = randomId(16);
    // From version 1 on the token is a separate text that the upgrade has to present, while the id
    // appears in logs and listings. At version 0 the id does both jobs.
    const QString token = version >= 1 ? randomId(24) : connectionId;
    // The version parameter belongs to the negotiation, so it is left out; the rest is kept as
    // login data for loginQuery().
    m_tokens.insert(token, IssuedToken{connectionId, withoutKey(request.query, u"negotiateVersion"),
                                       QDeadlineTimer(m_options.tokenLifetime), false});
    std::string body = "{\"negotiateVersion\":" + std::to_string(version) + ",\"connectionId\":";
    appendJsonString(body, connectionId);
    if (version >= 1) {
        body += ",\"connectionToken\":";
        appendJsonString(body, token);
    }
    body += ",\"availableTransports\":[{\"transport\":\"WebSockets\",\"transferFormats\":[\"Text\","
            "\"Binary\"]}]}";
    return HttpReply::json(toBytes(body));
}

// Decides on an upgrade before the WebSocket layer sees it. A returned reply is the refusal; no
// value means that it may go ahead.
std::optional<HttpReply> HubServer::admitUpgrade(const HttpRequest &request)
{
    if (!isHubPath(request.path)) {
        qCWarning(lcServerHub).noquote() << "WebSocket upgrade refused: no hub at" << request.path;
        return HttpReply::text(404, "Not Found");
    }
    const QString token = request.queryValue(u"id").value_or(QString());
    if (token.isEmpty())
        return std::nullopt; // negotiate skipped: a fresh connection
    auto it = m_tokens.find(token);
    // An unclaimed token past its deadline is treated like an unknown one, even if the sweep has
    // not reached it yet. Claimed ones are left alone here and lead to the 409 below.
    if (it != m_tokens.end() && !it->claimed && it->deadline.hasExpired()) {
        m_tokens.erase(it);
        it = m_tokens.end();
    }
    if (it == m_tokens.end()) {
        qCWarning(lcServerHub) << "WebSocket upgrade refused: unknown or expired connection token";
        return HttpReply::text(404, "No Connection with that ID");
    }
    if (it->claimed) {
        qCWarning(lcServerHub) << "WebSocket upgrade refused: connection" << it->connectionId
                               << "already has a transport";
        return HttpReply::text(409, "Connection already has an active transport");
    }
    // Claimed now and not when the session is created, so that a second upgrade arriving during
    // the handshake is already refused.
    it->claimed = true;
    // Long enough for the WebSocket handshake to finish; a claim that never becomes a session is swept.
    it->deadline = QDeadlineTimer(m_options.tokenLifetime + m_options.httpRequestTimeout);
    return std::nullopt;
}

void HubServer::sweepTokens()
{
    for (auto it = m_tokens.begin(); it != m_tokens.end();) {
        // A token whose session lives is kept past its deadline, so that a second upgrade with it
        // still gets 409 and not 404; sessionEnded() removes it later.
        const bool inUse = it->claimed && m_sessions.contains(it->connectionId);
        if (!inUse && it->deadline.hasExpired())
            it = m_tokens.erase(it);
        else
            ++it;
    }
}

void HubServer::startSession(QTcpSocket *socket, const HttpRequest &request, const QByteArray &key)
{
    const std::string acceptKey = ws::acceptKey(std::string_view(key.constData(), std::size_t(key.size())));
    QByteArray answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: ";
    answer.append(acceptKey.data(), qsizetype(acceptKey.size())).append("\r\n\r\n");

    QueryItems query = request.query;
    const QString token = queryValue(query, u"id").value_or(QString());
    auto link = std::make_shared<Link>();
    link->info.query = withoutKey(std::move(query), u"id");
    link->info.peer = socket->peerAddress();
    link->addressKey = addressKey(link->info.peer);
    link->token = token;
    if (token.isEmpty()) {
        link->info.connectionId = randomId(16);
    } else {
        const auto it = m_tokens.constFind(token);
        if (it == m_tokens.cend() || !it->claimed || m_sessions.contains(it->connectionId)) {
            qCWarning(lcServerHub) << "WebSocket refused: its token was not admitted";
            std::string frame;
            ws::appendFrame(frame, ws::Opcode::Close, ws::closePayload(1008, {}));
            socket->write(answer);
            socket->write(frame.data(), qint64(frame.size()));
            socket->disconnectFromHost();
            return;
        }
        link->info.connectionId = it->connectionId;
        link->info.negotiateQuery = it->negotiateQuery;
    }
    // The connection moves to an I/O thread: a socket of its own there, on a copy of the
    // descriptor; this one lets go of it without ending the connection.
    const int descriptor = ::dup(int(socket->socketDescriptor()));
    if (descriptor < 0) {
        qCWarning(lcServerHub) << "WebSocket refused: its socket could not be handed over";
        socket->abort();
        return;
    }
    const QByteArray early = socket->readAll();
    disconnect(socket, &QObject::destroyed, this, nullptr);
    socket->abort();
    socket->deleteLater();

    link->io = m_io[m_nextIo++ % m_io.size()].get();
    m_sessions.insert(link->info.connectionId, link);
    link->io->run([this, link, descriptor, answer, early] {
        auto *tcp = new QTcpSocket;
        if (!tcp->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete tcp;
            m_gate->post([link](HubServer &hub) {
                hub.sessionEnded(link, false, QStringLiteral("connection lost: its socket was unusable"));
            });
            return;
        }
        tcp->write(answer);
        tcp->flush();
        new Session(this, link, tcp, early);
    });
}

void HubServer::takeReports()
{
    std::vector<std::function<void(HubServer &)>> reports;
    {
        const std::lock_guard guard(m_gate->lock);
        m_gate->wakePosted = false;
        reports.swap(m_gate->reports);
    }
    // What a batch answers and pushes leaves once its writes are committed, all in one commit. A
    // long burst is cut into batches of about kBatchSpan, so that the first answers of it do not
    // wait for the whole burst.
    std::size_t next = 0;
    while (next < reports.size()) {
        for (const auto &io : m_io)
            io->hold();
        if (m_batchBegin)
            m_batchBegin();
        bool kept = false;
        const auto release = qScopeGuard([&] {
            for (const auto &io : m_io)
                io->release(kept);
        });
        const auto batchEnd = Clock::now() + kBatchSpan;
        do
            reports[next++](*this);
        while (next < reports.size() && Clock::now() < batchEnd);
        kept = m_batchCommit ? m_batchCommit() : true;
    }
}

void HubServer::setRequestBatch(std::function<void()> begin, std::function<bool()> commit)
{
    m_batchBegin = std::move(begin);
    m_batchCommit = std::move(commit);
}

void HubServer::sessionOpened(const LinkPtr &link)
{
    if (link->phase != Link::Phase::Upgraded)
        return;
    link->phase = Link::Phase::Open;
    link->announced = true;
    qCDebug(lcServerHub) << "connection" << link->info.connectionId << "established";
    emit connectionEstablished(link->info.connectionId, link->info.loginQuery());
}

void HubServer::sessionEnded(const LinkPtr &link, bool clean, const QString &detail)
{
    forgetLink(link, clean, detail);
}

void HubServer::forgetLink(const LinkPtr &link, bool clean, const QString &detail)
{
    if (link->phase == Link::Phase::Ended)
        return;
    link->phase = Link::Phase::Ended;
    const QString &id = link->info.connectionId;
    if (m_sessions.value(id) == link)
        m_sessions.remove(id);
    if (!link->token.isEmpty())
        m_tokens.remove(link->token);
    releaseAddress(link->addressKey);
    if (clean)
        qCDebug(lcServerHub).noquote() << "connection" << id << "closed:" << detail;
    else
        qCWarning(lcServerHub).noquote() << "connection" << id << "broken:" << detail;
    ++m_endedSinceTrim;
    scheduleMemoryTrim();
    if (link->announced)
        emit connectionClosed(id, clean, detail);
}

void HubServer::dispatchRequest(const LinkPtr &link, const std::string &argumentJson,
                                std::optional<std::string> invocationId, Clock::time_point readAt)
{
    HopTimes::Stamps stamps{readAt, Clock::now(), {}};
    // What the handler answers at once goes with the word that the session may read on: one
    // wake-up of its thread, not two.
    {
        const std::lock_guard guard(link->lock);
        link->flushPosted = true;
    }
    const auto handled = qScopeGuard([&] {
        std::optional<std::pair<std::string, HopTimes::Stamps>> timed;
        if (m_options.hopTimes) {
            stamps.handlerEnd = Clock::now();
            timed.emplace(HopTimes::operationOf(argumentJson), stamps);
        }
        link->io->run(
            [link, timed = std::move(timed)] {
                if (!link->session)
                    return;
                if (timed)
                    link->session->timeAnswer(timed->first, timed->second);
                link->session->takeOutbox();
                link->session->requestHandled();
            },
            link);
    });
    if (link->phase != Link::Phase::Open)
        return; // the connection is closing: nothing it asked is answered any more
    Completion completion;
    completion.m_state = std::make_shared<Completion::State>();
    completion.m_state->link = link;
    completion.m_state->invocationId = std::move(invocationId);
    if (!m_requestHandler) {
        completion.sendError(kHandlerFailure);
        return;
    }
    try {
        m_requestHandler(link->info.connectionId, argumentJson, completion);
    } catch (const std::exception &e) {
        qCCritical(lcServerHub) << "ClientRequest handler failed:" << e.what();
        completion.sendError(kHandlerFailure);
    } catch (...) {
        qCCritical(lcServerHub) << "ClientRequest handler failed";
        completion.sendError(kHandlerFailure);
    }
}

HubServer::LinkPtr HubServer::openLink(const QString &connectionId) const
{
    LinkPtr link = m_sessions.value(connectionId);
    return link && link->phase == Link::Phase::Open ? link : nullptr;
}

bool HubServer::sendInvocation(const QString &connectionId, std::string_view target,
                               std::string_view jsonObject)
{
    const LinkPtr link = openLink(connectionId);
    if (!link)
        return false;
    if (!hub::isJsonObject(jsonObject)) {
        qCWarning(lcServerHub) << "not sent to" << connectionId << ": the argument is not a JSON object";
        return false;
    }
    std::string record;
    record.reserve(jsonObject.size() + 48);
    const std::string_view arguments[] = {jsonObject};
    hub::appendInvocation(record, target, arguments);
    Link::post(link, record);
    return true;
}

bool HubServer::sendNotify(const QString &connectionId, std::string_view jsonObject)
{
    return sendInvocation(connectionId, "NOTIFY", jsonObject);
}

bool HubServer::sendResponse(const QString &connectionId, std::string_view jsonObject)
{
    return sendInvocation(connectionId, "RESPONSE", jsonObject);
}

bool HubServer::closeConnection(const QString &connectionId, std::optional<QString> error,
                                bool allowReconnect)
{
    const LinkPtr link = openLink(connectionId);
    if (!link)
        return false;
    link->phase = Link::Phase::Closing;
    std::optional<std::string> errorText;
    if (error)
        errorText = error->toStdString();
    link->io->run([link, errorText, allowReconnect] {
        if (!link->session)
            return;
        // What was queued before goes out before the Close message.
        link->session->takeOutbox();
        link->session->close(errorText ? std::optional<std::string_view>(*errorText) : std::nullopt,
                             allowReconnect, !errorText,
                             errorText ? QStringLiteral("closed by the server with an error")
                                       : QStringLiteral("closed by the server"));
    });
    return true;
}

bool HubServer::abortConnection(const QString &connectionId)
{
    const LinkPtr link = m_sessions.value(connectionId);
    if (!link)
        return false;
    link->io->run([link] {
        if (link->session)
            link->session->abort(QStringLiteral("aborted by the server"));
    });
    return true;
}

QList<HubServer::ConnectionInfo> HubServer::connections() const
{
    QList<ConnectionInfo> list;
    for (const LinkPtr &link : m_sessions)
        if (link->phase == Link::Phase::Open)
            list.append(link->info);
    return list;
}

std::size_t HubServer::queuedBytes(const QString &connectionId) const
{
    const LinkPtr link = m_sessions.value(connectionId);
    return link ? link->queuedBytes() : 0;
}

std::size_t HubServer::queuedBytes(const QHostAddress &address) const
{
    return m_book->queued(addressKey(address));
}

std::size_t HubServer::connectionsFrom(const QHostAddress &address) const
{
    return m_byAddress.value(addressKey(address)).connections;
}

std::optional<HubServer::ConnectionInfo> HubServer::connection(const QString &connectionId) const
{
    if (const LinkPtr link = openLink(connectionId))
        return link->info;
    return std::nullopt;
}

} // namespace pavonex::server
