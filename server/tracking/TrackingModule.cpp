#include "server/tracking/TrackingModule.h"

#include "server/game/Database.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pavonex::server {

namespace {

constexpr qsizetype kMaxValue = 256;
// record() picks values by position in this list: 0 uid, 1 app_code, 2 event, 3 device_id, 4
// revenue, 5 os, 6 utm_campaign, 7 utm_source. Reordering or inserting a name shifts those indexes
// and the INSERT bindings with them.
const char *const kFields[] = {"uid",     "app_code", "event",        "device_id",
                               "revenue", "os",       "utm_campaign", "utm_source"};

HttpReply record(GameServer &server, const HttpRequest &request)
{
    QStringList values;
    for (const char *field : kFields) {
        // A parameter that is absent and one that is present but empty end up alike, so the checks
        // below need to test for emptiness alone.
        const QString value = request.queryValue(QString::fromLatin1(field)).value_or(QString());
        // The size counts UTF-16 units of the decoded value: 256 passes, 257 is refused. The reply
        // names the first field in list order that is too long.
        if (value.size() > kMaxValue)
            return jsonError(
                QStringLiteral("%1 longer than %2 characters").arg(QLatin1String(field)).arg(kMaxValue), 400);
        values << value;
    }
    // A reference into the list, valid because nothing is appended to values after this point.
    const QString &event = values[2];
    // The comparison is case-sensitive, so "login" is refused while "LOGIN" passes.
    if (values[1].isEmpty() || (event != u"INSTALL" && event != u"LOGIN" && event != u"PAYMENT"))
        return jsonError(QStringLiteral("wants app_code and an event INSTALL, LOGIN or PAYMENT"), 400);
    bool okRevenue = false;
    // An empty revenue counts as 0 and leaves okRevenue false, which is why the next check tests
    // for emptiness again. "1500" gives 1500, "-5" gives -5, and "12.5" fails to parse and is
    // refused.
    const qlonglong revenue = values[4].isEmpty() ? 0 : values[4].toLongLong(&okRevenue);
    if (!values[4].isEmpty() && !okRevenue)
        return jsonError(QStringLiteral("revenue is not a whole number"), 400);
    // The time comes from the server's clock, not from the request. It is bound first, ahead of
    // the values, in the order of the column list.
    server.database()
        .query(
            "INSERT INTO tracking_reports (at, uid, app_code, event, device_id, revenue, os, utm_campaign, "
            "utm_source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(server.now().toString(Qt::ISODateWithMs), values[0], values[1], event, values[3],
                 std::int64_t(revenue), values[5], values[6], values[7])
        .run();
    qCDebug(lcServer).noquote() << "tracking report" << event << "uid" << values[0];
    return HttpReply::json("{\"status\":\"success\"}");
}

HttpReply list(GameServer &server, const HttpRequest &request)
{
    const QString event = request.queryValue(u"event").value_or(QString());
    auto rows =
        server.database().query("SELECT at, uid, app_code, event, device_id, revenue, os, utm_campaign, "
                                "utm_source FROM tracking_reports WHERE ? = '' OR event = ? ORDER BY id");
    // The event is bound twice because the condition has two placeholders: the first switches the
    // filter off, the second compares. With LOGIN the first test is false and the LOGIN rows
    // remain. An unknown event is no error here and gives an empty array.
    rows.bindAll(event, event);
    QJsonArray all;
    while (rows.next()) {
        // The column numbers follow the SELECT list above, so a column added there has to be
        // matched here.
        all.append(QJsonObject{{QStringLiteral("at"), rows.text(0)},
                               {QStringLiteral("uid"), rows.text(1)},
                               {QStringLiteral("app_code"), rows.text(2)},
                               {QStringLiteral("event"), rows.text(3)},
                               {QStringLiteral("device_id"), rows.text(4)},
                               {QStringLiteral("revenue"), qint64(rows.integer(5))},
                               {QStringLiteral("os"), rows.text(6)},
                               {QStringLiteral("utm_campaign"), rows.text(7)},
                               {QStringLiteral("utm_source"), rows.text(8)}});
    }
    return HttpReply::json(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

} // namespace

TrackingModule::~TrackingModule()
{
    *m_alive = false;
}

void TrackingModule::install(GameServer &server)
{
    server.database().migrate("tracking", {"CREATE TABLE tracking_reports ("
                                           " id INTEGER PRIMARY KEY,"
                                           " at TEXT NOT NULL,"
                                           " uid TEXT NOT NULL,"
                                           " app_code TEXT NOT NULL,"
                                           " event TEXT NOT NULL,"
                                           " device_id TEXT NOT NULL,"
                                           " revenue INTEGER NOT NULL,"
                                           " os TEXT NOT NULL,"
                                           " utm_campaign TEXT NOT NULL,"
                                           " utm_source TEXT NOT NULL);"});
    const std::weak_ptr<bool> alive = m_alive;
    server.onStorageSweep([&server, alive](const QDateTime &now) {
        if (!alive.lock())
            return;
        const auto lifetime =
            std::chrono::duration_cast<std::chrono::seconds>(server.options().trackingReportLifetime);
        server.database()
            .query("DELETE FROM tracking_reports WHERE at < ?")
            .bindAll(now.addSecs(-lifetime.count()).toUTC().toString(Qt::ISODateWithMs))
            .run();
    });
    const bool control = server.options().control;
    server.hub().addHttpHandler(
        [&server, alive, control](const HttpRequest &request) -> std::optional<HttpReply> {
            if (!alive.lock())
                return std::nullopt;
            const bool report = request.path == QLatin1String("/api/tracking/app");
            const bool listing = control && request.path == QLatin1String("/control-tracking/reports");
            if (!report && !listing)
                return std::nullopt;
            if (request.method != "GET")
                return jsonError(QStringLiteral("GET only"), 405);
            if (listing && !request.peer.isLoopback())
                return jsonError(QStringLiteral("loopback only"), 403);
            try {
                return report ? record(server, request) : list(server, request);
            } catch (const DatabaseError &e) {
                qCCritical(lcServer) << "tracking request failed:" << e.what();
                return jsonError(QStringLiteral("database error"), 500);
            }
        });
}

} // namespace pavonex::server
