#pragma once

namespace pavonex::server {

class GameServer;

// The requests the core answers itself: "DAILY_COUNTER" (whether a user did something on a day: one
// count per user, name and day, so a flood of them writes nothing more; "SUCCESS", or "FAILED" for a
// name the client does not keep a counter of, which is stored nowhere).
void registerCoreRequests(GameServer &server);

} // namespace pavonex::server
