#include "server/game/CoreRequests.h"

#include "net/OperationCode.h"
#include "server/game/GameServer.h"

namespace pavonex::server {

namespace {

constexpr qsizetype kMaxCounterNameLength = 64;

} // namespace

void registerCoreRequests(GameServer &server)
{
    server.dispatcher().registerHandler<net::StringMessageData>(
        net::OperationCode::DAILY_COUNTER, [](const Request &request, const net::StringMessageData &payload) {
            const QString name = QString::fromStdString(payload.Text.value_or(std::string())).trimmed();
            if (name.isEmpty() || name.size() > kMaxCounterNameLength) {
                request.respond(net::ResultCode::FAILED);
                return;
            }
            GameServer &game = request.server();
            game.activity().countDaily(request.userId(), name, game.now());
            request.respond(net::ResultCode::SUCCESS);
        });
}

} // namespace pavonex::server
