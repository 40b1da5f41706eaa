/*
 * Checks FrameClock, the source of time for timers, coroutine routines, tweens and sequences.
 * Nothing here runs on real time: a test calls tick() with a duration, the clock multiplies it by
 * the time scale, and whatever has come due runs inside that call. Scheduling adds work to the
 * clock and hands back an id or a handle, while a ClockScope remembers what was started through it
 * and stops that when it is destroyed. The clock also tells its driver, through idle(),
 * secondsUntilDue() and the wake-up handler, when further ticks are needed.
 */
#include "platform/clock/FrameClock.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pavonex::platform;

namespace {

void tickTimes(FrameClock &clock, int count, double dt)
{
    for (int i = 0; i < count; ++i)
        clock.tick(dt);
}

// ---- timers and waits ------------------------------------------------------------------------

struct WaitCase
{
    const char *name;
    double seconds;
    double scale;
    double dt;
    // Counted in real ticks, so the time scale matters: at scale 2, ticks of 0.1 s add 0.2 s each,
    // four of them reach 0.8 s, and the fifth brings a wait of 1 s to its end.
    int ticksBeforeDue; // ticks that must not resume it; the next one must
};

class WaitTiming : public ::testing::TestWithParam<WaitCase>
{};

TEST_P(WaitTiming, ResumesOnTheFirstTickAtOrPastItsDueTime)
{
    const WaitCase &c = GetParam();
    FrameClock clock;
    clock.setTimeScale(c.scale);
    bool fired = false;
    clock.after(c.seconds, [&] { fired = true; });
    tickTimes(clock, c.ticksBeforeDue, c.dt);
    // With a count of 0 this check comes straight after scheduling, and proves that even a zero or
    // negative wait does not run its callback inside after().
    EXPECT_FALSE(fired);
    clock.tick(c.dt);
    EXPECT_TRUE(fired);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitTiming,
    ::testing::Values(WaitCase{"ThreeTenths", 0.3, 1.0, 0.1, 2},       // 0.1 * 3 rounds below 0.3
                      WaitCase{"OneSecondInTenths", 1.0, 1.0, 0.1, 9}, // ten 0.1 s sum to 0.9999...
                      WaitCase{"ZeroStillWaitsAFrame", 0.0, 1.0, 0.016, 0},
                      WaitCase{"NegativeStillWaitsAFrame", -1.0, 1.0, 0.016, 0},
                      WaitCase{"DoubleSpeedHalvesRealTime", 1.0, 2.0, 0.1, 4},
                      WaitCase{"HalfSpeedDoublesRealTime", 0.5, 0.5, 0.25, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FrameClock, TimeScaleZeroFreezesTimeAndTimers)
{
    FrameClock clock;
    bool fired = false;
    clock.after(0.5, [&] { fired = true; });
    clock.setTimeScale(0);
    // These ticks add up to 10 real seconds, but each is multiplied by zero, so the timer of 0.5 s
    // comes no closer.
    tickTimes(clock, 100, 0.1);
    EXPECT_FALSE(fired);
    EXPECT_DOUBLE_EQ(clock.time(), 0.0);
    EXPECT_FALSE(clock.secondsUntilDue().has_value()); // nothing can come due while time stands still
    clock.setTimeScale(1);
    clock.tick(0.5);
    EXPECT_TRUE(fired);
}

TEST(FrameClock, DueTimersFireEarliestFirstAndNewOnesWaitForTheNextTick)
{
    FrameClock clock;
    std::vector<std::string> order;
    clock.after(0.2, [&] {
        order.push_back("b");
        clock.after(0, [&] { order.push_back("added-in-tick"); });
    });
    clock.after(0.1, [&] { order.push_back("a"); });
    clock.after(0.3, [&] { order.push_back("c"); });
    // Both the 0.2 s and the 0.1 s timer are overdue after this one tick. They run by due time,
    // not in the order they were added. The timer added with a delay of 0 is due at once, yet it
    // must wait for the next tick, otherwise a callback that reschedules itself could keep a tick
    // from ending.
    clock.tick(0.25);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    // The clock now stands at 0.26, so the timer due at 0.3 is still pending and "c" stays out of
    // the list.
    clock.tick(0.01);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "added-in-tick"}));
}

TEST(FrameClock, CancelledTimerNeverFires)
{
    FrameClock clock;
    bool fired = false;
    TimerId id = clock.after(0.1, [&] { fired = true; });
    clock.cancelTimer(id);
    clock.tick(1);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(clock.idle());
}

// ---- frame callbacks ---------------------------------------------------------------------------

TEST(FrameClock, FrameCallbacksGetTheScaledDurationAndCanRemoveThemselves)
{
    FrameClock clock;
    clock.setTimeScale(2);
    std::vector<double> seen;
    // Declared ahead of the callback, which captures it by reference. This works because
    // addFrameCallback() does not run the callback itself, so the id is assigned before the first
    // tick needs it.
    FrameCallbackId id = 0;
    id = clock.addFrameCallback([&](double dt) {
        seen.push_back(dt);
        if (seen.size() == 2)
            clock.removeFrameCallback(id);
    });
    // Four ticks but two calls: the callback removes itself during the second one, while the clock
    // is still working through that tick.
    tickTimes(clock, 4, 0.1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0], 0.2);
    EXPECT_TRUE(clock.idle());
}

TEST(FrameClock, PassiveFrameCallbackRunsOnTicksButKeepsNoFramesComing)
{
    FrameClock clock;
    int runs = 0;
    // The false marks the callback as passive. It runs whenever a tick happens, but it does not
    // count as work, so a driver may sleep while it is registered.
    clock.addFrameCallback([&](double) { ++runs; }, false);
    EXPECT_TRUE(clock.idle());
    EXPECT_FALSE(clock.secondsUntilDue().has_value());
    clock.tick(0.016);
    EXPECT_EQ(runs, 1);
}

// ---- idleness ---------------------------------------------------------------------------------

TEST(FrameClock, SecondsUntilDueTellsTheDriverHowLongItMaySleep)
{
    FrameClock clock;
    EXPECT_TRUE(clock.idle());
    EXPECT_FALSE(clock.secondsUntilDue().has_value());

    clock.setTimeScale(0.5);
    TimerId timer = clock.after(3, [] {});
    EXPECT_FALSE(clock.idle());
    ASSERT_TRUE(clock.secondsUntilDue().has_value());
    // The timer needs 3 s of scaled time, and at scale 0.5 that takes 3 / 0.5 = 6 real seconds.
    EXPECT_DOUBLE_EQ(*clock.secondsUntilDue(), 6.0); // real seconds at half speed

    auto tween = clock.tween(0.f, 1.f, 1.0, [](float) {});
    // A running tween has to be updated on every frame, so it overrides the distant timer and the
    // answer drops to zero.
    EXPECT_DOUBLE_EQ(*clock.secondsUntilDue(), 0.0);
    tween.kill();
    clock.cancelTimer(timer);
    EXPECT_TRUE(clock.idle());
}

TEST(FrameClock, WakeUpHandlerRunsForSchedulingOutsideATickOnly)
{
    FrameClock clock;
    int wakeUps = 0;
    clock.setWakeUpHandler([&] { ++wakeUps; });
    clock.after(0.1, [&] { clock.after(0.1, [] {}); }); // scheduled inside a tick
    EXPECT_EQ(wakeUps, 1);
    // The outer timer fires here and schedules another one. The handler stays silent, since the
    // driver is already awake and can ask for the next due time after the tick.
    clock.tick(0.2);
    EXPECT_EQ(wakeUps, 1);
    clock.tween(0.f, 1.f, 1.0, [](float) {});
    EXPECT_EQ(wakeUps, 2);
}

// ---- routines ---------------------------------------------------------------------------------

Routine waitsThenNotes(FrameClock &clock, std::vector<std::string> &log)
{
    log.push_back("start");
    co_await clock.wait(0.5);
    log.push_back("after wait");
    co_await clock.nextFrame();
    log.push_back("after frame");
}

TEST(Routine, RunsAtOnceUpToItsFirstWaitThenOnTheClock)
{
    FrameClock clock;
    ClockScope scope(clock);
    std::vector<std::string> log;
    RoutineId id = scope.start(waitsThenNotes(clock, log));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(scope.isRunning(id));
    clock.tick(0.4);
    EXPECT_EQ(log.size(), 1u);
    clock.tick(0.1);
    EXPECT_EQ(log.back(), "after wait");
    // A tick of zero length moves no time but still counts as a frame, which is enough to resume
    // nextFrame().
    clock.tick(0.0);
    EXPECT_EQ(log.back(), "after frame");
    EXPECT_FALSE(scope.isRunning(id));
    EXPECT_TRUE(clock.idle());
}

Routine child(FrameClock &clock, std::vector<std::string> &log)
{
    log.push_back("child start");
    co_await clock.wait(1);
    log.push_back("child end");
}

// Awaiting a Routine starts the child at once, runs it to its first wait, and resumes the parent
// when the child has ended.
Routine parent(FrameClock &clock, std::vector<std::string> &log)
{
    co_await child(clock, log);
    log.push_back("parent resumed");
    co_await child(clock, log);
    log.push_back("parent end");
}

TEST(Routine, AwaitingAChildContinuesWhenTheChildEnds)
{
    FrameClock clock;
    ClockScope scope(clock);
    std::vector<std::string> log;
    scope.start(parent(clock, log));
    // One tick ends the first child, resumes the parent and starts the second child. The new wait
    // counts from the current time, so it is not used up by this same tick.
    clock.tick(1);
    EXPECT_EQ(log, (std::vector<std::string>{"child start", "child end", "parent resumed", "child start"}));
    clock.tick(1);
    EXPECT_EQ(log.back(), "parent end");
}

// Placed as a local in a coroutine, it reports when the coroutine's locals are destroyed, whether
// the body ran to its end, was cancelled at a wait or was left by an exception.
struct DestructionMark
{
    bool *destroyed;
    ~DestructionMark() { *destroyed = true; }
};

// The wait is long but finite. The two flags tell the outcomes apart: a cancelled routine sets
// destroyed alone, while one that ran to its end sets both.
Routine waitsForever(FrameClock &clock, bool &destroyed, bool &reachedEnd)
{
    DestructionMark mark{&destroyed};
    co_await clock.wait(1000);
    reachedEnd = true;
}

TEST(Routine, DestroyingTheScopeCancelsItsRoutinesAndWithdrawsTheirWaits)
{
    FrameClock clock;
    bool destroyed = false, reachedEnd = false;
    {
        ClockScope scope(clock);
        scope.start(waitsForever(clock, destroyed, reachedEnd));
        EXPECT_FALSE(clock.idle());
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(clock.idle());
    // Goes well past the 1000 s wait. A wait left behind in the clock would now try to resume a
    // coroutine that no longer exists.
    clock.tick(2000);
    EXPECT_FALSE(reachedEnd);
}

TEST(Routine, StoppingOneRoutineLeavesTheOthers)
{
    FrameClock clock;
    ClockScope scope(clock);
    bool destroyedA = false, endA = false, destroyedB = false, endB = false;
    RoutineId a = scope.start(waitsForever(clock, destroyedA, endA));
    scope.start(waitsForever(clock, destroyedB, endB));
    scope.stop(a);
    // Exactly the length of the wait, so the second routine finishes normally while the stopped
    // one must not reach its end.
    clock.tick(1000);
    EXPECT_TRUE(destroyedA);
    EXPECT_FALSE(endA);
    EXPECT_TRUE(endB);
}

// A screen whose routine destroys the screen itself, as a routine that loads another screen does.
struct Screen
{
    ClockScope scope;
    explicit Screen(FrameClock &clock) : scope(clock) {}
};

Routine destroysItsOwner(FrameClock &clock, std::unique_ptr<Screen> &screen, bool &destroyed,
                         std::vector<std::string> &log)
{
    DestructionMark mark{&destroyed};
    co_await clock.wait(0.1);
    log.push_back("before");
    // Destroys the scope that owns this very coroutine while it is running. Its frame cannot be
    // freed under the running code, so the cancellation takes effect at the next co_await. Until
    // then the body may use only what outlives the screen, here the clock and the log of the test.
    screen.reset();
    log.push_back("still running after owner gone");
    co_await clock.wait(0.1);
    log.push_back("must not run");
}

TEST(Routine, RoutineThatDestroysItsOwnerEndsAtItsNextWait)
{
    FrameClock clock;
    auto screen = std::make_unique<Screen>(clock);
    bool destroyed = false;
    std::vector<std::string> log;
    screen->scope.start(destroysItsOwner(clock, screen, destroyed, log));
    clock.tick(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "still running after owner gone"}));
    // Already true after the same tick: the routine was destroyed on reaching its second wait, not
    // when that wait would have come due.
    EXPECT_TRUE(destroyed);
    clock.tick(1);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(clock.idle());
}

Routine throwsAfterAWait(FrameClock &clock, bool &destroyed)
{
    DestructionMark mark{&destroyed};
    // The wait moves the exception out of start() and into a later tick(), which is the call that
    // must not let it escape.
    co_await clock.nextFrame();
    throw std::runtime_error("boom");
}

TEST(Routine, ExceptionEndsTheRoutineWithoutEscaping)
{
    FrameClock clock;
    ClockScope scope(clock);
    bool destroyed = false;
    RoutineId id = scope.start(throwsAfterAWait(clock, destroyed));
    EXPECT_NO_THROW(clock.tick(0.016));
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(scope.isRunning(id));
}

// The co_return makes this function a coroutine even though it never waits.
Routine endsAtOnce(int &runs)
{
    ++runs;
    co_return;
}

TEST(Routine, RoutineWithoutWaitsFinishesInsideStart)
{
    FrameClock clock;
    ClockScope scope(clock);
    int runs = 0;
    // The routine is already over when start() returns, so the id refers to something finished,
    // and asking about it must simply give false.
    RoutineId id = scope.start(endsAtOnce(runs));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(scope.isRunning(id));
}

// ---- tweens -----------------------------------------------------------------------------------

TEST(Tween, FloatFollowsItsEaseAndCompletesOnce)
{
    struct Case
    {
        Ease ease;
        double atHalf;
    };
    // Halfway through, Linear gives 0.5, OutQuad 1 - 0.5 * 0.5 = 0.75 and InQuad 0.5 * 0.5 = 0.25,
    // each multiplied by the range of 10.
    for (Case c : {Case{Ease::Linear, 5.0}, Case{Ease::OutQuad, 7.5}, Case{Ease::InQuad, 2.5},
                   Case{Ease::InOutQuad, 5.0}}) {
        FrameClock clock;
        float value = -1;
        int completions = 0;
        // The returned handle is dropped at the end of the statement, and the tween still plays:
        // the clock keeps it alive, not the handle.
        clock.tween(0.f, 10.f, 1.0, [&](float v) { value = v; }).setEase(c.ease).onComplete([&] {
            ++completions;
        });
        EXPECT_EQ(value, -1) << "nothing is set before the first tick";
        clock.tick(0.5);
        EXPECT_NEAR(value, c.atHalf, 1e-4) << int(c.ease);
        clock.tick(0.5);
        EXPECT_FLOAT_EQ(value, 10.f);
        // One tick beyond the end, to show that a finished tween neither writes nor completes a
        // second time.
        clock.tick(0.5);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(clock.idle());
    }
}

TEST(Tween, OutBackOvershootsAndLandsOnTheTarget)
{
    FrameClock clock;
    float peak = 0, value = 0;
    clock
        .tween(0.f, 1.f, 1.0,
               [&](float v) {
                   value = v;
                   peak = std::max(peak, v);
               })
        .setEase(Ease::OutBack);
    // Twenty steps of 0.05 s cover the whole second. The steps are fine enough to catch the
    // overshoot, which a single tick to the end would skip.
    tickTimes(clock, 20, 0.05);
    EXPECT_GT(peak, 1.05f);
    EXPECT_FLOAT_EQ(value, 1.f);
}

TEST(Tween, DelayHoldsTheStartAndLoopsRunRestartOrYoyo)
{
    struct Case
    {
        LoopType type;
        std::vector<float> expected; // after each tick of 0.5 s
    };
    // The fourth value falls on the border between the two loops. Restart already shows the start
    // of the second loop, 0, while Yoyo shows the turning point, 10. At the end Restart rests at
    // 10, but Yoyo has come back to 0.
    for (const Case &c :
         {Case{LoopType::Restart, {-1, 0, 5, 0, 5, 10, 10}}, Case{LoopType::Yoyo, {-1, 0, 5, 10, 5, 0, 0}}}) {
        FrameClock clock;
        float value = -1;
        int completions = 0;
        clock.tween(0.f, 10.f, 1.0, [&](float v) { value = v; })
            .setEase(Ease::Linear)
            .setDelay(0.5)
            .setLoops(2, c.type)
            .onComplete([&] { ++completions; });
        clock.tick(0.25); // inside the delay
        EXPECT_EQ(value, -1);
        clock.tick(0.25);
        // Starts at 1 because the first expected value was checked inside the delay. At this point
        // 0.5 s have passed, so the delay is just over and the tween stands at its start.
        for (std::size_t i = 1; i < c.expected.size(); ++i) {
            EXPECT_NEAR(value, c.expected[i], 1e-4) << "step " << i << " loop type " << int(c.type);
            clock.tick(0.5);
        }
        EXPECT_EQ(completions, 1);
    }
}

TEST(Tween, EndlessLoopsNeverComplete)
{
    FrameClock clock;
    bool completed = false;
    auto tween = clock.tween(0.f, 1.f, 0.1, [](float) {}).setLoops(-1).onComplete([&] { completed = true; });
    // Amounts to 25 s, or 250 passes of a tween of 0.1 s.
    tickTimes(clock, 500, 0.05);
    EXPECT_TRUE(tween.isActive());
    EXPECT_FALSE(completed);
}

TEST(Tween, KillStopsWithoutCompletingUnlessAsked)
{
    for (bool complete : {false, true}) {
        FrameClock clock;
        float value = 0;
        bool completed = false;
        auto tween =
            clock.tween(0.f, 10.f, 1.0, [&](float v) { value = v; }).setEase(Ease::Linear).onComplete([&] {
                completed = true;
            });
        clock.tick(0.3);
        // Killed at 0.3 s, the tween leaves the value at 3. With complete set to true it first
        // jumps to the end value 10 and runs its completion callback.
        tween.kill(complete);
        clock.tick(0.3);
        EXPECT_FALSE(tween.isActive());
        EXPECT_EQ(completed, complete);
        EXPECT_NEAR(value, complete ? 10.f : 3.f, 1e-4);
        tween.setDelay(1).kill(); // a dead handle is harmless
    }
}

TEST(Tween, PointAndColourInterpolateEveryComponent)
{
    FrameClock clock;
    QPointF point;
    QColor colour;
    // The y part runs downwards, from 100 to 0, so a tween that assumed growing values would fail
    // here.
    clock.tween(QPointF(0, 100), QPointF(50, 0), 1.0, [&](QPointF p) { point = p; }).setEase(Ease::Linear);
    clock.tween(QColor(0, 0, 0, 0), QColor(255, 100, 50, 255), 1.0, [&](QColor c) { colour = c; })
        .setEase(Ease::Linear);
    clock.tick(0.5);
    EXPECT_NEAR(point.x(), 25, 1e-6);
    EXPECT_NEAR(point.y(), 50, 1e-6);
    EXPECT_NEAR(colour.redF(), 0.5, 0.01);
    // The green channel ends at 100 of 255, so halfway it is about 0.196. The tolerance of 0.01
    // leaves room for rounding to 8 bits, where one step is about 0.004.
    EXPECT_NEAR(colour.greenF(), 100 / 255.0 / 2, 0.01);
    EXPECT_NEAR(colour.alphaF(), 0.5, 0.01);
}

TEST(Tween, ColourClampsAnOvershootingEase)
{
    FrameClock clock;
    QColor colour;
    clock.tween(QColor(0, 0, 0), QColor(255, 255, 255), 1.0, [&](QColor c) { colour = c; })
        .setEase(Ease::OutBack);
    // At this point OutBack is past its target, so an unclamped white would need components above
    // 1. A default QColor is invalid, so the validity check also proves that the setter ran.
    clock.tick(0.6);
    EXPECT_TRUE(colour.isValid());
    EXPECT_LE(colour.redF(), 1.0);
}

TEST(Tween, LinkedTweenDiesWithItsObject)
{
    FrameClock clock;
    auto object = std::make_unique<QObject>();
    int writes = 0;
    auto tween = clock.tween(0.f, 1.f, 1.0, [&](float) { ++writes; }).linkTo(object.get());
    clock.tick(0.1);
    object.reset();
    // The tween notices here that its object is gone, and ends before calling the setter, so the
    // count stays at 1.
    clock.tick(0.1);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(tween.isActive());
}

TEST(Tween, ASetterThatKillsItsOwnTweenEndsIt)
{
    FrameClock clock;
    // Declared before the tween is made so that the setter can capture it by reference. The setter
    // does not run before the first tick, and by then the handle has been assigned.
    TweenHandle tween;
    int writes = 0;
    bool completed = false;
    tween = clock
                .tween(0.f, 1.f, 1.0,
                       [&](float) {
                           ++writes;
                           tween.kill();
                       })
                .onComplete([&] { completed = true; });
    tickTimes(clock, 3, 0.5);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(completed);
}

// ---- sequences --------------------------------------------------------------------------------

TEST(Sequence, PlaysItsPartsInOrderWithIntervalsCallbacksAndJoins)
{
    FrameClock clock;
    float a = 0, b = 0, c = 0;
    std::vector<std::string> events;
    auto tweenA = clock.tween(0.f, 1.f, 1.0, [&](float v) { a = v; }).setEase(Ease::Linear);
    tweenA.onComplete([&] { events.push_back("a done"); });
    auto tweenB = clock.tween(0.f, 1.f, 1.0, [&](float v) { b = v; }).setEase(Ease::Linear);
    auto tweenC = clock.tween(0.f, 1.f, 0.5, [&](float v) { c = v; }).setEase(Ease::Linear);
    Sequence sequence = clock.sequence();
    // Parts are laid end to end: tweenA from 0 to 1, the callback at 1, a pause until 1.5, then
    // tweenB until 2.5. join() starts tweenC together with the part appended last, so it runs from
    // 1.5 to 2.0 and adds nothing to the total.
    sequence.append(tweenA)
        .appendCallback([&] { events.push_back("callback"); })
        .appendInterval(0.5)
        .append(tweenB)
        .join(tweenC);
    sequence.onComplete([&] { events.push_back("sequence done"); });
    EXPECT_DOUBLE_EQ(sequence.duration(), 2.5);

    clock.tick(0.5);
    EXPECT_NEAR(a, 0.5, 1e-6);
    EXPECT_EQ(b, 0);
    // The end of tweenA and the callback fall on the same moment, 1.0, and must still run in the
    // order in which they were appended.
    clock.tick(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"a done", "callback"}));
    clock.tick(0.75); // 1.75: b and c started together at 1.5
    EXPECT_NEAR(b, 0.25, 1e-6);
    EXPECT_NEAR(c, 0.5, 1e-6);
    clock.tick(0.75);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_FLOAT_EQ(c, 1);
    EXPECT_EQ(events.back(), "sequence done");
    EXPECT_TRUE(clock.idle());
}

TEST(Sequence, LoopingRewindsItsPartsAndRepeatsItsCallbacks)
{
    FrameClock clock;
    float value = 0;
    int callbacks = 0;
    auto tween = clock.tween(0.f, 1.f, 1.0, [&](float v) { value = v; }).setEase(Ease::Linear);
    Sequence sequence = clock.sequence();
    sequence.appendInterval(0.5).append(tween).appendCallback([&] { ++callbacks; });
    sequence.setLoops(3);
    // One loop lasts 0.5 + 1.0 = 1.5 s, with the callback at its end. At 1.4 the tween has run for
    // 0.9 s and the callback is still ahead.
    clock.tick(1.4);
    EXPECT_NEAR(value, 0.9, 1e-6);
    EXPECT_EQ(callbacks, 0);
    clock.tick(0.35); // second loop, inside the interval: the tween is back at its start
    EXPECT_FLOAT_EQ(value, 0.f);
    EXPECT_EQ(callbacks, 1);
    // The clock reaches 3.0, the end of the second loop. The callback there must run once, neither
    // skipped nor repeated when the third loop begins.
    clock.tick(1.25); // exactly on the boundary to the third loop
    EXPECT_EQ(callbacks, 2);
    // Jumps from 3.0 to 5.0, past the end of the third and last loop at 4.5, so the sequence is
    // over as well.
    clock.tick(2.0); // a big step over a loop's end still runs the callback at that end
    EXPECT_EQ(callbacks, 3);
    EXPECT_FALSE(sequence.isActive());
}

TEST(Sequence, ATweenBelongsToOneSequenceOnly)
{
    FrameClock clock;
    float value = 0;
    auto tween = clock.tween(0.f, 1.f, 1.0, [&](float v) { value = v; });
    Sequence first = clock.sequence();
    Sequence second = clock.sequence();
    first.append(tween);
    // The tween already has an owner, so this call is ignored and the second sequence stays empty
    // with a duration of 0.
    second.append(tween);
    EXPECT_DOUBLE_EQ(first.duration(), 1.0);
    EXPECT_DOUBLE_EQ(second.duration(), 0.0);
}

// ---- scopes -----------------------------------------------------------------------------------

TEST(ClockScope, DestroyingItStopsEverythingItStarted)
{
    FrameClock clock;
    int frames = 0, timers = 0, writes = 0;
    bool completed = false;
    auto outside = clock.tween(0.f, 1.f, 10.0, [](float) {});
    {
        ClockScope scope(clock);
        scope.addFrameCallback([&](double) { ++frames; });
        scope.after(0.5, [&] { ++timers; });
        scope.tween(0.f, 1.f, 1.0, [&](float) { ++writes; }).onComplete([&] { completed = true; });
        auto seqTween = scope.tween(QPointF(), QPointF(1, 1), 1.0, [&](QPointF) { ++writes; });
        scope.sequence().append(seqTween);
        clock.tick(0.1);
    }
    // Read after the scope has ended, so the check below catches writes made by later ticks,
    // however many the single tick inside made.
    const int writesBefore = writes;
    tickTimes(clock, 20, 0.1);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(timers, 0);
    EXPECT_EQ(writes, writesBefore);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(outside.isActive()) << "what the scope did not start is left alone";
}

TEST(ClockScope, OutlivingItsClockIsHarmless)
{
    bool destroyed = false, reachedEnd = false;
    auto clock = std::make_unique<FrameClock>();
    ClockScope scope(*clock);
    scope.start(waitsForever(*clock, destroyed, reachedEnd));
    auto tween = scope.tween(0.f, 1.f, 1.0, [](float) {});
    // Ends the clock while the scope still holds a waiting routine and a tween. The handle must
    // report the tween as inactive, and stopAll() must still destroy the coroutine without
    // touching the clock.
    clock.reset();
    EXPECT_FALSE(tween.isActive());
    scope.stopAll();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(reachedEnd);
}

} // namespace
