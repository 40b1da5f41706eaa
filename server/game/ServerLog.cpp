/*
 * Holds the one definition of the category that ServerLog.h declares.
 */
#include "server/game/ServerLog.h"

namespace pavonex::server {

Q_LOGGING_CATEGORY(lcServer, "pavonex.server")

} // namespace pavonex::server
