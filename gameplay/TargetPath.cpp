// TargetPath: the slide curve, its drawing, and the rings that travel along it.
#include "gameplay/TargetPath.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "gameplay/Rounding.h"

using engine::Color;
using engine::Vec3;

namespace {

void killTween(tween::TweenPtr& t) {
    if (t) t->kill();
    t.reset();
}

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

// The direction turns and the length is blended separately. With a = (2,0,0), b = (0,4,0) and t =
// 0.5 the angle is 90 degrees, both weights are about 0.707 and the length is 3, which gives about
// (2.12, 2.12, 0).
Vec3 TargetPath::slerp(Vec3 a, Vec3 b, float t) {
    const float la = a.length(), lb = b.length();
    // A vector of almost no length has no direction to turn, and dividing by its length would blow
    // up.
    if (la < 1e-6f || lb < 1e-6f) return Vec3::lerp(a, b, t);
    const Vec3 na = a / la, nb = b / lb;
    // Rounding can push the dot product slightly past 1 or -1, where acos returns NaN.
    const float cosTheta = std::clamp(dot(na, nb), -1.0f, 1.0f);
    const float theta = std::acos(cosTheta);
    Vec3 dir;
    // For nearly equal directions sin(theta) is close to 0 and the general formula would divide by
    // it.
    if (theta < 1e-4f) {
        dir = Vec3::lerp(na, nb, t).normalized();
    } else if (theta > 3.14149f) {
        // Opposite directions: turn about any axis at right angles to them.
        Vec3 axis = cross(na, Vec3{0, 0, 1});
        // When na lies along z the first cross product vanishes, so y serves as the helper axis.
        if (axis.length() < 1e-4f) axis = cross(na, Vec3{0, 1, 0});
        axis = axis.normalized();
        const Vec3 ortho = cross(axis, na);
        const float ang = theta * t;
        dir = na * std::cos(ang) + ortho * std::sin(ang);
    } else {
        const float s = std::sin(theta);
        dir = na * (std::sin((1 - t) * theta) / s) + nb * (std::sin(t * theta) / s);
    }
    return dir * (la + (lb - la) * t);
}

void TargetPath::init(float duration_sec, engine::Transform* endPt) {
    _duration = duration_sec;
    if (target_out) _targetOutScale = target_out->localScale();
    // Must come before determineCenter, which reads pt_end. Without endPt the current pt_end
    // stays.
    if (endPt) pt_end.reset(&endPt->gameObject());
    determineCenter();
    const Vec3 start = pt_start ? pt_start->position() : transform().position();
    const Vec3 end = pt_end ? pt_end->transform().position() : start;
    // Both vectors are seen from the centre, so they must be worked out again whenever center
    // changes.
    _v_start = start - center;
    _v_end = end - center;
    _linePositions.resize(std::max(0, numPoints));
    // Point 0 comes out at (0,0,1), from the z offset in getPathPosition. With 50 points the last
    // one stands at t = 49/50 = 0.98.
    for (int i = 0; i < numPoints; ++i)
        _linePositions[i] = getPathPosition(static_cast<float>(i) / static_cast<float>(numPoints)) - start;
    if (lineRenderer) {
        lineRenderer->setUseWorldSpace(false);
        lineRenderer->setPositionCount(0);
    }
}

void TargetPath::determineCenter() {
    const Vec3 start = pt_start ? pt_start->position() : transform().position();
    const Vec3 end = pt_end ? pt_end->transform().position() : start;
    // Half the vector from start to end (not their midpoint), then an offset of 1.5 to 5 units
    // on each axis with a random sign. The draws keep this order.
    const Vec3 half = (end - start) / 2;
    const float a = engine::Random::value();
    const float dx = engine::Random::range(1.5f, 5.0f);
    const float b = engine::Random::value();
    const float dy = engine::Random::range(1.5f, 5.0f);
    // With half = (2,1,0), a = 0.3, dx = 2, b = 0.7 and dy = 3 the centre is (0,4,1).
    center = half + Vec3{a < 0.5f ? -dx : dx, b < 0.5f ? -dy : dy, 1};
}

// slerp works on vectors from the centre, so the centre is added back to get a position. Needs
// init first.
Vec3 TargetPath::getPathPosition(float time) const { return slerp(_v_start, _v_end, time) + center + Vec3{0, 0, 1}; }

void TargetPath::drawPoints(int count) {
    if (!lineRenderer) return;
    // Keeps the index below within the stored points, even if numPoints was raised after init.
    count = std::clamp(count, 0, static_cast<int>(_linePositions.size()));
    lineRenderer->setPositionCount(count);
    for (int i = 0; i < count; ++i) lineRenderer->setPosition(i, _linePositions[i]);
}

void TargetPath::showPath() {
    killTween(_tweener_to);
    _tweener_to = tween::value(0, 1, 0.5f, [this](float v) {
        // At v = 0.5 with 50 points, 25 are drawn.
        const int n = gameplay::roundHalfEven(v * static_cast<float>(numPoints));
        drawPoints(n);
        // The end target rides on the tip of the growing curve.
        if (n > 0 && pt_end) pt_end->transform().setPosition(getPathPosition(v));
    });
    _tweener_to->setLink(&gameObject());
}

// Draws the stored points at once and leaves the end target where it is.
void TargetPath::showPathNow() { drawPoints(numPoints); }

void TargetPath::followPath() {
    // update measures the rings' progress from this moment, so each call starts them again from
    // the head.
    _startFollowTime = engine::Time::time();
    _followingPath = true;
    showTargets();
}

void TargetPath::showTargets() {
    if (!sr_targetIn) return;
    killTween(_tweener_color);
    engine::SpriteRenderer* in = sr_targetIn;
    engine::SpriteRenderer* out = sr_targetOut;
    // The goal is the inner ring's present colour at full alpha, so just the alpha changes. The
    // outer ring copies the inner one at each step.
    Color endColor = in->color();
    endColor.a = 1;
    _tweener_color = tween::to<Color>([in] { return in->color(); },
                                      [in, out](const Color& c) {
                                          in->setColor(c);
                                          if (out) out->setColor(c);
                                      },
                                      endColor, 0.2f);
    _tweener_color->setLink(&gameObject());
}

// While the path is being followed, update writes the same scale, so stopFollowPath has to come
// first for this shrink to hold.
void TargetPath::diminishTargets() {
    if (!target_out || !target_in) return;
    killTween(_tweener_scale);
    _tweener_scale = tween::scale(*target_out, target_in->localScale(), 0.1f);
}

void TargetPath::setPathColor(Color start, Color end) {
    if (!lineRenderer) return;
    lineRenderer->setStartColor(start);
    lineRenderer->setEndColor(end);
}

void TargetPath::update() {
    if (!_followingPath) return;
    const float u = engine::Time::time() - _startFollowTime;
    // A duration of 0, as init() sets, would divide by zero. The tiny value puts the rings at the
    // end as soon as any time has passed.
    const float duration = _duration > 0 ? _duration : 1e-6f;
    // With a duration of 2 s, 0.5 s gives t = 0.25. Past the end the rings wait there until
    // stopFollowPath.
    if (targets) targets->setPosition(getPathPosition(std::clamp(u / duration, 0.0f, 1.0f)));
    if (target_out && target_in) {
        const Vec3 inScale = target_in->localScale();
        // The outer ring grows from the inner ring's scale to its own in 1/6 s; after 0.05 s it is
        // 0.3 of the way.
        target_out->setLocalScale(inScale + (_targetOutScale - inScale) * std::clamp(6 * u, 0.0f, 1.0f));
    }
}

void TargetPath::destroy() {
    killTween(_tweener_to);
    killTween(_tweener_color);
    killTween(_tweener_scale);
    engine::GameObject::destroy(&gameObject());
}

// Covers an object removed by other means than destroy(). After destroy() the pointers are already
// empty and this does nothing.
void TargetPath::onDestroy() {
    killTween(_tweener_to);
    killTween(_tweener_color);
    killTween(_tweener_scale);
}
