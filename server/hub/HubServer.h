#pragma once

// The server end of the SignalR Core hub (JSON protocol over WebSockets) and the plain HTTP that
// shares its port: negotiate, the upgrade to a WebSocket, the handshake, framing, keep-alive,
// timeouts and close. The game logic sees connections with their login query, "ClientRequest"
// calls, and pushes "NOTIFY" / "RESPONSE" invocations back.

#include "server/hub/HttpMessage.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace pavonex::hub {
class MessageParser;
}

namespace pavonex::server {

class HopTimes;

// Every timing and limit of the hub, so tests can shrink them.
struct HubServerOptions
{
    QString hubPath = QStringLiteral("/main");
    std::chrono::milliseconds keepAliveInterval{15000}; // a ping after this long without sending
    std::chrono::milliseconds clientTimeout{30000};     // closed after this long without receiving
    std::chrono::milliseconds handshakeTimeout{15000};
    std::chrono::milliseconds tokenLifetime{15000}; // a negotiated token unused this long is gone
    std::chrono::milliseconds closeTimeout{5000};   // then a closing socket is aborted
    std::chrono::milliseconds httpRequestTimeout{10000};
    std::size_t maxRecordSize = 32 * 1024;
    std::size_t maxHttpHeadSize = 16 * 1024;
    // The longest line of a request head and the most header lines.
    std::size_t maxHttpLineSize = 8000;
    std::size_t maxHttpHeaderLines = 100;
    std::size_t maxHttpBodySize = 1024 * 1024;
    // Several records may share one message. A frame up to this size is read whole; a larger one
    // closes its connection with an error as soon as this much of it has arrived.
    std::size_t maxWebSocketMessageSize = 4 * 1024 * 1024;
    // Back-pressure towards a client that does not read: while more than maxQueuedBytes wait to be
    // sent to a connection, its requests are not read (its own sends stall in TCP); it is dropped
    // when more than hardQueuedBytes wait, or when it stays over maxQueuedBytes for overLimitTimeout.
    std::size_t maxQueuedBytes = 1024 * 1024;
    std::size_t hardQueuedBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds overLimitTimeout{10000};
    // Many connections from one address must not starve the others: past maxConnectionsPerAddress
    // open TCP connections, a new one from that address is answered 429 and closed; while more than
    // maxQueuedBytesPerAddress wait to be sent to an address's connections, or more than
    // maxTotalQueuedBytes to all connections, the connections with answers waiting are not read
    // either (and are dropped when they stay so for overLimitTimeout).
    std::size_t maxConnectionsPerAddress = 64;
    std::size_t maxQueuedBytesPerAddress = 8 * 1024 * 1024;
    std::size_t maxTotalQueuedBytes = 64 * 1024 * 1024;
    // The WebSocket connections' reading, framing and writing is spread over this many threads,
    // each with its own event loop (0: one per core but the hub's own); requests, answers and
    // pushes stay on the hub's thread.
    int ioThreads = 0;
    // When set, each request's time from its read to its answer's write is counted here by hop.
    std::shared_ptr<HopTimes> hopTimes;
};

class HubServer : public QObject
{
    Q_OBJECT
public:
    using Options = HubServerOptions;

    struct ConnectionInfo
    {
        QString connectionId;      // public: addresses the connection; never the secret token
        QueryItems query;          // the WebSocket request's query, without "id"
        QueryItems negotiateQuery; // negotiate's query, without "negotiateVersion"; empty when skipped
        QHostAddress peer;
        // The login form: the WebSocket query, then negotiate's pairs whose keys it lacks.
        QueryItems loginQuery() const;
    };

    // The answer to one "ClientRequest" call. Copies share one state; the first answer counts.
    // When the call carried no invocation id, every answer is dropped (nothing may be sent back).
    // When the last copy is dropped unanswered, the caller gets an error completion.
    class Completion
    {
    public:
        bool expectsResult() const;
        void sendResult(std::string_view resultJson); // invalid JSON is refused with an error completion
        void sendVoid();
        void sendError(std::string_view message);

    private:
        friend class HubServer;
        struct State;
        std::shared_ptr<State> m_state;
    };

    using RequestHandler = std::function<void(const QString &connectionId, const std::string &argumentJson,
                                              Completion completion)>;
    // Answers a plain HTTP request, or nothing to leave it to the next handler (and finally 404).
    using HttpHandler = std::function<std::optional<HttpReply>(const HttpRequest &request)>;
    // The answer to a plain HTTP request, given now or later on the hub's thread (after work done
    // elsewhere). Copies share the request; the first answer counts, and an answer to a client that
    // has gone or to a stopped server is dropped.
    using HttpAnswer = std::function<void(const HttpReply &reply)>;
    // Takes a request to answer through `answer` and returns true, or returns false to leave it to
    // the next handler.
    using DeferredHttpHandler = std::function<bool(const HttpRequest &request, const HttpAnswer &answer)>;

    explicit HubServer(Options options = Options(), QObject *parent = nullptr);
    ~HubServer() override;

    // Port 0 picks a free port; port() tells which.
    bool start(const QHostAddress &host = QHostAddress::LocalHost, quint16 port = 50001);
    void stop(); // every connection ends (connectionClosed is emitted for each)
    // The first half of a graceful stop: no new connections or HTTP requests, and every connection
    // gets a Close message with allowReconnect (come back soon) and its close frame. They end as
    // their clients answer; stop() ends what is left.
    void closeAllForRestart();
    std::size_t connectionCount() const { return std::size_t(m_sessions.size()); }
    bool isListening() const;
    quint16 port() const;
    QHostAddress host() const;
    QString errorString() const;
    QString hubUrl() const; // http://HOST:PORT/main
    const Options &options() const { return m_options; }

    void setRequestHandler(RequestHandler handler);
    // The requests that arrive together are handled as one batch: begin before the first, commit
    // after the last; what they answer and push is sent only after commit returned true (false:
    // their connections are dropped instead, their answers unsent). For a group commit of their writes.
    void setRequestBatch(std::function<void()> begin, std::function<bool()> commit);
    void addHttpHandler(HttpHandler handler);
    void addDeferredHttpHandler(DeferredHttpHandler handler);

    // Invocations of "NOTIFY" / "RESPONSE" without an id, one JSON object argument. False when the
    // connection is not open or the text is not a JSON object.
    bool sendNotify(const QString &connectionId, std::string_view jsonObject);
    bool sendResponse(const QString &connectionId, std::string_view jsonObject);
    // Ends a connection with a Close message (optional error, allowReconnect) and a close frame.
    bool closeConnection(const QString &connectionId, std::optional<QString> error = std::nullopt,
                         bool allowReconnect = false);
    // Drops the connection as if the network had failed: no Close message, no close frame.
    bool abortConnection(const QString &connectionId);

    QList<ConnectionInfo> connections() const; // open ones (past the handshake)
    // Bytes waiting to be sent to a connection (0 for none), to all connections from an address, and
    // to all connections; open TCP connections from an address (HTTP ones included).
    std::size_t queuedBytes(const QString &connectionId) const;
    std::size_t queuedBytes(const QHostAddress &address) const;
    std::size_t totalQueuedBytes() const;
    std::size_t connectionsFrom(const QHostAddress &address) const;
    std::optional<ConnectionInfo> connection(const QString &connectionId) const;

signals:
    void connectionEstablished(const QString &connectionId, const pavonex::server::QueryItems &loginQuery);
    // Exactly once per established connection. clean: a Close message or close code 1000 ended it;
    // detail says why otherwise (client timeout, protocol error, close code, network failure).
    void connectionClosed(const QString &connectionId, bool clean, const QString &detail);

private:
    class Session;
    class IoThread;
    struct Link;
    struct QueueBook;
    struct Gate;
    class HttpPeer;
    struct IssuedToken;
    struct AddressUse
    {
        std::size_t connections = 0; // open TCP connections
    };
    using LinkPtr = std::shared_ptr<Link>;
    using Clock = std::chrono::steady_clock;

    void onNewTcpConnection();
    // An upgrade answered with 101: the socket becomes a session.
    void startSession(QTcpSocket *socket, const HttpRequest &request, const QByteArray &key);
    void handleHttpRequest(HttpPeer *peer, const HttpRequest &request);
    HttpReply negotiate(const HttpRequest &request);
    // Checks an upgrade before it is answered with 101; a refusal is the HTTP answer to send.
    std::optional<HttpReply> admitUpgrade(const HttpRequest &request);
    void sweepTokens();
    bool sendInvocation(const QString &connectionId, std::string_view target, std::string_view jsonObject);
    // Reports of the sessions, on the hub's thread.
    void dispatchRequest(const LinkPtr &link, const std::string &argumentJson,
                         std::optional<std::string> invocationId, Clock::time_point readAt);
    void sessionOpened(const LinkPtr &link);
    void takeReports(); // the reports the I/O threads posted, as one batch
    void sessionEnded(const LinkPtr &link, bool clean, const QString &detail);
    // The end as the hub sees it, once per connection: connectionClosed when it was open.
    void forgetLink(const LinkPtr &link, bool clean, const QString &detail);
    bool isHubPath(const QString &path) const;
    LinkPtr openLink(const QString &connectionId) const;
    void releaseAddress(const QHostAddress &address);
    // Memory freed by ended connections goes back to the system (glibc keeps it otherwise).
    void scheduleMemoryTrim();

    Options m_options;
    QTcpServer *m_tcp = nullptr;
    QTimer *m_tokenSweep = nullptr;
    RequestHandler m_requestHandler;
    std::function<void()> m_batchBegin;
    std::function<bool()> m_batchCommit;
    std::vector<DeferredHttpHandler> m_httpHandlers;
    QHash<QString, IssuedToken> m_tokens;        // by secret token
    QHash<QString, LinkPtr> m_sessions;          // by connection id, from the upgrade to the end
    QSet<HttpPeer *> m_httpPeers;                // TCP connections not yet answered or upgraded
    QHash<QHostAddress, AddressUse> m_byAddress; // by peer address, IPv4 for mapped IPv6
    std::unique_ptr<QueueBook> m_book;           // queued bytes, shared with the I/O threads
    std::shared_ptr<Gate> m_gate;                // how the I/O threads reach this thread
    std::vector<std::unique_ptr<IoThread>> m_io;
    std::size_t m_nextIo = 0;
    int m_endedSinceTrim = 0; // connections ended since then
    QTimer *m_trimTimer = nullptr;
    QString m_errorString;
};

} // namespace pavonex::server
