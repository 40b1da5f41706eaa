#pragma once

// The client end of a SignalR Core hub connection: negotiate (version 1, redirects, version-0
// fallback), one WebSocket, the JSON hub protocol on it (handshake, 0x1E records, invocations and
// their completions, keep-alive pings, server timeout, close messages) and an opt-in automatic
// reconnect. Lives on the thread that created it (the UI thread) and reports there. Its owner
// deletes it with deleteLater(), never from inside one of its own signals or handlers.

#include "platform/hub/HubProtocol.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocketProtocol>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace pavonex::hub {

class ClientSocket;

struct HubConnectionOptions
{
    // Send a ping when nothing was sent for this long.
    std::chrono::milliseconds keepAliveInterval{15000};
    // Close with an error when nothing was received for this long.
    std::chrono::milliseconds serverTimeout{30000};
    // Fail the start when the handshake response takes longer.
    std::chrono::milliseconds handshakeTimeout{15000};
    // Transfer timeout of each negotiate request.
    std::chrono::milliseconds negotiateTimeout{100000};
    // Connect the WebSocket straight to the hub address, without negotiating.
    bool skipNegotiation = false;
    int maxRedirects = 100;
    // The longest record accepted from the server; a longer one closes the connection.
    std::size_t maxRecordSize = 8 * 1024 * 1024;
    // When the server closes with allowReconnect, or the connection drops after it was connected,
    // negotiate again after each of these delays in turn; give up after the last.
    bool automaticReconnect = false;
    QList<std::chrono::milliseconds> reconnectDelays{std::chrono::milliseconds(0), std::chrono::seconds(2),
                                                     std::chrono::seconds(10), std::chrono::seconds(30)};
};

// How an invoke ended. Exactly one of: a result (the exact JSON text, "null" for null), void, or
// an error text.
struct InvocationResult
{
    std::optional<std::string> result;
    std::optional<QString> error;

    bool ok() const { return !error.has_value(); }
    bool isVoid() const { return ok() && !result.has_value(); }
};

class HubConnection : public QObject
{
    Q_OBJECT
public:
    enum class State { Closed, Connecting, Connected };
    Q_ENUM(State)

    using Handler = std::function<void(const HubMessage &)>;
    using InvocationCallback = std::function<void(const InvocationResult &)>;

    // url: the hub address with its query (the query is kept on every request and never logged).
    explicit HubConnection(QUrl url, HubConnectionOptions options = {}, QObject *parent = nullptr);
    ~HubConnection() override;

    // Starts connecting; ends in connected(), or in error() then closed(). Ignored unless closed.
    void start();
    // Sends a Close message, closes the WebSocket with 1000, fails pending invokes and stops every
    // timer. Emits closed() before it returns (after error() when a start was under way).
    void stop();

    State state() const { return m_state; }
    // "Closed", "Connecting" or "Connected".
    QString stateName() const;
    static QString stateName(State state);

    // Runs handler for every invocation whose target matches, without regard to ASCII case.
    // One handler per target; a second call replaces the first.
    void on(std::string_view target, Handler handler);
    void off(std::string_view target);

    // A non-blocking invocation (no invocation id). Arguments are exact JSON texts. Returns false
    // (and sends nothing) when not connected.
    bool send(std::string_view target, std::span<const std::string_view> arguments);
    bool send(std::string_view target, std::initializer_list<std::string_view> arguments)
    {
        return send(target, std::span<const std::string_view>(arguments.begin(), arguments.size()));
    }
    // A blocking invocation with the next id of this connection ("0", "1", ...). callback runs
    // once, on this thread, with the completion or with the error that ended the connection; when
    // not connected it runs soon after with an error.
    void invoke(std::string_view target, std::span<const std::string_view> arguments,
                InvocationCallback callback);
    void invoke(std::string_view target, std::initializer_list<std::string_view> arguments,
                InvocationCallback callback)
    {
        invoke(target, std::span<const std::string_view>(arguments.begin(), arguments.size()),
               std::move(callback));
    }

    std::size_t pendingInvocations() const { return m_pending.size(); }
    const HubConnectionOptions &options() const { return m_options; }
    // The address without its query, fit for a log line.
    QString displayAddress() const;

signals:
    void connected();
    void error(const QString &text);
    void closed();
    // The connection dropped and automatic reconnect is trying again (reason is the drop's error,
    // empty for a clean close with allowReconnect).
    void reconnecting(const QString &reason);
    // Every hub message received after the handshake, pings included, before its own handling.
    void messageReceived(const pavonex::hub::HubMessage &message);

private:
    enum class Phase { Idle, Negotiating, Opening, Handshaking, Open, WaitingToReconnect };

    void beginAttempt();
    void negotiate(const QUrl &base, int redirects);
    void onNegotiateFinished(QNetworkReply *reply, QUrl base, int redirects);
    void openWebSocket(const QUrl &base, const QString &token);
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onSocketMessage(std::string_view bytes);
    void receiveBytes(std::string_view bytes);
    void feedRecords(std::string_view bytes);
    bool handleHandshakeRecord(std::string_view record);
    bool handleRecord(std::string_view record);
    void handleInvocation(const HubMessage &message);
    void handleCompletion(const HubMessage &message);
    void handleClose(const HubMessage &message);
    bool sendRecord(); // sends m_out as one text message and clears it
    void onKeepAliveTimer();
    void onServerTimeoutTimer();

    // Ends the current connection. error empty: a clean end. allowReconnect: the automatic
    // reconnect may take over (when enabled and the connection had been connected).
    void fail(const QString &error, bool allowReconnect = false);
    void finish(const QString &error, bool mayReconnect);
    void releaseSocket(QWebSocketProtocol::CloseCode code, const QString &reason);
    void abortNegotiate();
    void failPending(const QString &error);
    void scheduleReconnect();
    QString redact(QString text) const;

    QUrl m_url;
    QString m_query; // the original query, encoded, without '?'
    HubConnectionOptions m_options;
    State m_state = State::Closed;
    Phase m_phase = Phase::Idle;
    bool m_wasConnected = false;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_negotiateReply;
    QString m_accessToken;     // from a negotiate redirect
    QString m_connectionToken; // the id= of the current socket
    ClientSocket *m_socket = nullptr;
    bool m_socketClosing = false; // a close handshake was seen on the current socket
    bool m_socketDropped = false; // it broke before any close handshake
    QString m_socketError;
    // Counts the ends of connections, so code that emitted a signal or ran a callback can tell
    // that the connection it was serving has gone.
    std::uint64_t m_epoch = 0;

    QTimer m_handshakeTimer;
    QTimer m_keepAliveTimer;
    QTimer m_serverTimeoutTimer;
    QTimer m_reconnectTimer;
    QElapsedTimer m_clock;
    qint64 m_lastSendMs = 0;
    qint64 m_lastReceiveMs = 0;
    int m_reconnectAttempt = 0;
    QString m_reconnectReason;

    RecordBuffer m_records;
    MessageParser m_parser;
    HubMessage m_message;
    std::string m_parseError;
    std::string m_deferred; // messages that arrived while one was being handled
    bool m_receiving = false;
    std::string m_out; // the outgoing record, reused

    struct HandlerEntry
    {
        std::string target;
        Handler handler;
    };
    std::vector<HandlerEntry> m_handlers;

    std::uint64_t m_nextInvocationId = 0;
    std::unordered_map<std::uint64_t, InvocationCallback> m_pending;
};

} // namespace pavonex::hub
