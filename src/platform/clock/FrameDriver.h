#pragma once

// Drives a FrameClock from a window's frames without spinning while nothing is due.
//
// The app calls frame() once per displayed frame (for a Quick window: on beforeSynchronizing or
// afterAnimating) and gives a function that asks the window for another frame (requestUpdate()).
// After each tick the driver asks for the next frame only while the clock has something that
// needs every frame; otherwise it sleeps, with a single-shot timer set for the next due wait, and
// wakes up when something is scheduled from outside a tick (a network answer that starts a
// tween). On waking it moves the clock over the slept time without running anything (nothing was
// due in it), so a tween started after a long sleep starts from its beginning.

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace pavonex::platform {

class FrameClock;

class FrameDriver : public QObject
{
    Q_OBJECT

public:
    using RealTime = std::function<double()>; // monotonic seconds

    FrameDriver(FrameClock &clock, std::function<void()> requestFrame, RealTime realTime = {},
                QObject *parent = nullptr);
    ~FrameDriver() override;

    // One displayed frame: ticks the clock by the real time since the last one.
    void frame();

    bool sleeping() const { return sleeping_; }
    // While sleeping: milliseconds until the wake-up timer fires, if it is set.
    std::optional<int> wakeUpInMs() const;

    // Ends a sleep and asks for a frame (also what the wake-up timer does).
    void wakeUp();

private:
    void sleepOrContinue();

    FrameClock &clock_;
    std::function<void()> requestFrame_;
    RealTime realTime_;
    QTimer timer_;
    double last_ = 0;
    bool sleeping_ = true; // no frame asked for yet
};

} // namespace pavonex::platform
