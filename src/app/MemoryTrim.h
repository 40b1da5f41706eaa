#pragma once

#include "platform/scenes/SceneHost.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <malloc.h>

namespace pavonex::app {

// After a screen change the screen that went away leaves its JS objects to the collector and its
// freed C++ memory with the allocator, which keeps it for reuse. Once the new screen has settled
// (its first frames drawn, its pictures loaded) the garbage is collected and the free pages go
// back to the system, so a phone's client holds what its screen uses, not what the last one did.
inline void returnMemoryAfterScreenChanges(scenes::SceneHost &host, QQuickWindow *window, QQmlEngine &engine)
{
    constexpr int kSettleMs = 1500;
    auto *timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(kSettleMs);
    QObject::connect(timer, &QTimer::timeout, window, [&engine] {
        engine.collectGarbage();
        malloc_trim(0);
    });
    // Each change starts the wait again: a run of changes is trimmed once, after the last.
    QObject::connect(&host, &scenes::SceneHost::activeSceneChanged, timer, [timer] { timer->start(); });
}

} // namespace pavonex::app
