// The two match clocks: the hand-driven one the tests use and the QTimer one the server runs on
// behave alike: nothing runs inside schedule(), due timers run, cancelled ones never; the manual one
// runs them in the order of their due time.

#include "game_Support.h"
#include "server/match/MatchClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace pavonex::server;
using namespace std::chrono_literals;

namespace {

// Schedules three timers (one cancelled) and one that schedules another; returns what ran, in order.
void scheduleScript(MatchClock &clock, std::vector<int> &ran)
{
    clock.schedule(2ms, [&] { ran.push_back(2); });
    const MatchClock::TimerId cancelled = clock.schedule(1ms, [&] { ran.push_back(-1); });
    clock.schedule(0ms, [&] {
        ran.push_back(0);
        clock.schedule(0ms, [&] { ran.push_back(10); });
    });
    clock.schedule(2ms, [&] { ran.push_back(3); });
    clock.cancel(cancelled);
    clock.cancel(cancelled); // twice is harmless
    EXPECT_TRUE(ran.empty()) << "nothing runs inside schedule()";
}

const std::vector<int> kExpectedOrder = {0, 10, 2, 3};

} // namespace

TEST(MatchClock, ManualClockRunsDueTimersInOrderAtTheirMoment)
{
    ManualMatchClock clock;
    std::vector<int> ran;
    std::vector<std::int64_t> at;
    clock.schedule(5ms, [&] { at.push_back(clock.now().count()); });
    scheduleScript(clock, ran);
    clock.advance(3ms);
    EXPECT_EQ(ran, kExpectedOrder);
    clock.advance(2ms);
    EXPECT_EQ(at, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(clock.now().count(), 5);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(MatchClock, RealClockRunsEveryTimerButTheCancelledOne)
{
    auto clock = std::make_unique<RealMatchClock>();
    std::vector<int> ran;
    scheduleScript(*clock, ran);
    ASSERT_TRUE(pavonex::server::testing::waitUntil([&] { return ran.size() >= kExpectedOrder.size(); }));
    // Real timers due close together may run in either order; what was scheduled all ran, once.
    std::vector<int> sorted = ran;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 2, 3, 10}));
    // A timer still pending when the clock goes never runs.
    bool late = false;
    clock->schedule(0ms, [&] { late = true; });
    clock.reset();
    pavonex::server::testing::waitUntil([] { return false; }, 20);
    EXPECT_FALSE(late);
}
