/*
 * Lets a test on the same machine list the hub's connections, push messages to them and end them
 * over HTTP. The handler takes a request through a fixed row of checks (path, peer, route, method)
 * and the first that fails decides the answer. What passes is either listed from the server or
 * carried out on one connection, named by its id in the query. Nothing is stored here; the state
 * is the HubServer's.
 */
#include "server/hub/ControlSurface.h"

#include "platform/hub/HubProtocol.h"

#include <QCryptographicHash>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcServerHub)

namespace pavonex::server {

namespace {

constexpr int kMaxRepeat = 200000; // pushes of one control request, for soak runs

HttpReply ok()
{
    return HttpReply::json("{\"ok\":true}");
}

// Login-form keys whose value logs in as its user: listed only as the start of their SHA-256 digest,
// which is enough to tell connections apart and to find the user by the digest the game keeps.
QString shownQueryValue(const QString &key, const QString &value)
{
    if (key != u"gtoken" && key != u"token" && key != u"access_token")
        return value;
    const QByteArray digest = QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Twelve hexadecimal digits are the first 6 bytes of the digest.
    return QStringLiteral("sha256:") + QString::fromLatin1(digest.left(12));
}

HttpReply listConnections(const HubServer &server)
{
    std::string body = "[";
    for (const HubServer::ConnectionInfo &info : server.connections()) {
        // More than the opening bracket in the body means an entry is already there, so a comma is
        // due. With no connections the answer is [].
        if (body.size() > 1)
            body += ',';
        body += "{\"connectionId\":";
        appendJsonString(body, info.connectionId);
        body += ",\"query\":{";
        // The query object starts in the middle of the body, where its length tells nothing, so a
        // flag marks the first pair.
        bool first = true;
        for (const auto &[key, value] : info.loginQuery()) {
            if (!first)
                body += ',';
            first = false;
            appendJsonString(body, key);
            body += ':';
            appendJsonString(body, shownQueryValue(key, value));
        }
        body += "}}";
    }
    body += ']';
    return HttpReply::json(QByteArray::fromStdString(body));
}

HttpReply actOnConnection(HubServer &server, const HttpRequest &request, const QString &action)
{
    // A missing connection parameter becomes an empty id and is looked up like any other. The
    // lookup comes before the body is examined, so an unknown id gives 404 even with a bad body.
    const QString id = request.queryValue(u"connection").value_or(QString());
    if (!server.connection(id))
        return jsonError(QStringLiteral("no open connection with that id"), 404);
    const std::string_view body(request.body.constData(), request.body.size());
    if (action == u"notify" || action == u"response") {
        if (!hub::isJsonObject(body))
            return jsonError(QStringLiteral("the body is not a JSON object"), 400);
        bool countOk = true;
        const QString countText = request.queryValue(u"count").value_or(QStringLiteral("1"));
        // toInt clears countOk for text that is not a number and for one too large for an int, so
        // both get the same 400 as 0 or a count above the limit. Without the parameter the message
        // goes out once.
        const int count = countText.toInt(&countOk);
        if (!countOk || count < 1 || count > kMaxRepeat)
            return jsonError(QStringLiteral("count wants a number from 1 to %1").arg(kMaxRepeat), 400);
        for (int i = 0; i < count; ++i) {
            const bool sent =
                action == u"notify" ? server.sendNotify(id, body) : server.sendResponse(id, body);
            // The connection can start closing between two pushes, so each result is checked. A
            // 404 from here does not mean that nothing was sent: if the fourth push fails, three
            // were already accepted.
            if (!sent)
                return jsonError(QStringLiteral("the connection is closing"), 404);
        }
        return ok();
    }
    if (action == u"close") {
        // Only the exact text "true" allows a reconnect; a missing or different value means no. A
        // missing error is passed on as no value, which stays distinct from an empty text.
        const bool allowReconnect = request.queryValue(u"allowReconnect").value_or(QString()) == u"true";
        server.closeConnection(id, request.queryValue(u"error"), allowReconnect);
        return ok();
    }
    // Abort is the one action left, because controlSurface lets only its four listed names
    // through. A name added to that list needs its own branch above, or it would drop the
    // connection.
    server.abortConnection(id);
    return ok();
}

} // namespace

std::optional<HttpReply> refuseRemoteControl(const HttpRequest &request)
{
    // No value means the caller may go on; a reply means it must return that reply and do nothing
    // else.
    if (request.peer.isLoopback())
        return std::nullopt;
    qCWarning(lcServerHub) << "control request refused from" << request.peer.toString();
    return jsonError(QStringLiteral("the control surface answers loopback peers only"), 403);
}

HubServer::HttpHandler controlSurface(HubServer &server)
{
    // The handler keeps a reference to the server, so the server must outlive it. A path outside
    // /control/ gives no reply, which tells the caller that the request is not for this handler.
    return [&server](const HttpRequest &request) -> std::optional<HttpReply> {
        static const QString prefix = QStringLiteral("/control/");
        if (!request.path.startsWith(prefix))
            return std::nullopt;
        // The peer is checked before the route, so a remote peer gets the same 403 for existing
        // and unknown control paths.
        if (auto refused = refuseRemoteControl(request))
            return refused;
        const QString action = request.path.mid(prefix.size());
        // This route is handled apart from the others because it is read with GET and needs no
        // connection id.
        if (action == u"connections")
            return request.method == "GET" ? listConnections(server)
                                           : jsonError(QStringLiteral("use GET"), 405);
        static const QStringList actions = {QStringLiteral("notify"), QStringLiteral("response"),
                                            QStringLiteral("close"), QStringLiteral("abort")};
        // An unknown route is refused before the method is looked at: a GET to it gives 404, while
        // a GET to notify gives 405.
        if (!actions.contains(action))
            return jsonError(QStringLiteral("no such control route"), 404);
        if (request.method != "POST")
            return jsonError(QStringLiteral("use POST"), 405);
        return actOnConnection(server, request, action);
    };
}

QString controlSurfaceHelp()
{
    return QStringLiteral(
        "Test control surface (loopback peers only, with --control):\n"
        "  GET  /control/connections             open connections and their login query (a token as\n"
        "                                        sha256: and the first 12 digits of its digest)\n"
        "  POST /control/notify?connection=ID[&count=N]\n"
        "                                        push the JSON object in the body as NOTIFY (N times)\n"
        "  POST /control/response?connection=ID[&count=N]\n"
        "                                        push the JSON object in the body as RESPONSE (N times)\n"
        "  POST /control/close?connection=ID[&error=TEXT][&allowReconnect=true]\n"
        "                                        close with a Close message\n"
        "  POST /control/abort?connection=ID     drop the connection without closing it\n");
}

} // namespace pavonex::server
