#pragma once

#include "server/hub/HubServer.h"

namespace pavonex::server {

// The "ClientRequest" handler of a server without game logic: every operation is unknown, so each
// request is answered with a "RESPONSE" {"OperationCode": <the request's>, "Data": null,
// "ErrorCode": "FAILED"} and its completion (when it has an id) with null. The game dispatcher
// replaces it through HubServer::setRequestHandler.
HubServer::RequestHandler failingRequestHandler(HubServer &server);

} // namespace pavonex::server
