#pragma once

// Player profiles: "GET_USER_PROFILE" answers any signed-in user's question about any user with
// the user's public record and results (GetUserInfoData), or "FAILED", with nothing else, for an
// id that names no user or a payload that does not read.

#include "server/game/GameModule.h"

namespace pavonex::server {

class ProfileModule : public GameModule
{
public:
    void install(GameServer &server) override;
};

} // namespace pavonex::server
