/*
 * Registers the DAILY_COUNTER handler, which looks the requested name up in a fixed list and
 * counts it for the user only when it is found there.
 */
#include "server/game/CoreRequests.h"

#include "net/OperationCode.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"

namespace pavonex::server {

namespace {

// The counters the client keeps.
constexpr std::string_view kDailyCounters[] = {"BANNER_NEWS"};

bool isDailyCounter(const QString &name)
{
    for (const std::string_view known : kDailyCounters)
        if (name == QLatin1String(known.data(), qsizetype(known.size())))
            return true;
    return false;
}

} // namespace

void registerCoreRequests(GameServer &server)
{
    server.dispatcher().registerHandler<net::StringMessageData>(
        net::OperationCode::DAILY_COUNTER, [](const Request &request, const net::StringMessageData &payload) {
            // A missing Text becomes an empty name, which matches no counter and ends in FAILED.
            // Trimming happens before both the check and the count, so " BANNER_NEWS " is counted
            // as "BANNER_NEWS"; case still matters.
            const QString name = QString::fromStdString(payload.Text.value_or(std::string())).trimmed();
            if (!isDailyCounter(name)) {
                qCDebug(lcServer) << "user" << request.userId()
                                  << "asked for a daily counter that is not kept";
                request.respond(net::ResultCode::FAILED);
                return;
            }
            GameServer &game = request.server();
            // Counted before the answer: if this throws, Dispatcher::dispatch finds the request
            // unanswered and sends FAILED.
            game.activity().countDaily(request.userId(), name, game.now());
            request.respond(net::ResultCode::SUCCESS);
        });
}

} // namespace pavonex::server
