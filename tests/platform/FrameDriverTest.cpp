/*
 * Drives a FrameClock through a FrameDriver with time set by hand, checking when frames are asked
 * for and when the driver sleeps. FakeWindow counts the requests instead of drawing, so time moves
 * on only when a test changes it. Scheduling on the clock asks for a frame by itself, with no call
 * to the driver.
 */
#include "platform/clock/FrameDriver.h"
#include "platform/clock/FrameClock.h"

#include <gtest/gtest.h>

using namespace pavonex::platform;

namespace {

// A window whose frames and real time the test moves by hand.
struct FakeWindow
{
    // Must stay above the driver: members are initialised in order, and the driver's callbacks use
    // these through `this`.
    double now = 100;
    int frameRequests = 0;
    FrameClock clock;
    FrameDriver driver{clock, [this] { ++frameRequests; }, [this] { return now; }};

    void frameAfter(double seconds)
    {
        now += seconds;
        driver.frame();
    }
};

TEST(FrameDriver, SleepsWhileNothingIsDueAndAsksForFramesWhileSomethingPlays)
{
    FakeWindow window;
    window.frameAfter(0.016);
    EXPECT_TRUE(window.driver.sleeping());
    EXPECT_FALSE(window.driver.wakeUpInMs().has_value()) << "idle: no timer either";
    EXPECT_EQ(window.frameRequests, 0);

    window.clock.tween(0.f, 1.f, 0.05, [](float) {});
    EXPECT_FALSE(window.driver.sleeping()) << "scheduling woke it";
    EXPECT_EQ(window.frameRequests, 1);
    window.frameAfter(0.016);
    EXPECT_EQ(window.frameRequests, 2);
    // 0.016 + 0.05 = 0.066 s is past the tween's 0.05 s, so the count stays at 2.
    window.frameAfter(0.05); // the tween ends
    EXPECT_EQ(window.frameRequests, 2);
    EXPECT_TRUE(window.driver.sleeping());
}

TEST(FrameDriver, SleepsUntilTheNextWaitIsDue)
{
    FakeWindow window;
    bool fired = false;
    window.clock.after(3.0, [&] { fired = true; });
    window.frameAfter(0.016);
    ASSERT_TRUE(window.driver.wakeUpInMs().has_value());
    // The clock stands at 0.016 s, so 3.0 - 0.016 = 2.984 s remain.
    EXPECT_EQ(*window.driver.wakeUpInMs(), 2984);

    window.now += 2.984; // the timer fires
    window.driver.wakeUp();
    EXPECT_EQ(window.frameRequests, 2);
    window.frameAfter(0.001);
    EXPECT_TRUE(fired);
}

TEST(FrameDriver, TweenStartedAfterALongSleepStartsFromItsBeginning)
{
    FakeWindow window;
    window.frameAfter(0.016);
    window.now += 30; // a long quiet spell in the lobby
    float value = -1;
    window.clock.tween(0.f, 1.f, 1.0, [&](float v) { value = v; }).setEase(Ease::Linear);
    window.frameAfter(0.1);
    // Counting the sleep would put the 1 s tween at 30.1 s and end it at 1.
    EXPECT_NEAR(value, 0.1, 1e-6);
    EXPECT_NEAR(window.clock.time(), 30.116, 1e-6) << "the clock still followed real time";
}

TEST(FrameDriver, FrameDuringASleepCatchesUpWithoutJumpingTweens)
{
    FakeWindow window;
    window.frameAfter(0.016);
    window.now += 10;
    window.frameAfter(0.016); // a resize or a press
    EXPECT_NEAR(window.clock.time(), 10.032, 1e-6);
    EXPECT_NEAR(window.clock.deltaTime(), 1.0 / 60, 1e-6) << "one ordinary frame, not the whole sleep";
}

} // namespace
