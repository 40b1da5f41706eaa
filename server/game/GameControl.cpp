/*
 * Turns HTTP requests under /control/ into calls on the GameServer and its results into JSON
 * replies. gameControlRoutes() returns the handler given to the hub: it passes on paths it does
 * not own, refuses callers that refuseRemoteControl() rejects, and hands the rest to route().
 * route() picks the function by path and method, and those functions check their parameters before
 * they change anything. Bad input becomes a 400, an unknown user or route a 404, a wrong method a
 * 405 and a DatabaseError a 500.
 */
#include "server/game/GameControl.h"

#include "net/records/RecordJson.h"
#include "platform/hub/HubProtocol.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/hub/ControlSurface.h"

namespace pavonex::server {

namespace {

HttpReply ok()
{
    return HttpReply::json("{\"ok\":true}");
}

HttpReply jsonReply(const std::string &json)
{
    return HttpReply::json(QByteArray::fromStdString(json));
}

std::optional<std::int64_t> integerParameter(const HttpRequest &request, QStringView key)
{
    // A missing parameter becomes an empty string, which fails to convert just like "12x" or a
    // number beyond 64 bits, so callers see one nullopt for all of these.
    bool ok = false;
    const qint64 value = request.queryValue(key).value_or(QString()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

HttpReply listUsers(const GameServer &server)
{
    std::string body = "[";
    for (const Session &session : server.sessions().all()) {
        // The opening bracket makes the size 1, so the comma is skipped before the first user
        // only. With nobody online the result is "[]".
        if (body.size() > 1)
            body += ',';
        body += "{\"UserId\":" + std::to_string(session.userId) + ",\"ConnectionId\":";
        // The key text above ends at the colon without a quote: appendJsonString writes the value
        // as a complete JSON string.
        appendJsonString(body, session.connectionId);
        body += ",\"Status\":" + std::to_string(int(session.status)) + '}';
    }
    body += ']';
    return jsonReply(body);
}

// The body as the Data of a message: empty for none, else it must be a JSON object.
std::optional<std::optional<std::string>> dataOfBody(const HttpRequest &request)
{
    const std::string body = request.body.trimmed().toStdString();
    // The two levels of optional differ: an empty inner one means no Data, while an empty outer
    // one means a bad body. A body of only whitespace counts as none; "5" or "[1]" is bad.
    if (body.empty())
        return std::optional<std::string>();
    if (!hub::isJsonObject(body))
        return std::nullopt;
    return std::optional<std::string>(body);
}

HttpReply actOnUser(GameServer &server, const HttpRequest &request, const QString &action)
{
    const auto userId = integerParameter(request, u"id");
    if (!userId)
        return jsonError(QStringLiteral("id wants a user id"), 400);
    // An empty action is the plain GET of a user. It is handled before the online check so that
    // the record of an offline user can be read too.
    if (action.isEmpty()) {
        const auto user = server.userRecord(*userId);
        return user ? jsonReply(net::writeRecord(*user)) : jsonError(QStringLiteral("no such user"), 404);
    }
    // All actions from here on need a live connection.
    if (!server.sessions().isOnline(*userId))
        return jsonError(QStringLiteral("the user is not connected"), 404);
    if (action == u"abort") {
        server.dropUser(*userId);
        return ok();
    }
    if (action == u"status") {
        const auto status = integerParameter(request, u"value");
        // The range is checked on the 64-bit value before the cast to the enum: -1 and 3 pass, 4
        // is a 400.
        if (!status || *status < -1 || *status > 3)
            return jsonError(QStringLiteral("value wants a PlayerStatus number"), 400);
        server.setUserStatus(*userId, net::PlayerStatus(*status));
        return ok();
    }
    // Only notify and response get this far, and both need a code and an optional Data body.
    const QString code = request.queryValue(u"code").value_or(QString());
    if (code.isEmpty())
        return jsonError(QStringLiteral("code wants an operation code"), 400);
    auto data = dataOfBody(request);
    if (!data)
        return jsonError(QStringLiteral("the body is not a JSON object"), 400);
    const std::string operationCode = code.toStdString();
    bool sent = false;
    if (action == u"notify") {
        // The inner optional is handed over, so an empty body arrives as no Data.
        sent = server.notifyUser(*userId, operationCode, std::move(*data));
    } else {
        // Reached for response alone, since route() lets no other action names through.
        const std::string error =
            request.queryValue(u"error").value_or(QStringLiteral("SUCCESS")).toStdString();
        sent = server.respondToUser(*userId, operationCode, error, std::move(*data));
    }
    // The user was online above, yet the send can still report false; that is told as a 404
    // instead of a false ok.
    return sent ? ok() : jsonError(QStringLiteral("the connection is closing"), 404);
}

HttpReply setConfig(GameServer &server, const HttpRequest &request)
{
    std::string error;
    const auto config = net::readRecord<net::ClientConfig>(request.body.toStdString(), &error);
    // The current config stays in place when the body does not read, as it is replaced only after
    // this check.
    if (!config)
        return jsonError(
            QStringLiteral("the body is not a ClientConfig: %1").arg(QString::fromStdString(error)), 400);
    server.setClientConfig(*config);
    return ok();
}

HttpReply setMaintenance(GameServer &server, const HttpRequest &request)
{
    const QString on = request.queryValue(u"on").value_or(QString());
    // Only the exact lowercase words count: "1", "TRUE" or a missing value is a 400, so the switch
    // never changes by a guess.
    if (on != u"true" && on != u"false")
        return jsonError(QStringLiteral("on wants true or false"), 400);
    // The query wins over the body: message=A with body B gives A.
    const QString message = request.queryValue(u"message").value_or(QString::fromUtf8(request.body));
    server.setMaintenance(on == u"true", message);
    return ok();
}

HttpReply route(GameServer &server, const HttpRequest &request, const QString &path)
{
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    // A known path with the wrong method gets a 405, which keeps it apart from the 404 at the end
    // for unknown paths.
    if (path == u"users")
        return get ? listUsers(server) : jsonError(QStringLiteral("use GET"), 405);
    if (path == u"user")
        return get ? actOnUser(server, request, QString()) : jsonError(QStringLiteral("use GET"), 405);
    if (path == u"config") {
        if (get)
            return jsonReply(net::writeRecord(server.clientConfig()));
        return post ? setConfig(server, request) : jsonError(QStringLiteral("use GET or POST"), 405);
    }
    if (path == u"maintenance")
        return post ? setMaintenance(server, request) : jsonError(QStringLiteral("use POST"), 405);
    static const QStringList userActions = {QStringLiteral("notify"), QStringLiteral("response"),
                                            QStringLiteral("abort"), QStringLiteral("status")};
    const QString userPrefix = QStringLiteral("user/");
    // For "user/abort" the prefix takes 5 characters and leaves "abort". "user/" leaves an empty
    // text that is not in the list, so a POST cannot reach the empty action of actOnUser(). A new
    // action needs an entry in userActions and a branch there.
    if (path.startsWith(userPrefix) && userActions.contains(path.mid(userPrefix.size())))
        return post ? actOnUser(server, request, path.mid(userPrefix.size()))
                    : jsonError(QStringLiteral("use POST"), 405);
    return jsonError(QStringLiteral("no such control route"), 404);
}

} // namespace

HubServer::HttpHandler gameControlRoutes(GameServer &server)
{
    // Holds the server by reference, so the server must outlive the returned handler.
    return [&server](const HttpRequest &request) -> std::optional<HttpReply> {
        static const QString prefix = QStringLiteral("/control/");
        static const QStringList ours = {QStringLiteral("users"), QStringLiteral("user"),
                                         QStringLiteral("config"), QStringLiteral("maintenance")};
        if (!request.path.startsWith(prefix))
            return std::nullopt;
        const QString path = request.path.mid(prefix.size());
        // Looks at the first segment only: "user/notify" gives "user" and is ours, so an unknown
        // action below it gets its 404 from route() and is not passed on.
        if (!ours.contains(path.section(QLatin1Char('/'), 0, 0)))
            return std::nullopt; // the hub's routes
        // Must stay ahead of route(), which does no check of the caller itself. An empty result
        // lets the request through.
        if (auto refused = refuseRemoteControl(request))
            return refused;
        try {
            // Database failures turn into a JSON 500 here, so the functions below route() need no
            // handling of their own.
            return route(server, request, path);
        } catch (const DatabaseError &e) {
            return jsonError(QStringLiteral("database: %1").arg(QString::fromUtf8(e.what())), 500);
        }
    };
}

QString gameControlHelp()
{
    // Written by hand apart from route(), so a changed route or parameter has to be changed here
    // as well.
    return QStringLiteral(
        "Game control routes (same conditions), by user id:\n"
        "  GET  /control/users                   online users with their connection and status\n"
        "  GET  /control/user?id=N               the user's record (DomainUser)\n"
        "  POST /control/user/notify?id=N&code=CODE\n"
        "                                        push NOTIFY with the JSON object in the body as Data\n"
        "  POST /control/user/response?id=N&code=CODE[&error=RESULT]\n"
        "                                        push RESPONSE likewise (error defaults to SUCCESS)\n"
        "  POST /control/user/abort?id=N         drop the user's connection as a network failure\n"
        "  POST /control/user/status?id=N&value=S\n"
        "                                        set the user's PlayerStatus (-1 to 3)\n"
        "  GET  /control/config                  the ClientConfig sent at login\n"
        "  POST /control/config                  replace it with the ClientConfig in the body\n"
        "  POST /control/maintenance?on=true|false[&message=TEXT]\n"
        "                                        maintenance switch (message also as the body)\n");
}

} // namespace pavonex::server
