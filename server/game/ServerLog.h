#pragma once

// The logging category of the game server's logic (logins, requests, persistence, features).
// Tokens and identity hashes never reach it.

#include <QLoggingCategory>

namespace pavonex::server {

Q_DECLARE_LOGGING_CATEGORY(lcServer) // "pavonex.server"

} // namespace pavonex::server
