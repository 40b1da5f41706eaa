/*
 * Turns a tween's progress into eased progress with one closed formula per curve and no state
 * between calls. Input is clamped to 0..1 before a curve is chosen, so slight overruns land on the
 * end value.
 */
#include "platform/clock/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pavonex::platform {

namespace {

constexpr double kBack = 1.70158;

// Four parabolas, each meeting the next at height 1. For t = 0.5 the second applies: 0.5 - 1.5 /
// 2.75 is about -0.045, which gives about 0.766.
double outBounce(double t)
{
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

} // namespace

double applyEase(Ease ease, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    constexpr double pi = std::numbers::pi;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2 - t);
    case Ease::InOutQuad:
        // Two mirrored halves that meet at 0.5: progress 0.25 gives 0.125 and 0.75 gives 0.875.
        return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1 - std::pow(1 - t, 3);
    case Ease::InOutCubic:
        return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case Ease::InSine:
        return 1 - std::cos(t * pi / 2);
    case Ease::OutSine:
        return std::sin(t * pi / 2);
    case Ease::InOutSine:
        return -(std::cos(pi * t) - 1) / 2;
    case Ease::InBack:
        return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack:
        return 1 + (kBack + 1) * std::pow(t - 1, 3) + kBack * std::pow(t - 1, 2);
    case Ease::InOutBack: {
        constexpr double c = kBack * 1.525;
        return t < 0.5 ? (std::pow(2 * t, 2) * ((c + 1) * 2 * t - c)) / 2
                       : (std::pow(2 * t - 2, 2) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::OutElastic:
        // At t = 1 the formula gives about 1.0005, so both ends are returned exactly.
        if (t == 0 || t == 1)
            return t;
        return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * pi / 3)) + 1;
    }
    return t;
}

} // namespace pavonex::platform
