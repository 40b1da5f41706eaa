#pragma once

// Drives the frame clock from a Quick window's frames: each frame ticks the clock by the real
// time since the last, and the driver asks the window for the next frame only while something on
// the clock needs every frame; otherwise nothing is drawn and no CPU is spent until a wait ends
// or something is scheduled.
//
// The clock ticks at most 60 times a second. A screen with vertical sync is paced by it anyway;
// the offscreen and software platforms are not: each tick moves something, the moved items ask for
// the next frame at once, and a sliding banner or a moving piece would be drawn as fast as the
// processor allows. A frame that comes sooner does not tick the clock (so it changes nothing and
// asks for nothing); the pacer asks for one when the 1/60 s is up.

#include "platform/clock/FrameDriver.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace pavonex::app {

class FramePacer : public QObject
{
public:
    static constexpr qint64 kFrameNs = 1'000'000'000 / 60;
    // A display at 60 Hz delivers frames a little early or late; those still tick.
    static constexpr qint64 kSlackNs = 2'000'000;

    explicit FramePacer(QQuickWindow *window) : window_(window)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { updateNow(); });
    }

    // Whether this frame may tick the clock: 1/60 s since the last frame that did. A frame that
    // may not asks for a later one when the clock wants frames (clockWantsFrames).
    bool mayTick(bool clockWantsFrames)
    {
        if (sinceFrame_.isValid() && sinceFrame_.nsecsElapsed() < kFrameNs - kSlackNs) {
            if (clockWantsFrames)
                request();
            return false;
        }
        sinceFrame_.start();
        return true;
    }

    void request()
    {
        if (timer_.isActive() || !window_)
            return;
        const qint64 left = sinceFrame_.isValid() ? kFrameNs - sinceFrame_.nsecsElapsed() : 0;
        if (left <= 0)
            updateNow();
        else
            timer_.start(int((left + 999'999) / 1'000'000));
    }

private:
    void updateNow()
    {
        if (window_)
            window_->update();
    }

    QPointer<QQuickWindow> window_;
    QElapsedTimer sinceFrame_;
    QTimer timer_;
};

inline std::unique_ptr<platform::FrameDriver>
driveClockFromWindow(QQuickWindow *window, platform::FrameClock &clock,
                     platform::FrameDriver::RealTime realTime = {})
{
    auto *pacer = new FramePacer(window);
    pacer->setParent(window);
    QPointer<FramePacer> guard(pacer);
    auto driver = std::make_unique<platform::FrameDriver>(
        clock,
        [guard] {
            if (guard)
                guard->request();
        },
        std::move(realTime));
    QObject::connect(window, &QQuickWindow::afterAnimating, driver.get(),
                     [guard, frameDriver = driver.get()] {
                         if (!guard || guard->mayTick(!frameDriver->sleeping()))
                             frameDriver->frame();
                     });
    return driver;
}

} // namespace pavonex::app
