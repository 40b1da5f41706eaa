/*
 * Turns HTTP requests under one path prefix into direct calls on the social service and its store.
 * A request passes the prefix test, then the remote check, and only then is its action looked at.
 * Befriending and blocking share one routine because both need two checked player ids. Database
 * errors raised while an action runs become a 500 answer.
 */
#include "server/social/SocialControl.h"

#include "server/game/ServerLog.h"
#include "server/hub/ControlSurface.h"
#include "server/social/SocialService.h"

namespace pavonex::server {

namespace {

// Empty when the key is missing, is not a whole number or does not fit 64 bits.
std::optional<std::int64_t> idOf(const HttpRequest &request, QStringView key)
{
    const auto text = request.queryValue(key);
    bool ok = false;
    const qlonglong value = text ? text->toLongLong(&ok) : 0;
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::optional<HttpReply> pairRoute(SocialService &service, const HttpRequest &request, const QString &action)
{
    const bool befriend = action == u"befriend";
    const auto a = idOf(request, befriend ? u"user1" : u"user");
    const auto b = idOf(request, befriend ? u"user2" : u"other");
    // The order matters: the ids are dereferenced only after both are known to be set, and the
    // database is asked last. Bots and unknown ids are refused here too.
    if (!a || !b || *a == *b || !service.store().isPlayer(*a) || !service.store().isPlayer(*b))
        return jsonError(QStringLiteral("wants two different players"), 400);
    // Goes straight to the store: no request is needed, no friend limit applies, and an existing
    // block between the two is overwritten.
    if (befriend)
        service.store().makeFriends(*a, *b);
    else
        service.store().block(*a, *b);
    return HttpReply::json("{\"ok\":true}");
}

} // namespace

HubServer::HttpHandler socialControlRoutes(SocialService &service)
{
    return [&service](const HttpRequest &request) -> std::optional<HttpReply> {
        static const QString prefix = QStringLiteral("/control-social/");
        if (!request.path.startsWith(prefix))
            return std::nullopt;
        if (auto refused = refuseRemoteControl(request))
            return refused;
        const QString action = request.path.mid(prefix.size());
        try {
            if (action == u"invitation") {
                const auto user = idOf(request, u"user");
                // Not a pure read: invitationFor drops an invitation that is no longer live, and
                // the answer is then 404.
                const auto invitation = user ? service.invitationFor(*user) : std::nullopt;
                if (!invitation)
                    return jsonError(QStringLiteral("no invitation waits for that user"), 404);
                return HttpReply::json(QStringLiteral("{\"Inviter\":%1,\"GameType\":%2,\"TimeType\":%3}")
                                           .arg(invitation->inviter)
                                           .arg(invitation->gameType)
                                           .arg(invitation->timeType)
                                           .toUtf8());
            }
            // The name is checked before the method, so an unknown route gives 404 and a known one
            // with the wrong method 405.
            if (action != u"befriend" && action != u"block")
                return jsonError(QStringLiteral("no such control route"), 404);
            if (request.method != "POST")
                return jsonError(QStringLiteral("use POST"), 405);
            return pairRoute(service, request, action);
        } catch (const DatabaseError &e) {
            return jsonError(QStringLiteral("database: %1").arg(QString::fromUtf8(e.what())), 500);
        }
    };
}

QString socialControlHelp()
{
    return QStringLiteral(
        "Social control routes (same conditions):\n"
        "  POST /control-social/befriend?user1=N&user2=M   make two users friends\n"
        "  POST /control-social/block?user=N&other=M       user blocks other\n"
        "  GET  /control-social/invitation?user=N          the challenge waiting for a user\n");
}

} // namespace pavonex::server
