// Keyframed curve evaluation (cubic Hermite per segment).
#include "tween/Curve.h"

#include <algorithm>
#include <cmath>

namespace tween {

// Stores keyframes in time order and interpolates between neighbours. The constructor and setKeys
// sort, and addKey inserts in place; evaluate relies on that order to find its segment.
Curve::Curve(std::initializer_list<Keyframe> keys) : _keys(keys) {
    std::stable_sort(_keys.begin(), _keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    // From (0, 0) to (2, 4) the slope is 2. Equal times get slope 0, which avoids dividing by
    // zero.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve{{t0, v0, slope, slope}, {t1, v1, slope, slope}};
}

Curve Curve::easeInOut(float t0, float v0, float t1, float v1) {
    return Curve{{t0, v0, 0, 0}, {t1, v1, 0, 0}};
}

void Curve::addKey(Keyframe key) {
    // Inserts after keys with the same time, so ties keep insertion order, as with the stable
    // sorts.
    auto at = std::upper_bound(_keys.begin(), _keys.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    _keys.insert(at, key);
}

void Curve::setKeys(std::vector<Keyframe> keys) {
    _keys = std::move(keys);
    std::stable_sort(_keys.begin(), _keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float Curve::evaluate(float t) const {
    if (_keys.empty()) return t;
    if (t <= _keys.front().time) return _keys.front().value;
    if (t >= _keys.back().time) return _keys.back().value;
    // The segment [k0, k1] holding t (keys are few: a linear walk is fastest).
    size_t i = 1;
    while (_keys[i].time < t) ++i;
    const Keyframe& k0 = _keys[i - 1];
    const Keyframe& k1 = _keys[i];
    const float dt = k1.time - k0.time;
    if (dt <= 0) return k1.value;
    // Infinite tangents would turn the sum below into infinity or NaN.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    const float s = (t - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are per unit of time, so they are scaled by dt. The line above at t = 1 gives 0.5 +
    // 2 - 0.5 = 2.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace tween
