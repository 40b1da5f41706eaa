#pragma once

namespace pavonex::server {

class GameServer;

// The requests the core answers itself: "DAILY_COUNTER" (a counter per user, name and day; "SUCCESS",
// or "FAILED" for a name that is empty or longer than 64 characters).
void registerCoreRequests(GameServer &server);

} // namespace pavonex::server
