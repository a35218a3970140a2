// Rounding shared by the play-field animations: to the nearest integer, halves to even, so a
// point count or a frame index lands where the tween's value says.
#pragma once

#include <cmath>

namespace gameplay {

inline int roundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace gameplay
