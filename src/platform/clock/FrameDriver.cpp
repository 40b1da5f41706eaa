/*
 * Feeds real time to the clock and decides after each tick whether another frame is needed.
 * Between frames, either one has been requested or sleeping_ is true and the timer covers the next
 * due wait, if there is one. last_ is the real moment the clock was last brought up to, so frame()
 * and wakeUp() move it together with the clock.
 */
#include "platform/clock/FrameDriver.h"

#include "platform/clock/FrameClock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace pavonex::platform {

FrameDriver::FrameDriver(FrameClock &clock, std::function<void()> requestFrame, RealTime realTime,
                         QObject *parent)
    : QObject(parent), clock_(clock), requestFrame_(std::move(requestFrame)), realTime_(std::move(realTime))
{
    if (!realTime_) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        realTime_ = [elapsed] { return double(elapsed->nsecsElapsed()) / 1e9; };
    }
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameDriver::wakeUp);
    clock_.setWakeUpHandler([this] { wakeUp(); });
    // The clock counts waits started between frames from the real moment they start.
    clock_.setElapsedSource([this] { return realTime_() - last_; });
    // Set before the first wakeUp(), which measures from it; sleeping_ starts true, so that call
    // gets past its guard.
    last_ = realTime_();
    if (!clock_.idle())
        wakeUp();
}

FrameDriver::~FrameDriver()
{
    clock_.setWakeUpHandler(nullptr);
    clock_.setElapsedSource(nullptr);
}

void FrameDriver::frame()
{
    const double now = realTime_();
    if (sleeping_) {
        // A frame for another reason (input, resize) during a sleep: the sleep is caught up and
        // this frame counts as one ordinary frame.
        constexpr double kOrdinaryFrame = 1.0 / 60;
        // After 2 s asleep, about 1.983 s are caught up and the tick below gets the remaining 1/60
        // s.
        const double slept = std::max(0.0, now - last_ - kOrdinaryFrame);
        clock_.catchUp(slept);
        last_ += slept;
        sleeping_ = false;
        timer_.stop();
    }
    const double dt = now - last_;
    last_ = now;
    clock_.tick(dt);
    sleepOrContinue();
}

void FrameDriver::wakeUp()
{
    // Work scheduled during a tick needs no request here: sleepOrContinue() looks at the clock
    // once the tick is over.
    if (!sleeping_)
        return;
    const double now = realTime_();
    clock_.catchUp(now - last_);
    last_ = now;
    sleeping_ = false;
    timer_.stop();
    requestFrame_();
}

std::optional<int> FrameDriver::wakeUpInMs() const
{
    if (!sleeping_ || !timer_.isActive())
        return std::nullopt;
    return timer_.interval();
}

void FrameDriver::sleepOrContinue()
{
    const std::optional<double> due = clock_.secondsUntilDue();
    if (due && *due <= 0) {
        requestFrame_();
        return;
    }
    sleeping_ = true;
    // Rounded up, 12.3 ms to 13, so that the timer is not set for a moment before the wait is due.
    if (due)
        timer_.start(int(std::ceil(*due * 1000)));
}

} // namespace pavonex::platform
