/*
 * Shows alerts through an asynchronous D-Bus call and keeps the id from each successful reply,
 * which the next call passes back so that the service replaces the earlier message. Replies come
 * through the event loop, after notify() has returned. Without a connected bus, or in a build
 * without D-Bus, answered() is not emitted and each notifier logs the reason once.
 */
#include "platform/notify/DesktopNotifier.h"

#include "platform/log/LogCategories.h"

#ifdef PAVONEX_HAVE_DBUS
#include "platform/device/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

namespace pavonex::platform {

namespace {
const QString kConnectionName = QStringLiteral("pavonex-notifications");
}

FreedesktopNotifier::FreedesktopNotifier(QString busAddress, QObject *parent)
    : QObject(parent), busAddress_(std::move(busAddress))
{}

FreedesktopNotifier::~FreedesktopNotifier()
{
#ifdef PAVONEX_HAVE_DBUS
    if (!busAddress_.isEmpty())
        QDBusConnection::disconnectFromBus(kConnectionName);
#endif
}

void FreedesktopNotifier::notify(const QString &summary, const QString &body)
{
#ifdef PAVONEX_HAVE_DBUS
    QDBusConnection bus = sessionBusAt(busAddress_, kConnectionName);
    if (!bus.isConnected()) {
        if (!reportedNoBus_)
            qCInfo(lcPlatform) << "No session bus: turn alerts show no desktop notification";
        reportedNoBus_ = true;
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    // The argument types make up the call's D-Bus signature, so shownId_ must stay a uint and
    // kShownFor an int. Id 0 means there is nothing to replace.
    message << QString::fromLatin1(kAppName) << shownId_ << QString() << summary << body << QStringList()
            << QVariantMap() << kShownFor;
    // As a child of this object the watcher dies with it, so a late reply cannot run the lambda on
    // a destroyed notifier.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCInfo(lcPlatform).noquote() << "No desktop notification:" << reply.error().message();
            emit answered(0);
            return;
        }
        shownId_ = reply.value();
        emit answered(shownId_);
    });
#else
    Q_UNUSED(summary)
    Q_UNUSED(body)
    if (!reportedNoBus_)
        qCInfo(lcPlatform) << "Built without D-Bus: turn alerts show no desktop notification";
    reportedNoBus_ = true;
#endif
}

} // namespace pavonex::platform
