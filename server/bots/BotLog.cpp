/*
 * Defines the log category that the server bots' messages share.
 */
#include "server/bots/BotLog.h"

Q_LOGGING_CATEGORY(lcBots, "pavonex.server.bots")
