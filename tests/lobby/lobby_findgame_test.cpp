// The find-a-game waiting indicator on a hand-ticked clock: the four pictures always stand on four
// different points of the same square, each passes through the others' start points, and a lap
// ends where the next begins.

#include "lobby/FindGame.h"
#include "platform/clock/FrameClock.h"

#include <QLineF>

#include <gtest/gtest.h>

#include <set>

using namespace pavonex;

TEST(FindGame, FourPicturesChaseRoundTheSquareWithoutMeeting)
{
    ui::UiElement root;
    lobby::FindGame indicator(&root);
    indicator.Start();
    const std::array<QPointF, 4> start = indicator.pos;
    std::set<std::pair<int, int>> firstVisited;
    const double step = 0.02;
    for (double t = 0; t < indicator.moveSpeed * 2 - 1e-9; t += step) {
        platform::FrameClock::main().tick(step);
        std::set<std::pair<int, int>> points;
        for (ui::ImageElement *img : indicator.imgs)
            points.insert({int(std::lround(img->position().x())), int(std::lround(img->position().y()))});
        ASSERT_EQ(points.size(), 4u) << "at " << t;
        // The first picture comes by every corner.
        const QPointF p = indicator.img1()->position();
        for (const QPointF &corner : start)
            if (QLineF(p, corner).length() < 1)
                firstVisited.insert({int(corner.x()), int(corner.y())});
    }
    EXPECT_EQ(firstVisited.size(), 4u);
    // Two whole laps bring every picture home.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(QLineF(indicator.imgs[i]->position(), start[i]).length(), 1.0) << i;
    // Hidden, it stops.
    root.setActive(false);
    const QPointF still = indicator.img2()->position();
    platform::FrameClock::main().tick(0.5);
    EXPECT_EQ(indicator.img2()->position(), still);
}
