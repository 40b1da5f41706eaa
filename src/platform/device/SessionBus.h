#pragma once

// The desktop's session bus, or a private bus at an address (tests start their own), for the
// desktop services the client talks to (the screen saver, notifications). Only where Qt has D-Bus.

#ifdef PAVONEX_HAVE_DBUS
#include <QDBusConnection>
#include <QString>

namespace pavonex::platform {

// address empty: the session bus, or a disconnected bus when none is announced (asking for one
// would only try to start one). Else the bus at address, as the named connection.
QDBusConnection sessionBusAt(const QString &address, const QString &connectionName);

} // namespace pavonex::platform
#endif
