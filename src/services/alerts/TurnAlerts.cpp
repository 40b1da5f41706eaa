/*
 * Three public calls each build a title and a Vietnamese sentence, then hand both to alert(),
 * which decides alone whether the player is disturbed. That decision needs a window that is not
 * active and a stored setting that is not 0. Its outcome stays in alerted_ until the next call.
 */
#include "services/alerts/TurnAlerts.h"

#include "platform/log/LogCategories.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/prefs/PreferenceStore.h"
#include "services/sound/SoundsManager.h"

#include <QGuiApplication>

namespace pavonex::alerts {

TurnAlerts::TurnAlerts(Parts parts, QObject *parent) : QObject(parent), parts_(std::move(parts)) {}

TurnAlerts::~TurnAlerts() = default;

TurnAlerts &TurnAlerts::instance()
{
    // Both objects are children of qApp, so the application object must exist before the first
    // call.
    static TurnAlerts *live = [] {
        auto *notifier = new platform::FreedesktopNotifier(QString(), qApp);
        auto *alerts = new TurnAlerts({&platform::PreferenceStore::instance(), notifier, nullptr, {}}, qApp);
        return alerts;
    }();
    return *live;
}

bool TurnAlerts::enabled(const platform::PreferenceStore &preferences)
{
    return preferences.GetInt(KEY_TURN_ALERTS, 1) != 0;
}

void TurnAlerts::turn(const QString &opponentMove)
{
    alert(kTurnTitle, opponentMove.isEmpty() ? QString() : QStringLiteral("Đối thủ đi ") + opponentMove);
}

void TurnAlerts::invitation(const QString &friendName)
{
    alert(kInvitationTitle, friendName + QStringLiteral(" mời bạn một trận giao hữu"));
}

void TurnAlerts::matchFound(const QString &opponentName)
{
    alert(kMatchFoundTitle, QStringLiteral("Trận đấu với ") + opponentName + QStringLiteral(" bắt đầu"));
}

QWindow *TurnAlerts::window() const
{
    // A given function has the last word: if it returns null, visible windows are not searched and
    // alert() does nothing.
    if (parts_.window)
        return parts_.window();
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            return window;
    return nullptr;
}

void TurnAlerts::alert(const QString &title, const QString &body)
{
    // Reset first, so either early return below reports false.
    alerted_ = false;
    QWindow *target = window();
    if (!target || target->isActive())
        return;
    if (parts_.preferences && !enabled(*parts_.preferences))
        return;
    alerted_ = true;
    qCDebug(platform::lcServices).noquote() << "Alert: " + title;
    // Zero milliseconds keeps the mark until the window becomes active.
    target->alert(0);
    if (parts_.notifier)
        parts_.notifier->notify(title, body);
    // Looked up at each alert, so a sound manager made after this object is still found.
    sound::SoundsManager *sounds = parts_.sounds ? parts_.sounds : sound::SoundsManager::live();
    if (sounds)
        sounds->Play(sound::SoundsManager::Clip::BatDau);
}

} // namespace pavonex::alerts
