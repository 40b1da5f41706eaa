/*
 * Registers one request handler that looks a user up by id and answers with the record and its
 * statistics. The handler captures the server by reference, so the server must live as long as the
 * handler can be called.
 */
#include "server/profile/ProfileModule.h"

#include "net/OperationCode.h"
#include "server/game/Dispatcher.h"
#include "server/game/GameServer.h"
#include "server/game/UserStore.h"

namespace pavonex::server {

void ProfileModule::install(GameServer &server)
{
    server.dispatcher().registerHandler<net::IntegerMessageData>(
        net::OperationCode::GET_USER_PROFILE,
        [&server](const Request &request, const net::IntegerMessageData &id) {
            // This is the handler's own object, so clearing the token below leaves the store's
            // record as it was.
            std::optional<net::DomainUser> user = server.users().user(id.Value);
            if (!user) {
                request.respond("FAILED");
                return;
            }
            // Another player's credential never travels.
            user->Token.reset();
            net::GetUserInfoData info;
            info.User = *user;
            info.Stats = server.users().stats(id.Value);
            request.respond("SUCCESS", info);
        });
}

} // namespace pavonex::server
