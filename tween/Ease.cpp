// The easing equations. Back uses the usual overshoot of 1.70158; elastic a period of 0.3 of
// the run; bounce the four-arc bounce.
#include "tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace tween {
namespace {

// Computes eased progress from one switch and translates eases to and from their names through one
// table. The bounce and elastic curves are written once in their Out form; the In form mirrors it
// as 1 - out(1 - t), and the InOut form joins two half-size copies at t = 0.5. Nothing here keeps
// state.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Each shift centres a parabola on its arc, and the added constant is that arc's low point.
// Neighbouring arcs meet at 1: at t = 1/d the first gives n/d² = 1 and the second gives 0.25 +
// 0.75.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float outElastic(float t) {
    // The ends are returned exactly; at t = 1 the formula would leave about 1.0005.
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    constexpr float period = 0.3f;
    return std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * (2 * kPi) / period) + 1;
}

float inElastic(float t) { return 1 - outElastic(1 - t); }

struct Named {
    std::string_view name;
    Ease ease;
};
// Both name lookups read this table, so a new ease needs a row here as well as a case in evaluate.
constexpr Named kNames[] = {
    {"Linear", Ease::Linear},         {"InSine", Ease::InSine},       {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},       {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},     {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic}, {"InBack", Ease::InBack},       {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},   {"InElastic", Ease::InElastic}, {"OutElastic", Ease::OutElastic},
    {"InOutElastic", Ease::InOutElastic}, {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce},
};

}  // namespace

float evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: { const float u = 1 - t; return 1 - u * u * u; }
        case Ease::InOutCubic: { const float u = 1 - t; return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u; }
        // Negative until t reaches about 0.63, which is the pull back before the move.
        case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack: { const float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }
        case Ease::InOutBack: {
            if (t < 0.5f) { const float u = 2 * t; return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2; }
            const float u = 2 * t - 2;
            return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
        }
        case Ease::InElastic: return inElastic(t);
        case Ease::OutElastic: return outElastic(t);
        case Ease::InOutElastic: return t < 0.5f ? inElastic(2 * t) / 2 : (1 + outElastic(2 * t - 1)) / 2;
        case Ease::InBounce: return 1 - outBounce(1 - t);
        case Ease::OutBounce: return outBounce(t);
        // At t = 0.25 this is (1 - outBounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
        case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value outside the enum, which is then treated as linear.
    return t;
}

// The match is exact, including case, and out is left untouched when nothing matches.
bool easeFromName(std::string_view name, Ease& out) {
    for (const Named& n : kNames)
        if (n.name == name) { out = n.ease; return true; }
    return false;
}

std::string_view easeName(Ease ease) {
    for (const Named& n : kNames)
        if (n.ease == ease) return n.name;
    return "Linear";
}

}  // namespace tween
