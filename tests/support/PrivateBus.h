#pragma once

// A private D-Bus session bus of our own (dbus-daemon), so tests of the desktop's services need
// no desktop session; address is empty when this machine has no dbus-daemon.

#ifdef PAVONEX_HAVE_DBUS
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace pavonex::testsupport {

struct PrivateBus
{
    QProcess daemon;
    QString address;
    // The name under which the test's own service connects.
    QString serviceConnection = QStringLiteral("service");

    PrivateBus()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return;
        daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        if (daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(serviceConnection);
        daemon.kill();
        daemon.waitForFinished();
    }
    QDBusConnection serviceBus() const { return QDBusConnection::connectToBus(address, serviceConnection); }
};

} // namespace pavonex::testsupport
#endif
