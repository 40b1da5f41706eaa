#pragma once

// Easing curves for tweens: each maps progress 0..1 to an eased progress (0 -> 0, 1 -> 1;
// the "back" and "elastic" curves overshoot in between).

namespace pavonex::platform {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
    OutElastic,
};

double applyEase(Ease ease, double t);

} // namespace pavonex::platform
