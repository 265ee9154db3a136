#pragma once

namespace engine {

// Easing curves: progress in [0, 1] mapped to eased progress, 0 at 0 and 1 at 1. The Back and Elastic
// curves overshoot in between.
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

// Out-quad: the usual default of tween libraries, and ours.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to [0, 1]; the ends map exactly to 0 and 1.
float Evaluate(Ease ease, float t);

}  // namespace engine
