// The endless banner carousel and the spinner on a hand-ticked clock: the advance every three
// seconds, items wrapping so one is always in view, snapping after a drag in the direction of the last
// movement, a single item that stays still, rest between advances, and a spinner that turns only while shown.

#include "platform/clock/FrameClock.h"
#include "services/carousel/UI_InfiniteScroll.h"
#include "services/feedback/RotateForever.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pavonex;
using carousel::PagingGroup;
using carousel::UI_InfiniteScroll;

namespace {

constexpr qreal kOffset = 1000;

struct Strip
{
    explicit Strip(int items)
    {
        for (int i = 0; i < items; ++i)
            new ui::UiElement(scroll.contentView, QStringLiteral("item %1").arg(i));
        scroll.Init();
    }
    void tick(double seconds)
    {
        for (double t = 0; t < seconds - 1e-9; t += 0.02) {
            platform::FrameClock::main().tick(0.02);
            elapsed += 0.02;
        }
    }
    // On to this many seconds after the start.
    void tickTo(double seconds) { tick(seconds - elapsed); }
    double elapsed = 0;
    // The items whose centre is inside the view (one item wide).
    int inView() const
    {
        int count = 0;
        for (const ui::UiElement *item : scroll.items()) {
            const qreal x = item->position().x() + scroll.contentOffset();
            if (std::abs(x) < kOffset / 2)
                ++count;
        }
        return count;
    }
    ui::UiElement root;
    UI_InfiniteScroll scroll{&root, QStringLiteral("banners"), kOffset};
};

} // namespace

TEST(Carousel, TwoItemsAdvanceEveryThreeSecondsAndAlwaysShowOne)
{
    Strip strip(2);
    ASSERT_TRUE(strip.scroll.started());
    EXPECT_TRUE(strip.scroll.advancePending());
    for (int advance = 1; advance <= 5; ++advance) {
        strip.tickTo(3.0 * advance - 0.2);
        EXPECT_EQ(strip.scroll.pageIndex, advance - 1);
        strip.tickTo(3.0 * advance + 0.45);
        EXPECT_EQ(strip.scroll.pageIndex, advance);
        EXPECT_NEAR(strip.scroll.position(), advance * 1.0, 1e-3);
        EXPECT_EQ(strip.inView(), 1) << "after advance " << advance;
    }
}

TEST(Carousel, BetweenAdvancesOnlyATimerWaits)
{
    Strip strip(3);
    strip.tick(3.5); // one advance and its move are over
    const std::optional<double> due = platform::FrameClock::main().secondsUntilDue();
    ASSERT_TRUE(due);
    EXPECT_GT(*due, 2.0);
}

TEST(Carousel, ADragSnapsToAWholeItemInTheDirectionOfItsLastMovement)
{
    struct Case
    {
        qreal to;       // where the drag leaves the position
        qreal lastMove; // the drag's last movement, in position units
        int page;       // where it snaps
    };
    for (const Case c :
         {Case{0.4, +0.05, 2}, Case{0.4, -0.05, 1}, Case{0.7, +0.01, 3}, Case{0.7, -0.01, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.to << " " << c.lastMove);
        Strip strip(4);
        strip.scroll.dragBegin();
        EXPECT_FALSE(strip.scroll.advancePending());
        strip.scroll.setScrollPosition(c.to - c.lastMove);
        strip.scroll.setScrollPosition(c.to);
        strip.scroll.dragEnd();
        EXPECT_EQ(strip.scroll.pageIndex, c.page);
        strip.tick(0.4);
        EXPECT_NEAR(strip.scroll.position(), c.page / 3.0, 1e-3);
        EXPECT_TRUE(strip.scroll.advancePending());
        EXPECT_EQ(strip.inView(), 1);
    }
}

TEST(Carousel, ASingleItemStaysStillAndCannotBeDragged)
{
    Strip strip(1);
    EXPECT_TRUE(strip.scroll.started());
    EXPECT_FALSE(strip.scroll.draggable());
    EXPECT_FALSE(strip.scroll.advancePending());
    strip.scroll.dragBy(-500);
    strip.tick(7);
    EXPECT_EQ(strip.scroll.position(), 0);
    EXPECT_EQ(strip.scroll.pageIndex, 0);
}

TEST(Carousel, PageDotsMarkOnlyAPageThatExistsAndChangeOnlyWithThePage)
{
    ui::UiElement root;
    PagingGroup dots(&root);
    dots.setPages(3);
    dots.setActivePage(1);
    EXPECT_EQ(dots.dot(1)->source(), PagingGroup::kActiveDot);
    // The same page again, as the carousel reports it on each frame of a slide: no dot changes.
    int changes = 0;
    for (int i = 0; i < 3; ++i)
        QObject::connect(dots.dot(i), &ui::ImageElement::sourceChanged, [&changes] { ++changes; });
    dots.setActivePage(1);
    EXPECT_EQ(changes, 0);
    dots.setActivePage(5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dots.dot(i)->source(), PagingGroup::kInactiveDot) << i;
    EXPECT_EQ(dots.ActivePage(), 5);
}

TEST(Spinner, TurnsClockwiseAtHalfATurnASecondWhileShownAndRestartsWithoutAJump)
{
    ui::UiElement root;
    feedback::RotateForever spinner(&root, QStringLiteral("spinner"));
    auto tick = [](double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05)
            platform::FrameClock::main().tick(0.05);
    };
    tick(1);
    EXPECT_NEAR(spinner.rotation(), -180, 1);
    tick(19.5); // into the second lap: 20.5 s in all
    EXPECT_NEAR(std::fmod(spinner.rotation(), 360.0), -90, 10);
    EXPECT_GT(spinner.rotation(), -3600);
    root.setActive(false);
    EXPECT_EQ(spinner.rotation(), 0);
    EXPECT_FALSE(platform::FrameClock::main().secondsUntilDue().has_value() &&
                 *platform::FrameClock::main().secondsUntilDue() == 0)
        << "a hidden spinner asks for no frames";
}

TEST(Carousel, AFingerThatStopsBeforeLiftingStillSnapsTheWayItMoved)
{
    Strip strip(2);
    strip.scroll.dragBegin();
    strip.scroll.dragBy(-300);
    strip.scroll.dragBy(-130);
    strip.scroll.dragBy(0); // the last report of the finger, where it already was
    strip.scroll.dragEnd();
    EXPECT_EQ(strip.scroll.pageIndex, 1);
    strip.tick(0.4);
    EXPECT_NEAR(strip.scroll.position(), 1.0, 1e-3);
}
