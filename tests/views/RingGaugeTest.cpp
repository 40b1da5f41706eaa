// The turn ring drawn in a window: which part of the circle is painted for a fill, at the size
// it is shown (the views are scaled from design units), and the colour it is given.

#include "platform/ui/ViewEngine.h"

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

namespace pavonex {
namespace {

// A 200-unit ring in a 100-pixel window: the item is laid out at twice its shown size, as the
// client's views are.
constexpr const char *kWindow = R"(
import QtQuick
import Pavonex
Window {
    width: 100; height: 100; visible: true; color: "black"
    Item {
        width: 200; height: 200; scale: 0.5; transformOrigin: Item.TopLeft
        RingGauge { objectName: "ring"; anchors.fill: parent; color: "#00ff00"; lineWidth: 16; inset: 10 }
    }
})";

// Whether the ring's stroke is drawn at the clock position (degrees clockwise from twelve).
bool paintedAt(const QImage &shot, double degrees)
{
    const double radians = degrees * M_PI / 180;
    const double radius = (200.0 / 2 - 10) / 2; // the stroke's middle, in window pixels
    const int x = int(std::lround(50 + radius * std::sin(radians)));
    const int y = int(std::lround(50 - radius * std::cos(radians)));
    return qGreen(shot.pixel(x, y)) > 128;
}

TEST(RingGauge, DrainsClockwiseFromTheTopAtTheShownSize)
{
    QQmlApplicationEngine engine;
    ui::prepareViewEngine(engine);
    engine.loadData(kWindow);
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *ring = window->findChild<QQuickItem *>("ring");
    ASSERT_TRUE(ring);

    const struct
    {
        double fill;
        double degrees;
        bool painted;
    } cases[] = {
        {1.0, 45, true},  {1.0, 315, true}, // full: all round
        {0.5, 45, true},  {0.5, 135, true},  {0.5, 225, false},  {0.5, 315, false},
        {0.25, 30, true}, {0.25, 60, true},  {0.25, 120, false}, {0.25, 330, false},
        {0.0, 45, false}, {0.0, 225, false}, // empty: nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill << " at " << c.degrees << " degrees");
        ring->setProperty("fill", c.fill);
        QTest::qWait(30);
        const QImage shot = window->grabWindow();
        ASSERT_EQ(shot.size(), QSize(100, 100) * window->effectiveDevicePixelRatio());
        EXPECT_EQ(paintedAt(shot, c.degrees), c.painted);
    }
    // Painted into a texture of the shown pixels, not of the 200 design units.
    EXPECT_EQ(qobject_cast<QQuickPaintedItem *>(ring)->textureSize(), QSize(100, 100));
}

} // namespace
} // namespace pavonex
