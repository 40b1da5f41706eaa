/*
 * Runs the client end of a SignalR connection: it negotiates over HTTP, opens a WebSocket,
 * exchanges a handshake, then trades JSON records until either side ends it. Control moves through
 * m_phase, from Negotiating through Opening and Handshaking to Open, while m_state is the coarser
 * view given to owners. Received bytes pass from the socket through the record splitter to the
 * handshake or message handlers, and outgoing records are built in the shared buffer m_out and
 * leave through sendRecord(). Endings during the object's life go through finish(), which raises
 * m_epoch so that code still on the stack can tell that its connection is gone. A lost connection
 * is retried only if it had been established since start().
 */
#include "platform/hub/HubConnection.h"

#include "platform/hub/ClientSocket.h"

#include "platform/log/LogCategories.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <algorithm>

namespace pavonex::hub {

namespace {

using platform::lcHub;

const QString kServerTimeoutText =
    QStringLiteral("Server timeout elapsed without receiving a message from the server.");
// Pending calls get this text when the connection ends without an error of its own; otherwise they
// get that error.
const QString kCanceledText =
    QStringLiteral("Invocation canceled due to the underlying connection being closed.");
const QString kNotConnectedText =
    QStringLiteral("Cannot send data if the connection is not in the 'Connected' State.");
const QString kStoppedWhileStartingText =
    QStringLiteral("Aborted: the connection was stopped before it was established.");
const QString kArgumentsNotJsonText = QStringLiteral("An argument of the call is not valid JSON.");
constexpr std::string_view kNoResultText = "Client didn't provide a result.";
// How long a released socket may wait for the peer to finish the close handshake before it is
// aborted.
constexpr auto kSocketCloseGrace = std::chrono::seconds(5);

// Folds only A to Z, so "SendAll" equals "sendall", while the bytes of non-ASCII letters must
// match exactly. The result does not depend on the locale.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The ids this end issues are the decimal numbers from 0 up, written without leading zeros; any
// other text cannot name one of our calls.
std::optional<std::uint64_t> ownInvocationId(std::string_view text)
{
    // The limit of 19 digits keeps the sum below from overflowing: the largest such number,
    // 9999999999999999999, is still under 2^64. "0" passes, "007" does not.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// Arguments are JSON texts, so a string must come with its quotes. An empty list passes, which
// allows calls without arguments.
bool allValidJson(std::span<const std::string_view> arguments)
{
    return std::all_of(arguments.begin(), arguments.end(), [](std::string_view a) { return isValidJson(a); });
}

QString fromStd(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The form of an address used in log lines: the query and user info may carry credentials and are
// cut off.
QString withoutQuery(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}

// The query must already be percent-encoded. Tolerant mode keeps sequences such as %2B as they are
// instead of encoding their percent sign again.
QUrl withQuery(QUrl url, const QString &encodedQuery)
{
    url.setQuery(encodedQuery, QUrl::TolerantMode);
    return url;
}

// Gives the enum key of the error rather than the reply's error string, which can quote the full
// address with its query. A value without a key gives an empty string.
QString networkErrorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

// m_query and m_records are set from the members m_url and m_options, because the parameters have
// been moved from by then. This needs m_url and m_options to be declared before them in the class.
HubConnection::HubConnection(QUrl url, HubConnectionOptions options, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_query(m_url.query(QUrl::FullyEncoded)),
      m_options(std::move(options)), m_records(m_options.maxRecordSize)
{
    // Single shot, because the keep-alive and server timeout handlers work out a new delay each
    // time they fire, and the other two timers mark one event per attempt.
    for (QTimer *timer : {&m_handshakeTimer, &m_keepAliveTimer, &m_serverTimeoutTimer, &m_reconnectTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("Handshake timed out: the server sent no handshake response."), true);
    });
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &HubConnection::onKeepAliveTimer);
    connect(&m_serverTimeoutTimer, &QTimer::timeout, this, &HubConnection::onServerTimeoutTimer);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        qCDebug(lcHub) << "reconnect attempt" << m_reconnectAttempt << "to" << displayAddress();
        beginAttempt();
    });
    // The send and receive times are readings of this clock, so it must run before the first
    // record or timer uses it.
    m_clock.start();
}

HubConnection::~HubConnection()
{
    // Closed without a word to anyone: the owner is going away, and the callbacks of pending calls
    // may point into it.
    m_pending.clear();
    abortNegotiate();
    // The close record is sent straight from here and not through stop(), whose path through
    // finish() would emit signals and run callbacks.
    if (m_socket && m_phase == Phase::Open) {
        m_out.clear();
        appendClose(m_out);
        sendRecord();
    }
    releaseSocket(QWebSocketProtocol::CloseCodeNormal, QString());
}

QString HubConnection::stateName(State state)
{
    switch (state) {
    case State::Closed:
        return QStringLiteral("Closed");
    case State::Connecting:
        return QStringLiteral("Connecting");
    case State::Connected:
        return QStringLiteral("Connected");
    }
    return QStringLiteral("Closed");
}

QString HubConnection::stateName() const
{
    return stateName(m_state);
}

QString HubConnection::displayAddress() const
{
    return withoutQuery(m_url);
}

// Keeps one entry per target: registering a target again, in whatever ASCII case, replaces the
// handler. An invocation relies on this when it stops at the first match.
void HubConnection::on(std::string_view target, Handler handler)
{
    for (HandlerEntry &entry : m_handlers) {
        if (equalsIgnoringAsciiCase(entry.target, target)) {
            entry.handler = std::move(handler);
            return;
        }
    }
    m_handlers.push_back({std::string(target), std::move(handler)});
}

void HubConnection::off(std::string_view target)
{
    std::erase_if(m_handlers,
                  [&](const HandlerEntry &entry) { return equalsIgnoringAsciiCase(entry.target, target); });
}

// ---------------------------------------------------------------------------------------------
// Start and stop

void HubConnection::start()
{
    // Also does nothing while a reconnect is pending, since the state is then Connecting.
    if (m_state != State::Closed)
        return;
    m_state = State::Connecting;
    // Until a handshake succeeds this stays false, so a failed first attempt ends in Closed and is
    // not retried.
    m_wasConnected = false;
    m_reconnectAttempt = 0;
    // Ids restart here only, not on a reconnect, so they stay unique over all the connections that
    // follow one start().
    m_nextInvocationId = 0;
    qCDebug(lcHub) << "starting connection to" << displayAddress();
    beginAttempt();
}

// Shared by the first start and each reconnect. The tokens of the previous attempt are dropped, so
// every attempt begins again at the configured address, without the bearer token of an earlier
// redirect. Without negotiation the connection token stays empty and no id is added to the
// address.
void HubConnection::beginAttempt()
{
    m_records.clear();
    m_records.setMaxRecordSize(m_options.maxRecordSize);
    m_accessToken.clear();
    m_connectionToken.clear();
    if (m_options.skipNegotiation)
        openWebSocket(m_url, QString());
    else
        negotiate(m_url, 0);
}

void HubConnection::stop()
{
    if (m_state == State::Closed)
        return;
    // The close record has to go out before finish(), which gives up the socket.
    const bool established = m_phase == Phase::Open;
    if (established) {
        m_out.clear();
        appendClose(m_out);
        sendRecord();
    }
    qCDebug(lcHub) << "stopping connection to" << displayAddress();
    // Stopping an open connection emits closed() alone. Stopping during an attempt, or while
    // waiting for the next one, emits error() with the abort text first.
    finish(established ? QString() : kStoppedWhileStartingText, false);
}

// ---------------------------------------------------------------------------------------------
// Negotiate

void HubConnection::negotiate(const QUrl &base, int redirects)
{
    m_phase = Phase::Negotiating;
    QUrl url = base;
    QString path = url.path();
    path += path.endsWith(QLatin1Char('/')) ? QStringLiteral("negotiate") : QStringLiteral("/negotiate");
    url.setPath(path);
    QString query = base.query(QUrl::FullyEncoded);
    // A version given in the address wins. Otherwise a query "a=1" becomes
    // "a=1&negotiateVersion=1".
    if (!QUrlQuery(base).hasQueryItem(QStringLiteral("negotiateVersion")))
        query += (query.isEmpty() ? QString() : QStringLiteral("&")) + QStringLiteral("negotiateVersion=1");
    url = withQuery(url, query);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
    request.setRawHeader(QByteArrayLiteral("X-Requested-With"), QByteArrayLiteral("XMLHttpRequest"));
    if (!m_accessToken.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_accessToken.toUtf8());
    request.setTransferTimeout(int(m_options.negotiateTimeout.count()));

    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    qCDebug(lcHub) << "negotiating at" << withoutQuery(url) << "redirects" << redirects;
    QNetworkReply *reply = m_network->post(request, QByteArray());
    // Remembered so that the answer of an abandoned request can be told from the current one.
    m_negotiateReply = reply;
    // The handler gets base, not the address with "negotiate" added, because redirects are
    // resolved against base and the WebSocket is opened there.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, base, redirects] { onNegotiateFinished(reply, base, redirects); });
}

void HubConnection::onNegotiateFinished(QNetworkReply *reply, QUrl base, int redirects)
{
    // Done first, so that each of the returns below leaves the reply to be deleted.
    reply->deleteLater();
    // Aborting a reply also emits finished(). abortNegotiate() has cleared m_negotiateReply by
    // then, so such a reply ends here and is not reported as a failure.
    if (reply != m_negotiateReply || m_phase != Phase::Negotiating)
        return;
    m_negotiateReply = nullptr;

    const QString failed = QStringLiteral("Failed to complete negotiation with the server: ");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No HTTP status means that no response came, for instance because the host was not reached,
    // so the network error is reported instead.
    if (status == 0) {
        fail(failed + networkErrorName(reply->error()), true);
        return;
    }
    if (status != 200) {
        QString text = failed + QStringLiteral("HTTP status %1").arg(status);
        if (status == 404)
            text += QStringLiteral(
                ". Either this is not a SignalR endpoint or there is a proxy blocking the connection.");
        fail(text, true);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        fail(failed + QStringLiteral("the response is not a JSON object."), true);
        return;
    }
    const QJsonObject answer = document.object();
    if (answer.contains(QLatin1String("error"))) {
        // The server's own reason, as it gave it.
        fail(answer.value(QLatin1String("error")).toString(), true);
        return;
    }
    if (answer.value(QLatin1String("url")).isString()) {
        // With a limit of 2, the answers at counts 0 and 1 may redirect, and a redirect at count 2
        // is refused. This ends redirect loops.
        if (redirects >= m_options.maxRedirects) {
            fail(QStringLiteral("Negotiate redirection limit exceeded."), true);
            return;
        }
        // The answer may give a relative address: "/other" keeps the scheme and host of base but
        // drops its query.
        const QUrl next =
            base.resolved(QUrl(answer.value(QLatin1String("url")).toString(), QUrl::TolerantMode));
        if (!next.isValid() ||
            (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https"))) {
            fail(failed + QStringLiteral("the redirect address is not an http or https address."), true);
            return;
        }
        // Replaces the token of an earlier redirect. An answer without one leaves it empty, and
        // then no Authorization header is sent.
        m_accessToken = answer.value(QLatin1String("accessToken")).toString();
        negotiate(next, redirects + 1);
        return;
    }
    // An answer without a transport list is accepted; only a list that lacks WebSockets ends the
    // attempt.
    const QJsonValue transports = answer.value(QLatin1String("availableTransports"));
    if (transports.isArray()) {
        bool webSockets = false;
        for (const QJsonValue &transport : transports.toArray())
            webSockets = webSockets || transport.toObject().value(QLatin1String("transport")).toString() ==
                                           QLatin1String("WebSockets");
        if (!webSockets) {
            fail(QStringLiteral("Unable to connect to the server with any of the available transports."),
                 true);
            return;
        }
    }
    // Version 1 gives a secret connectionToken for id=; version 0 uses the connectionId.
    QString token = answer.value(QLatin1String("connectionToken")).toString();
    if (token.isEmpty())
        token = answer.value(QLatin1String("connectionId")).toString();
    if (token.isEmpty()) {
        fail(failed + QStringLiteral("the response carries no connection token."), true);
        return;
    }
    openWebSocket(base, token);
}

// The pointer is cleared before abort(), which emits finished() and so runs onNegotiateFinished()
// again.
void HubConnection::abortNegotiate()
{
    if (QNetworkReply *reply = m_negotiateReply.data()) {
        m_negotiateReply = nullptr;
        reply->abort();
    }
}

// ---------------------------------------------------------------------------------------------
// WebSocket and handshake

void HubConnection::openWebSocket(const QUrl &base, const QString &token)
{
    m_phase = Phase::Opening;
    m_connectionToken = token;
    QUrl url = base;
    url.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QString query = base.query(QUrl::FullyEncoded);
    // The token is encoded so that characters with a meaning in a query survive: "a+b=" is sent as
    // "a%2Bb%3D".
    if (!token.isEmpty()) {
        query += (query.isEmpty() ? QString() : QStringLiteral("&")) + QStringLiteral("id=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(token));
    }
    url = withQuery(url, query);
    QNetworkRequest request(url);
    if (!m_accessToken.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_accessToken.toUtf8());

    m_socket = ClientSocket::create(url, this);
    // These flags describe one socket and are reset before its signals are connected; what an
    // earlier socket left would give a wrong close reason.
    m_socketClosing = false;
    m_socketDropped = false;
    m_socketError.clear();
    connect(m_socket, &ClientSocket::connected, this, &HubConnection::onSocketConnected);
    connect(m_socket, &ClientSocket::disconnected, this, &HubConnection::onSocketDisconnected);
    connect(m_socket, &ClientSocket::received, this,
            [this](std::string_view bytes, bool) { onSocketMessage(bytes); });
    connect(m_socket, &ClientSocket::closing, this, [this] { m_socketClosing = true; });
    connect(m_socket, &ClientSocket::errorOccurred, this, &HubConnection::onSocketError);
    // The handshake timeout covers opening the socket too: no answer in time fails the start.
    m_handshakeTimer.start(m_options.handshakeTimeout);
    qCDebug(lcHub) << "opening WebSocket at" << withoutQuery(url);
    // Opened last, so that even an error raised from within open() finds the signals connected and
    // the phase set.
    m_socket->open(request);
}

void HubConnection::onSocketConnected()
{
    // Calls and pings are small and must not wait for the ack of the previous segment.
    m_socket->setLowDelay();
    // Set before the request goes out, because feedRecords() drops bytes that arrive in any phase
    // but Handshaking and Open.
    m_phase = Phase::Handshaking;
    m_out.clear();
    appendHandshakeRequest(m_out);
    sendRecord();
}

void HubConnection::onSocketError(QAbstractSocket::SocketError socketError)
{
    if (!m_socket)
        return;
    // Kept for onSocketDisconnected(), which reports it when the connection broke without a close
    // handshake.
    m_socketError = redact(m_socket->errorString());
    // An error before any close handshake means the connection broke without a close frame.
    if (!m_socketClosing)
        m_socketDropped = true;
    qCDebug(lcHub) << "WebSocket error" << socketError << m_socketError;
    // Once the socket has been open, an error is only noted here, and the failure is reported by
    // onSocketDisconnected().
    if (m_phase == Phase::Opening)
        fail(QStringLiteral("Failed to open the WebSocket: ") + m_socketError, true);
}

void HubConnection::onSocketDisconnected()
{
    if (!m_socket)
        return;
    const bool clean = m_socketClosing && !m_socketDropped;
    // A connection that broke has no close code from the peer, so the standard code for an
    // abnormal end, 1006, stands in for it.
    const int code =
        clean ? int(m_socket->closeCode()) : int(QWebSocketProtocol::CloseCodeAbnormalDisconnection);
    const QString reason = clean ? redact(m_socket->closeReason()) : m_socketError;
    QString text;
    // Code 1000 on an open connection leaves the text empty, which means closed() without an error
    // and without a reconnect. Any other code, including 1005 for none given, counts as a failure
    // and may lead to a reconnect.
    if (code != QWebSocketProtocol::CloseCodeNormal) {
        text = QStringLiteral("WebSocket closed with status code: %1 (%2).")
                   .arg(code)
                   .arg(reason.isEmpty() ? QStringLiteral("no reason given") : reason);
    } else if (m_phase != Phase::Open) {
        text = QStringLiteral("The server closed the WebSocket before the handshake completed.");
    }
    qCDebug(lcHub) << "WebSocket closed, code" << code;
    fail(text, !text.isEmpty());
}

void HubConnection::onSocketMessage(std::string_view bytes)
{
    // Text and binary messages alike carry records as UTF-8 bytes. A message that arrives while
    // one is being handled (a handler ran a nested event loop) waits its turn behind it.
    if (m_receiving)
        m_deferred.append(bytes);
    else
        receiveBytes(bytes);
}

// Handles the bytes, then whatever arrived meanwhile. Deferred messages are joined into one
// buffer, which works because records, not messages, are the unit that is parsed.
void HubConnection::receiveBytes(std::string_view bytes)
{
    m_receiving = true;
    feedRecords(bytes);
    while (!m_deferred.empty()) {
        std::string next;
        // The swap empties m_deferred before its bytes are handled, so newer arrivals collect
        // there for the next round, and the bytes being read stay unchanged.
        next.swap(m_deferred);
        feedRecords(next);
    }
    m_receiving = false;
}

void HubConnection::feedRecords(std::string_view bytes)
{
    if (m_phase != Phase::Handshaking && m_phase != Phase::Open)
        return;
    // Any bytes show that the server is alive, even part of a record, so a long record that
    // arrives slowly does not run into the server timeout.
    m_lastReceiveMs = m_clock.elapsed();
    const std::uint64_t epoch = m_epoch;
    // The phase is looked up for each record, because one message may hold the handshake response
    // and the first hub messages behind it. The epoch check keeps records left over from an ended
    // connection away from the handlers.
    const bool whole = m_records.feed(bytes, [this, epoch](std::string_view record) {
        if (m_epoch != epoch)
            return false;
        return m_phase == Phase::Handshaking ? handleHandshakeRecord(record) : handleRecord(record);
    });
    // With the epoch unchanged, no handler ended the connection, so the feed stopped because of
    // the record length. With a new epoch the ending has already been reported.
    if (!whole && m_epoch == epoch) {
        fail(QStringLiteral("A record from the server is longer than %1 bytes.")
                 .arg(m_records.maxRecordSize()),
             true);
    }
}

bool HubConnection::handleHandshakeRecord(std::string_view record)
{
    const Parsed<HandshakeResponse> response = parseHandshakeResponse(record);
    if (!response) {
        fail(QStringLiteral("Error parsing handshake response: ") + fromStd(response.error), true);
        return false;
    }
    if (response->error) {
        fail(QStringLiteral("Server returned handshake error: ") + fromStd(*response->error), true);
        return false;
    }
    // The phase, state and timers are all in place before connected() is emitted, so that a slot
    // may call send() or invoke() at once.
    m_handshakeTimer.stop();
    m_phase = Phase::Open;
    m_state = State::Connected;
    m_wasConnected = true;
    m_reconnectAttempt = 0;
    m_keepAliveTimer.start(m_options.keepAliveInterval);
    m_serverTimeoutTimer.start(m_options.serverTimeout);
    qCDebug(lcHub) << "connected to" << displayAddress();
    const std::uint64_t epoch = m_epoch;
    emit connected();
    // False tells the feed that a slot ended this connection, even if a new one has been started
    // since.
    return m_epoch == epoch;
}

bool HubConnection::handleRecord(std::string_view record)
{
    // m_message is reused for each record. Deferring nested messages in onSocketMessage() keeps it
    // from being overwritten while a handler reads it.
    if (!m_parser.parse(record, m_message, m_parseError)) {
        fail(QStringLiteral("Error parsing message: ") + fromStd(m_parseError), true);
        return false;
    }
    const std::uint64_t epoch = m_epoch;
    // Emitted for every parsed message, pings included, and before any handler or callback. A slot
    // may end the connection, hence the check that follows.
    emit messageReceived(m_message);
    if (m_epoch != epoch)
        return false;
    switch (m_message.type) {
    case Invocation:
        handleInvocation(m_message);
        break;
    case Completion:
        handleCompletion(m_message);
        break;
    case Close:
        handleClose(m_message);
        break;
    // Nothing to do: feedRecords() has already noted the time of arrival.
    case Ping:
        break;
    default:
        // Streams are not used by this client, and acks belong to a feature it never asks for;
        // unknown types are ignored so newer servers can add them.
        qCDebug(lcHub) << "ignoring message of type" << m_message.type;
        break;
    }
    return m_epoch == epoch;
}

void HubConnection::handleInvocation(const HubMessage &message)
{
    const std::uint64_t epoch = m_epoch;
    const HandlerEntry *found = nullptr;
    for (const HandlerEntry &entry : m_handlers) {
        if (equalsIgnoringAsciiCase(entry.target, message.target)) {
            found = &entry;
            break;
        }
    }
    if (!found) {
        // Owners that take every message through messageReceived register no handlers: a line
        // for each of their pushes would only fill the log.
        if (!isSignalConnected(QMetaMethod::fromSignal(&HubConnection::messageReceived)))
            qCDebug(lcHub) << "no handler for target" << fromStd(message.target);
        // Only an invocation with an id expects an answer. Without this one the server would go on
        // waiting for a result.
        if (message.invocationId) {
            m_out.clear();
            appendCompletionError(m_out, *message.invocationId, kNoResultText);
            sendRecord();
        }
        return;
    }
    // The id is copied first: the handler may send, which reuses nothing of message, but it may
    // also stop the connection.
    std::optional<std::string> invocationId = message.invocationId;
    // A copy, because the handler may call on() or off(), which can move or destroy the entry that
    // found points to.
    const Handler handler = found->handler;
    if (handler)
        handler(message);
    // The id belongs to the connection it came in on, so nothing is sent if the handler ended that
    // connection. Handlers give no result, so the answer is a plain completion.
    if (invocationId && m_epoch == epoch) {
        m_out.clear();
        appendCompletionVoid(m_out, *invocationId);
        sendRecord();
    }
}

void HubConnection::handleCompletion(const HubMessage &message)
{
    if (message.result && message.error) {
        fail(QStringLiteral("A completion carries both a result and an error."), true);
        return;
    }
    // An id that is missing or not in the form this end writes is treated like an unknown one: the
    // completion is ignored and the connection stays up.
    const std::optional<std::uint64_t> id =
        message.invocationId ? ownInvocationId(*message.invocationId) : std::nullopt;
    const auto it = id ? m_pending.find(*id) : m_pending.end();
    if (it == m_pending.end()) {
        qCDebug(lcHub) << "ignoring a completion for an unknown invocation";
        return;
    }
    // The entry is taken out before the callback runs, so the callback may start new calls or stop
    // the connection, and it cannot be called a second time by failPending().
    InvocationCallback callback = std::move(it->second);
    m_pending.erase(it);
    InvocationResult outcome;
    if (message.error)
        outcome.error = fromStd(*message.error);
    else
        outcome.result = message.result;
    if (callback)
        callback(outcome);
}

void HubConnection::handleClose(const HubMessage &message)
{
    const QString text = message.error
                             ? QStringLiteral("Server returned an error on close: ") + fromStd(*message.error)
                             : QString();
    qCDebug(lcHub) << "server closed the connection, allowReconnect" << message.allowReconnect;
    // A reconnect needs the server's permission here, besides the option and an earlier successful
    // handshake.
    finish(text, message.allowReconnect && m_options.automaticReconnect && m_wasConnected);
}

// ---------------------------------------------------------------------------------------------
// Sending

bool HubConnection::send(std::string_view target, std::span<const std::string_view> arguments)
{
    if (m_phase != Phase::Open) {
        qCDebug(lcHub) << "not connected, dropping a call of" << fromStd(target);
        return false;
    }
    if (!allValidJson(arguments)) {
        qCWarning(lcHub) << "dropping a call of" << fromStd(target) << "whose arguments are not JSON";
        return false;
    }
    m_out.clear();
    appendInvocation(m_out, target, arguments);
    return sendRecord();
}

void HubConnection::invoke(std::string_view target, std::span<const std::string_view> arguments,
                           InvocationCallback callback)
{
    const QString refusal = m_phase != Phase::Open     ? kNotConnectedText
                            : !allValidJson(arguments) ? kArgumentsNotJsonText
                                                       : QString();
    if (!refusal.isEmpty()) {
        qCDebug(lcHub) << "refusing a call of" << fromStd(target) << ":" << refusal;
        // Reported from the event loop, so that callers never see their callback run inside invoke().
        QMetaObject::invokeMethod(
            this,
            [callback = std::move(callback), refusal] {
                InvocationResult outcome;
                outcome.error = refusal;
                if (callback)
                    callback(outcome);
            },
            Qt::QueuedConnection);
        return;
    }
    const std::uint64_t id = m_nextInvocationId++;
    const std::string idText = std::to_string(id);
    m_out.clear();
    appendInvocation(m_out, target, arguments, idText);
    // Entered before sending, so that a failure during the send finds the call and reports it.
    m_pending.emplace(id, std::move(callback));
    sendRecord();
}

bool HubConnection::sendRecord()
{
    if (!m_socket)
        return false;
    m_socket->sendText(m_out);
    m_out.clear();
    // Every kind of record counts as traffic, so onKeepAliveTimer() pings only after a full
    // interval without any send.
    m_lastSendMs = m_clock.elapsed();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Timers. Each is armed for the earliest moment it could be due and checks the last send or
// receive time when it fires, so traffic never has to restart a timer.

void HubConnection::onKeepAliveTimer()
{
    if (m_phase != Phase::Open)
        return;
    const qint64 interval = m_options.keepAliveInterval.count();
    const qint64 idle = m_clock.elapsed() - m_lastSendMs;
    if (idle >= interval) {
        m_out.clear();
        appendPing(m_out);
        sendRecord();
        m_keepAliveTimer.start(int(interval));
    } else {
        // With an interval of 15000 ms and a last send 4000 ms ago, the timer is set for the
        // remaining 11000 ms. The remainder is above zero in this branch.
        m_keepAliveTimer.start(int(interval - idle));
    }
}

void HubConnection::onServerTimeoutTimer()
{
    if (m_phase != Phase::Open)
        return;
    const qint64 timeout = m_options.serverTimeout.count();
    // With a timeout of 30000 ms and 12000 ms of silence, the timer is set for another 18000 ms.
    const qint64 silent = m_clock.elapsed() - m_lastReceiveMs;
    if (silent >= timeout)
        fail(kServerTimeoutText, true);
    else
        m_serverTimeoutTimer.start(int(timeout - silent));
}

// ---------------------------------------------------------------------------------------------
// Ending a connection

void HubConnection::fail(const QString &error, bool allowReconnect)
{
    // The caller says whether this kind of failure may be retried; the option and an earlier
    // successful handshake must agree.
    finish(error, allowReconnect && m_options.automaticReconnect && m_wasConnected);
}

void HubConnection::finish(const QString &error, bool mayReconnect)
{
    // Raised before anything else, so that the loops and handlers further up the stack see that
    // their connection is over once control returns to them.
    ++m_epoch;
    const bool wasOpen = m_phase == Phase::Open;
    m_handshakeTimer.stop();
    m_keepAliveTimer.stop();
    m_serverTimeoutTimer.stop();
    m_reconnectTimer.stop();
    abortNegotiate();
    releaseSocket(QWebSocketProtocol::CloseCodeNormal, QString());
    m_records.clear();
    m_deferred.clear();
    if (!error.isEmpty())
        qCWarning(lcHub) << "connection to" << displayAddress() << "ended:" << error;

    if (mayReconnect) {
        m_state = State::Connecting;
        m_phase = Phase::WaitingToReconnect;
        // Only the loss of an open connection sets the reason. Errors of later attempts do not
        // replace it, so giving up reports why the connection was lost.
        if (wasOpen)
            m_reconnectReason = error;
    } else {
        m_state = State::Closed;
        m_phase = Phase::Idle;
    }
    // Run after the new state and phase are set, so callbacks see the connection as already ended.
    failPending(error.isEmpty() ? kCanceledText : error);

    // A slot may delete this object, so the pointer is checked after each signal before members
    // are touched again.
    QPointer<HubConnection> self(this);
    if (mayReconnect) {
        // reconnecting() is emitted once per lost connection. A retry that fails comes here with
        // wasOpen false and only schedules the next one.
        if (wasOpen) {
            emit reconnecting(error);
            if (!self)
                return;
        }
        scheduleReconnect();
        return;
    }
    if (!error.isEmpty()) {
        emit this->error(error);
        if (!self)
            return;
    }
    emit closed();
}

void HubConnection::scheduleReconnect()
{
    // A slot of reconnecting() may have called stop(), or stop() and then start(); in both cases
    // there is nothing left to schedule.
    if (m_state != State::Connecting || m_phase != Phase::WaitingToReconnect)
        return;
    // Each retry uses up one delay. With three delays there are three retries, and the failure of
    // the third ends here; an empty list gives up at once. A successful handshake sets the count
    // back to 0.
    if (m_reconnectAttempt >= m_options.reconnectDelays.size()) {
        const QString reason = m_reconnectReason.isEmpty()
                                   ? QStringLiteral("The connection could not be re-established.")
                                   : m_reconnectReason;
        qCWarning(lcHub) << "giving up reconnecting to" << displayAddress();
        m_wasConnected = false;
        finish(reason, false);
        return;
    }
    m_reconnectTimer.start(m_options.reconnectDelays.at(m_reconnectAttempt++));
}

void HubConnection::failPending(const QString &error)
{
    if (m_pending.empty())
        return;
    // The calls are moved out first, because a callback may call stop() and come back here, where
    // it must find an empty map. A moved-from map has no guaranteed content, hence the clear().
    auto pending = std::move(m_pending);
    m_pending.clear();
    InvocationResult outcome;
    outcome.error = error;
    for (auto &[id, callback] : pending) {
        if (callback)
            callback(outcome);
    }
}

void HubConnection::releaseSocket(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    ClientSocket *socket = m_socket;
    if (!socket)
        return;
    // Forgotten and disconnected before it is closed, so that signals raised by closing do not
    // reach onSocketDisconnected() and report a second ending.
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    // The socket finishes its close handshake on its own, even when this connection is deleted
    // right after; it is aborted when the server does not answer in time.
    socket->setParent(nullptr);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        connect(socket, &ClientSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so the abort is dropped if the socket has been
        // deleted by then.
        QTimer::singleShot(kSocketCloseGrace, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close(std::uint16_t(code), reason);
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

QString HubConnection::redact(QString text) const
{
    // Error texts of the network stack may quote the address; its query carries the login.
    const QString decodedQuery = m_url.query(QUrl::FullyDecoded);
    // The query is covered both encoded and decoded, since an error text may quote either form.
    // Empty entries are skipped, because replacing an empty string would put the mark between all
    // characters.
    for (const QString &secret : {m_query, decodedQuery, m_connectionToken, m_accessToken}) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("…"));
    }
    return text;
}

} // namespace pavonex::hub
