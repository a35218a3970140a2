// Easing functions of the tween engine: map a linear progress t in 0..1 to an eased progress.
// Back and elastic eases overshoot (values outside 0..1 in the middle); every ease maps 0 to 0
// and 1 to 1.
#pragma once

#include <string_view>

namespace tween {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// The eased progress for a linear progress t (clamped to 0..1 first).
float evaluate(Ease ease, float t);

// "OutBack" → Ease::OutBack; false when the name is unknown (scene data, tools).
bool easeFromName(std::string_view name, Ease& out);
std::string_view easeName(Ease ease);

}  // namespace tween
