#pragma once

// The find-a-game waiting indicator: four pictures that chase each other round a closed square
// path, each through the other three's start points and back to its own, one lap every moveSpeed
// seconds, repeated without end on the frame clock. At every moment the four stand on four
// different points of the same cycle.

#include "platform/clock/Ease.h"
#include "platform/ui/Elements.h"

#include <array>

namespace pavonex::lobby {

class FindGame : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *img1 READ img1 CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *img2 READ img2 CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *img3 READ img3 CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *img4 READ img4 CONSTANT)
public:
    explicit FindGame(ui::UiElement *parent = nullptr, const QString &name = QStringLiteral("findGame"));

    // Takes the pictures' current positions and starts the lap (again, when called again).
    void Start();

    ui::ImageElement *img1() const { return imgs[0]; }
    ui::ImageElement *img2() const { return imgs[1]; }
    ui::ImageElement *img3() const { return imgs[2]; }
    ui::ImageElement *img4() const { return imgs[3]; }

    std::array<ui::ImageElement *, 4> imgs{};
    std::array<QPointF, 4> pos{};
    double moveSpeed = 2.4; // seconds per lap
    platform::Ease effect = platform::Ease::InOutQuad;

private:
    void stopLaps();
};

} // namespace pavonex::lobby
