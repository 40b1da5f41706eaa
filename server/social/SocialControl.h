#pragma once

// HTTP routes under /control-social/ that let tests and demos set up friendships from outside the
// process. Installed with the server's control option; answered to loopback peers only.
//
//   POST /control-social/befriend?user1=N&user2=M   makes the two users friends now
//   POST /control-social/block?user=N&other=M       user blocks other (ends their friendship)
//   GET  /control-social/invitation?user=N          {"Inviter":ID,"GameType":G,"TimeType":T} or 404
//
// Answers: 200 {"ok":true} or the JSON above; 400 / 403 / 404 / 405 {"error":"…"}.

#include "server/hub/HubServer.h"

#include <QString>

namespace pavonex::server {

class SocialService;

HubServer::HttpHandler socialControlRoutes(SocialService &service);

// One line per route, for --help.
QString socialControlHelp();

} // namespace pavonex::server
