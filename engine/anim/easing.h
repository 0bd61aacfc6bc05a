// stage — easing curves for tweens: progress t in [0, 1] to eased progress.
#pragma once

#include <string_view>

namespace stage {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,  // the default: fast start, gentle stop
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack,  // overshoots a little, then settles
    OutBounce,
};

float Evaluate(Ease ease, float t);
// By name as content spells it ("outQuad", "linear"); false when unknown.
bool EaseFromName(std::string_view name, Ease& ease);

}  // namespace stage
