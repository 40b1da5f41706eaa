#pragma once

// One logging category per subsystem. Debug lines go through qCDebug (the debug level), error
// lines through qCCritical or qCWarning (the error level).

#include <QLoggingCategory>

namespace pavonex::platform {

Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // "pavonex.platform": clock, preferences, settings, device
Q_DECLARE_LOGGING_CATEGORY(lcNet)      // "pavonex.net"
Q_DECLARE_LOGGING_CATEGORY(lcHub)      // "pavonex.hub"
Q_DECLARE_LOGGING_CATEGORY(lcMatch)    // "pavonex.match"
Q_DECLARE_LOGGING_CATEGORY(lcAccount)  // "pavonex.account"
Q_DECLARE_LOGGING_CATEGORY(lcLobby)    // "pavonex.lobby"
Q_DECLARE_LOGGING_CATEGORY(lcSocial)   // "pavonex.social"
Q_DECLARE_LOGGING_CATEGORY(lcEconomy)  // "pavonex.economy"
Q_DECLARE_LOGGING_CATEGORY(lcServices) // "pavonex.services"
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // "pavonex.app"

} // namespace pavonex::platform
