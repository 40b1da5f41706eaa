/*
 * Keeps the latest wish in wanted_ and brings the screen saver service in line with it. inhibit()
 * has at most one request under way, and its reply fills cookie_, which both marks the hold and is
 * the key release() gives back. If the wish changes while a request is under way, the reply
 * handler settles it.
 */
#include "platform/device/ScreenSaverInhibitor.h"

#include "platform/log/LogCategories.h"

#ifdef PAVONEX_HAVE_DBUS
#include "platform/device/SessionBus.h"
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace pavonex::platform {

namespace {

#ifdef PAVONEX_HAVE_DBUS
const QString kConnectionName = QStringLiteral("pavonex-screensaver");

QDBusConnection busAt(const QString &address)
{
    return sessionBusAt(address, kConnectionName);
}

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(ScreenSaverInhibitor::kService),
                                          QString::fromLatin1(ScreenSaverInhibitor::kPath),
                                          QString::fromLatin1(ScreenSaverInhibitor::kService), method);
}
#endif

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QString busAddress, QObject *parent)
    : QObject(parent), busAddress_(std::move(busAddress))
{}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    wanted_ = false;
    release();
#ifdef PAVONEX_HAVE_DBUS
    // Only a bus given by address was opened under this name; the shared session connection is
    // left alone.
    if (!busAddress_.isEmpty())
        QDBusConnection::disconnectFromBus(kConnectionName);
#endif
}

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    wanted_ = inhibited;
    if (inhibited)
        inhibit();
    else
        release();
}

void ScreenSaverInhibitor::inhibit()
{
    // A second hold would overwrite the first cookie, and the first hold could then not be
    // released.
    if (cookie_ || asking_)
        return;
#ifdef PAVONEX_HAVE_DBUS
    QDBusConnection bus = busAt(busAddress_);
    if (!bus.isConnected()) {
        if (!reportedNoBus_)
            qCInfo(lcPlatform) << "No session bus: the screen saver is not held off during a match";
        reportedNoBus_ = true;
        return;
    }
    QDBusMessage message = call(QStringLiteral("Inhibit"));
    message << QStringLiteral("Pavonex") << QStringLiteral("Một trận đấu đang diễn ra");
    asking_ = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        // Cleared on an error too, so that the next setInhibited(true) asks again.
        asking_ = false;
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCInfo(lcPlatform).noquote() << "The screen saver is not held off:" << reply.error().message();
            return;
        }
        cookie_ = reply.value();
        qCDebug(lcPlatform) << "Screen saver held off";
        emit holdingChanged(true);
        // A setInhibited(false) during the request found no cookie to release, so the hold is
        // given back now that there is one.
        if (!wanted_)
            release();
    });
#else
    if (!reportedNoBus_)
        qCInfo(lcPlatform) << "Built without D-Bus: the screen saver is not held off during a match";
    reportedNoBus_ = true;
#endif
}

void ScreenSaverInhibitor::release()
{
    // Tests whether a cookie is present, not its value, so a cookie of 0 is released as well.
    if (!cookie_)
        return;
#ifdef PAVONEX_HAVE_DBUS
    QDBusConnection bus = busAt(busAddress_);
    if (bus.isConnected()) {
        QDBusMessage message = call(QStringLiteral("UnInhibit"));
        message << uint(*cookie_);
        bus.asyncCall(message);
    }
#endif
    // Dropped even when the bus is gone, so that a later inhibit() is not held back by an old
    // cookie.
    cookie_.reset();
    qCDebug(lcPlatform) << "Screen saver released";
    emit holdingChanged(false);
}

} // namespace pavonex::platform
