// A keyframed curve: keys of (time, value, in-tangent, out-tangent), cubic Hermite between keys,
// held flat before the first key and after the last. The UI tweeners shape their factor with
// one, counting labels shape each digit's run with one, and tweens may ease through one.
// An empty curve is the identity (evaluate(t) == t).
#pragma once

#include <limits>
#include <vector>

namespace tween {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class Curve {
public:
    Curve() = default;
    Curve(std::initializer_list<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1) (tangents along the line).
    static Curve linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    // From (t0, v0) to (t1, v1) with flat tangents: slow in, slow out.
    static Curve easeInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    // A step: infinite tangents hold a key's value until the next key.
    static constexpr float kStepTangent = std::numeric_limits<float>::infinity();

    float evaluate(float t) const;
    bool empty() const { return _keys.empty(); }

    // Keys are kept sorted by time.
    void addKey(Keyframe key);
    const std::vector<Keyframe>& keys() const { return _keys; }
    void setKeys(std::vector<Keyframe> keys);
    void clear() { _keys.clear(); }

private:
    std::vector<Keyframe> _keys;
};

}  // namespace tween
