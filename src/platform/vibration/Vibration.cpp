/*
 * Logs a buzz and signals it to views; an installed object takes precedence over the built-in one
 * and must be uninstalled before its owner deletes it.
 */
#include "platform/vibration/Vibration.h"

#include <QLoggingCategory>

namespace pavonex::platform {

Q_LOGGING_CATEGORY(lcVibration, "pavonex.vibration")

namespace {
Vibration *installed = nullptr;
}

Vibration &Vibration::instance()
{
    static Vibration desktop;
    return installed ? *installed : desktop;
}

void Vibration::setInstance(Vibration *vibration)
{
    installed = vibration;
}

void Vibration::Vibrate()
{
    qCInfo(lcVibration) << "vibrate";
    emit vibrated();
}

} // namespace pavonex::platform
