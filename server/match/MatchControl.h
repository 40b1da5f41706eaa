#pragma once

// HTTP routes under /control-match/ that let tests and demos script matches from outside the
// process. Installed with the server's control option; answered to loopback peers only.
//
//   GET  /control-match/list                       {"Games":[SimpleDomainMatch,…]} every running match
//   POST /control-match/start?player1=N&player2=M[&game=1][&stake=0][&red=1|2][&fen=FEN]
//                                               seats two users now (fen: a Xiangqi position to start
//                                               from, for the server's own tests: clients draw the
//                                               usual start and the recorded moves, so they would
//                                               not show it); answers {"MatchId":ID}
//   POST /control-match/move?id=ID&from=X,Y&to=X,Y
//                                               plays a move for the side to move (it must be legal)
//   POST /control-match/finish?id=ID&type=T[&winner=USERID]
//                                               ends the match with that end type and winner
//
// Answers: 200 the JSON above or {"ok":true}; 400 / 403 / 404 / 405 {"error":"…"}.

#include "server/hub/HubServer.h"

#include <QString>

namespace pavonex::server {

class MatchService;

HubServer::HttpHandler matchControlRoutes(MatchService &service);

// One line per route, for --help.
QString matchControlHelp();

} // namespace pavonex::server
