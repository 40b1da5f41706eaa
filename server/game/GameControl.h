#pragma once

// HTTP routes under /control/ that let tests script the game from outside the process, by user id.
// Installed only with the control option, answered only to loopback peers (403 otherwise). The hub's
// own routes by connection id (server/hub/ControlSurface.h) sit beside them.
//
//   GET  /control/users                         [{"UserId":N,"ConnectionId":"…","Status":S},…] online users
//   GET  /control/user?id=N                     the user's DomainUser (Status: live, -1 offline)
//   POST /control/user/notify?id=N&code=CODE    body: the Data JSON object (empty: null), pushed as NOTIFY
//   POST /control/user/response?id=N&code=CODE[&error=RESULT]
//                                               body as above, pushed as RESPONSE (error: SUCCESS)
//   POST /control/user/abort?id=N               drops the user's connection as a network failure would
//   POST /control/user/status?id=N&value=S      sets the connected user's PlayerStatus number
//   GET  /control/config                        the ClientConfig of login answers
//   POST /control/config                        body: a ClientConfig (keys left out take their defaults)
//   POST /control/maintenance?on=true|false[&message=TEXT]
//                                               the maintenance switch; the message may be the body
//
// Answers: 200 {"ok":true} or the asked JSON; 400 / 404 / 405 {"error":"…"}.

#include "server/hub/HubServer.h"

#include <QString>

namespace pavonex::server {

class GameServer;

HubServer::HttpHandler gameControlRoutes(GameServer &server);

// One line per route, for --help.
QString gameControlHelp();

} // namespace pavonex::server
