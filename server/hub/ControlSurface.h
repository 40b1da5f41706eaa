#pragma once

#include "server/hub/HubServer.h"

namespace pavonex::server {

// HTTP routes under /control/ that let tests script the hub from outside the process. Answered
// only to loopback peers (403 otherwise); the server installs them only when asked (--control).
//
//   GET  /control/connections                  [{"connectionId":"…","query":{"key":"value",…}},…]
//   POST /control/notify?connection=ID[&count=N]    body: a JSON object, pushed as NOTIFY (N times)
//   POST /control/response?connection=ID[&count=N]  body: a JSON object, pushed as RESPONSE (N times)
//   POST /control/close?connection=ID[&error=TEXT][&allowReconnect=true]
//                                              Close message (with that error), then close frame
//   POST /control/abort?connection=ID          drops the TCP connection without any close
//
// Answers: 200 {"ok":true}; 400 / 404 / 405 {"error":"…"}.
HubServer::HttpHandler controlSurface(HubServer &server);

// Every control route, the hub's and each module's, answers loopback peers only: a refusal (403,
// logged) for any other peer, nothing for a loopback one.
std::optional<HttpReply> refuseRemoteControl(const HttpRequest &request);

// One line per route, for --help.
QString controlSurfaceHelp();

} // namespace pavonex::server
