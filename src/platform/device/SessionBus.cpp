/*
 * Picks the D-Bus connection to use, looking for signs of a session bus before asking Qt for it.
 */
#include "platform/device/SessionBus.h"

#ifdef PAVONEX_HAVE_DBUS
#include <QFileInfo>

namespace pavonex::platform {

namespace {

bool noSessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    // With no address in the environment, a socket named bus in the runtime directory still counts
    // as a session bus.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

QDBusConnection sessionBusAt(const QString &address, const QString &connectionName)
{
    if (address.isEmpty())
        return noSessionBus() ? QDBusConnection(QString()) : QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, connectionName);
}

} // namespace pavonex::platform
#endif
