/*
 * Defines the categories that the subsystems log under. The quoted names are what Qt's filter
 * rules match and what LogSink writes into each line, so changing one affects both.
 */
#include "platform/log/LogCategories.h"

namespace pavonex::platform {

Q_LOGGING_CATEGORY(lcPlatform, "pavonex.platform")
Q_LOGGING_CATEGORY(lcNet, "pavonex.net")
Q_LOGGING_CATEGORY(lcHub, "pavonex.hub")
Q_LOGGING_CATEGORY(lcMatch, "pavonex.match")
Q_LOGGING_CATEGORY(lcAccount, "pavonex.account")
Q_LOGGING_CATEGORY(lcLobby, "pavonex.lobby")
Q_LOGGING_CATEGORY(lcSocial, "pavonex.social")
Q_LOGGING_CATEGORY(lcEconomy, "pavonex.economy")
Q_LOGGING_CATEGORY(lcServices, "pavonex.services")
Q_LOGGING_CATEGORY(lcApp, "pavonex.app")

} // namespace pavonex::platform
