#pragma once

// Drives the frame clock for a Quick window. The driver asks for the next tick only while
// something on the clock needs every frame; otherwise nothing is drawn and no CPU is spent until a
// wait ends or something is scheduled.
//
// Two pacings:
// - Frames: each frame of the window ticks the clock (afterAnimating), by the real time since the
//   last. A screen with vertical sync paces it, and the ticks stay in step with what is shown.
// - Timer: the clock ticks from a timer of its own, at most 60 times a second, and the window
//   draws when a tick changed something. This is for windows without vertical sync (the software
//   scene graph, the offscreen platform): there a tick inside a frame changes items after the
//   frame's polish, so every tick cost a second frame, and moved items asked for the next frame at
//   once, so a sliding banner was drawn as fast as the processor allows. A tick before the frame
//   is drawn by that one frame.
// Either way the clock ticks at most 60 times a second.

#include "platform/clock/FrameDriver.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace pavonex::app {

enum class ClockPacing { Frames, Timer };

// Timer pacing where nothing paces the frames: the software scene graph or a platform without a
// screen.
inline ClockPacing clockPacingFor()
{
    const QString platform = QGuiApplication::platformName();
    // Before the scene graph starts, neither the API nor the backend reports a software choice
    // made through the environment (QT_QUICK_BACKEND), so that is read here as Qt reads it.
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::Software ||
        QQuickWindow::sceneGraphBackend() == QLatin1String("software") || backend == "software" ||
        backend == "softwarecontext" || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal"))
        return ClockPacing::Timer;
    return ClockPacing::Frames;
}

class FramePacer : public QObject
{
public:
    static constexpr qint64 kFrameNs = 1'000'000'000 / 60;
    // A display at 60 Hz delivers frames a little early or late; those still tick.
    static constexpr qint64 kSlackNs = 2'000'000;

    // Frames pacing: a due request asks the window for a frame, which ticks through mayTick.
    explicit FramePacer(QQuickWindow *window) : window_(window) { init(); }
    // Timer pacing: a due request is the tick (tick()).
    explicit FramePacer(std::function<void()> tick) : tick_(std::move(tick)) { init(); }

    // Whether a frame may tick the clock now: 1/60 s since the last tick. A frame that may not
    // asks for a later one when the clock wants frames (clockWantsFrames).
    bool mayTick(bool clockWantsFrames)
    {
        if (sinceTick_.isValid() && sinceTick_.nsecsElapsed() < kFrameNs - kSlackNs) {
            if (clockWantsFrames)
                request();
            return false;
        }
        sinceTick_.start();
        return true;
    }

    // Asks for a tick: from the event loop when 1/60 s has passed since the last, otherwise
    // when it has.
    void request()
    {
        if (timer_.isActive())
            return;
        const qint64 left = sinceTick_.isValid() ? kFrameNs - sinceTick_.nsecsElapsed() : 0;
        timer_.start(left <= 0 ? 0 : int((left + 999'999) / 1'000'000));
    }

private:
    void init()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (tick_) {
                sinceTick_.start();
                tick_();
            } else if (window_) {
                window_->update();
            }
        });
    }

    QPointer<QQuickWindow> window_;
    std::function<void()> tick_;
    QElapsedTimer sinceTick_;
    QTimer timer_;
};

// The pacing defaults to what the window's platform suits (clockPacingFor).
inline std::unique_ptr<platform::FrameDriver>
driveClockFromWindow(QQuickWindow *window, platform::FrameClock &clock,
                     platform::FrameDriver::RealTime realTime = {},
                     std::optional<ClockPacing> pacing = std::nullopt)
{
    const ClockPacing chosen = pacing.value_or(clockPacingFor());
    // The timer's ticks call the driver, which is made after the pacer it asks for ticks.
    auto driverOf = std::make_shared<QPointer<platform::FrameDriver>>();
    auto *pacer = chosen == ClockPacing::Timer ? new FramePacer([driverOf] {
        if (*driverOf)
            (*driverOf)->frame();
    })
                                               : new FramePacer(window);
    pacer->setParent(window);
    QPointer<FramePacer> guard(pacer);
    auto driver = std::make_unique<platform::FrameDriver>(
        clock,
        [guard] {
            if (guard)
                guard->request();
        },
        std::move(realTime));
    *driverOf = driver.get();
    if (chosen == ClockPacing::Frames) {
        QObject::connect(window, &QQuickWindow::afterAnimating, driver.get(),
                         [guard, frameDriver = driver.get()] {
                             if (!guard || guard->mayTick(!frameDriver->sleeping()))
                                 frameDriver->frame();
                         });
    }
    return driver;
}

} // namespace pavonex::app
