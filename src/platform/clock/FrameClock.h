#pragma once

// The one clock that every timed behaviour runs on. Time only moves when tick(dt) is called: the
// app calls it from the window's frames (see FrameDriver), tests call it by hand.
//
// On the clock run
//  - per-frame callbacks, given the frame's scaled duration;
//  - timers (after(seconds, fn)) and routines that co_await wait(seconds) or nextFrame();
//  - tweens of a float, a point or a colour, with easing, delay, loops and completion callbacks,
//    and sequences of tweens, intervals and callbacks.
//
// Order within one tick: time advances by dt * timeScale, then the per-frame callbacks run, then
// the timers and routines that are due (earliest first), then the tweens. Anything added while
// a tick runs is first served by the next tick, so "wait one frame" really waits one frame.
//
// A ClockScope owns what it started on a clock: destroying it removes its callbacks, cancels its
// timers and routines and kills its tweens. A screen holds one, so nothing it started outlives it.

#include "platform/clock/Ease.h"
#include "platform/clock/Routine.h"

#include <QColor>
#include <QPointF>
#include <QPointer>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace pavonex::platform {

namespace detail {
struct ClockCore;
}

using FrameCallbackId = std::uint64_t;
using TimerId = std::uint64_t;
using RoutineId = std::uint64_t;

enum class LoopType {
    Restart, // every loop runs from the start value to the end value
    Yoyo,    // odd loops run back from the end value to the start value
};

// A reference to a tween (or sequence) living on a clock. Copies refer to the same tween. Every
// setter is ignored once the tween has ended or was killed, or when the clock is gone.
class TweenHandle
{
public:
    TweenHandle() = default;

    TweenHandle &setEase(Ease ease);                                     // default: Ease::OutQuad
    TweenHandle &setDelay(double seconds);                               // before the first loop
    TweenHandle &setLoops(int count, LoopType type = LoopType::Restart); // count < 0: forever
    TweenHandle &onComplete(std::function<void()> callback);             // after the last loop
    TweenHandle &linkTo(QObject *object); // killed silently once the object is destroyed

    // Stops the tween. With complete = true it first jumps to its end value and reports completion.
    void kill(bool complete = false);
    bool isActive() const;

    std::uint64_t id() const { return id_; }

protected:
    friend class FrameClock;
    friend class Sequence;
    TweenHandle(std::weak_ptr<detail::ClockCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    std::weak_ptr<detail::ClockCore> core_;
    std::uint64_t id_ = 0;
};

// A timeline of tweens, intervals and callbacks, played as one tween. A tween appended to a
// sequence stops playing on its own and plays at its place in the sequence.
class Sequence : public TweenHandle
{
public:
    Sequence() = default;

    Sequence &append(const TweenHandle &tween);            // after everything so far
    Sequence &join(const TweenHandle &tween);              // together with the last appended
    Sequence &insert(double at, const TweenHandle &tween); // at a time from the sequence's start
    Sequence &appendInterval(double seconds);
    Sequence &appendCallback(std::function<void()> callback);
    Sequence &insertCallback(double at, std::function<void()> callback);

    // Length of one loop of the sequence, in seconds.
    double duration() const;

private:
    friend class FrameClock;
    using TweenHandle::TweenHandle;
};

class FrameClock
{
public:
    FrameClock();
    ~FrameClock();
    FrameClock(const FrameClock &) = delete;
    FrameClock &operator=(const FrameClock &) = delete;

    // The app's clock, ticked by the window's frames.
    static FrameClock &main();

    // Advances time by dt real seconds (scaled by timeScale) and runs what is due.
    void tick(double dt);

    // Moves time on by dt real seconds without running anything. Only for a driver waking up
    // from a sleep during which, by construction, nothing was due.
    void catchUp(double dt);

    double time() const; // scaled seconds since the clock was made, as of the last tick
    // The clock's time at this moment: time() plus the real time since the last tick that the
    // driver reports (see setElapsedSource), scaled. Inside a tick it is time(). Deadlines set
    // from outside a tick (a server message, a press) count from here.
    double timeNow() const;
    double deltaTime() const; // scaled duration of the last tick
    std::uint64_t frameCount() const;

    double timeScale() const;
    void setTimeScale(double scale); // negative values count as 0

    // True when nothing is scheduled at all.
    bool idle() const;
    // Real seconds until something is due: 0 while anything needs every frame (frame callbacks,
    // routines waiting for the next frame, playing tweens); nothing when idle or when time stands
    // still (time scale 0) and only timers are waiting.
    std::optional<double> secondsUntilDue() const;
    // Called when something is scheduled from outside a tick, so a sleeping driver can wake up.
    void setWakeUpHandler(std::function<void()> handler);
    // The real seconds since the clock last moved, as its driver knows them. Without a source
    // (tests that tick by hand) no time passes between ticks.
    void setElapsedSource(std::function<double()> source);

    // Per-frame callbacks, given the scaled frame duration. One added with wantsFrames = false
    // runs on frames that happen for other reasons but does not keep the clock awake.
    FrameCallbackId addFrameCallback(std::function<void(double dt)> callback, bool wantsFrames = true);
    void removeFrameCallback(FrameCallbackId id);

    // A one-shot callback after the given scaled seconds from now (timeNow()), at least one frame
    // later.
    TimerId after(double seconds, std::function<void()> callback);
    void cancelTimer(TimerId id);

    // Awaitables for routines. A wait of zero or less still resumes on the next tick.
    struct WaitAwaiter
    {
        std::weak_ptr<detail::ClockCore> core;
        double seconds = 0;
        bool nextFrame = false;
        TimerId timer = 0;

        WaitAwaiter(std::weak_ptr<detail::ClockCore> c, double s, bool frame)
            : core(std::move(c)), seconds(s), nextFrame(frame)
        {}
        WaitAwaiter(WaitAwaiter &&other) noexcept;
        WaitAwaiter(const WaitAwaiter &) = delete;
        ~WaitAwaiter();
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() noexcept { timer = 0; }
    };
    WaitAwaiter wait(double seconds);
    WaitAwaiter nextFrame();

    // Tweens start playing on the next tick. Values are set through the setter on every tick.
    TweenHandle tween(float from, float to, double duration, std::function<void(float)> setter);
    TweenHandle tween(QPointF from, QPointF to, double duration, std::function<void(QPointF)> setter);
    TweenHandle tween(QColor from, QColor to, double duration, std::function<void(QColor)> setter);
    Sequence sequence();
    void killAllTweens();

private:
    friend class ClockScope;
    std::shared_ptr<detail::ClockCore> core_;
};

// Owns what it started on a clock; see the header comment.
class ClockScope
{
public:
    explicit ClockScope(FrameClock &clock = FrameClock::main());
    ~ClockScope();
    ClockScope(const ClockScope &) = delete;
    ClockScope &operator=(const ClockScope &) = delete;

    FrameClock &clock() const { return clock_; }

    // Runs the routine at once up to its first wait, then on the clock.
    RoutineId start(Routine routine);
    void stop(RoutineId id);
    bool isRunning(RoutineId id) const;

    FrameCallbackId addFrameCallback(std::function<void(double dt)> callback, bool wantsFrames = true);
    void removeFrameCallback(FrameCallbackId id);
    TimerId after(double seconds, std::function<void()> callback);
    void cancelTimer(TimerId id);

    TweenHandle tween(float from, float to, double duration, std::function<void(float)> setter);
    TweenHandle tween(QPointF from, QPointF to, double duration, std::function<void(QPointF)> setter);
    TweenHandle tween(QColor from, QColor to, double duration, std::function<void(QColor)> setter);
    Sequence sequence();

    // Stops everything this scope started.
    void stopAll();

private:
    TweenHandle keep(TweenHandle tween);

    FrameClock &clock_;
    std::weak_ptr<detail::ClockCore> core_;
    std::map<RoutineId, Routine> routines_;
    RoutineId nextRoutine_ = 1;
    std::vector<FrameCallbackId> callbacks_;
    std::vector<TimerId> timers_;
    std::vector<TweenHandle> tweens_;
};

} // namespace pavonex::platform
