// Hide switches, position, scale and transform tweens and their random variants.
#include "uikit/TweenTransforms.h"

#include <cmath>

#include "engine/core/Random.h"
#include "ui/Widget.h"

namespace {

// Moves an object's position, scale or whole pose by a tween factor, and can switch its widgets
// and direct children off at either end. In the tweens with hide switches, awake gathers the
// widgets, and each update settles visibility before it writes the value. The random variants
// replace that update: they roll their offsets first, then add them to the plain path. Both
// transform tweens write through applyPose, which remembers the starting pose on its first call.
constexpr float kPi = 3.14159265358979323846f;

// The shortest turn from a to b (degrees), taken by f.
float lerpAngle(float a, float b, float f) {
    // fmod keeps the sign of b - a, so one correction brings d within ±180. From 350 to 10 the
    // difference is -340, which becomes 20, and f = 0.5 gives 360, the same direction as 0.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return a + d * f;
}

// Takes the parent's world angle off the wanted one and keeps the local x and y angles: 90 under a
// parent at 30 is stored as 60. This relies on the object and its ancestors turning about z alone.
void setWorldRotationZ(engine::Transform& t, float z) {
    const engine::Transform* parent = t.parent();
    engine::Vec3 e = t.localEulerAngles();
    e.z = z - (parent ? parent->worldRotationZ() : 0);
    t.setLocalEulerAngles(e);
}

engine::Vec3 sideways(engine::Vec3 along) {
    // along × (0, 0, 1), normalised
    return engine::Vec3{along.y, -along.x, 0}.normalized();
}

float randomSign() { return engine::Random::value() < 0.5f ? -1.0f : 1.0f; }

}  // namespace

// ---- hide switches -------------------------------------------------------------------------

void HideSwitches::setUpSwitches(ui::Tweener& self) {
    b_inited = true;
    l_widgets.clear();
    for (ui::Widget* w : self.gameObject().getComponents<ui::Widget>()) l_widgets.emplace_back(w);
    const bool children = b_includeChildrenDisableAtZero || b_includeChildrenDisableAtOne;
    // A factor of 0 hides here whichever switch is set. With b_disableAtOne alone, the next
    // _OnUpdateActive finds b_active false and shows the widgets again.
    _SetActive(self, self.tweenFactor() > 0, children);
}

void HideSwitches::_SetActive(ui::Tweener& self, bool show, bool includeChildren) {
    b_active = show;
    for (const auto& w : l_widgets)
        if (w) w->setEnabled(show);
    if (!includeChildren) return;
    // A copy of the list keeps the loop valid if activation handlers add or remove children.
    const std::vector<engine::GameObject*> children = self.gameObject().children();
    for (engine::GameObject* c : children) c->setActive(show);
}

void HideSwitches::_OnUpdateActive(ui::Tweener& self) {
    if (!anySwitch()) return;
    if (!b_inited) setUpSwitches(self);
    const float raw = self.tweenFactor();
    // Hiding repeats on each update at a switched end, but showing runs only when b_active is
    // false, so a widget that other code disables mid-tween stays disabled. The ends are compared
    // exactly: 0.999 still counts as in between.
    if (raw == 0 && b_disableAtZero) _SetActive(self, false, b_includeChildrenDisableAtZero);
    else if (raw == 1 && b_disableAtOne) _SetActive(self, false, b_includeChildrenDisableAtOne);
    else if (!b_active) _SetActive(self, true, b_includeChildrenDisableAtZero || b_includeChildrenDisableAtOne);
}

// ---- position ------------------------------------------------------------------------------

void TweenPosition::awake() {
    ui::TweenPosition::awake();
    if (anySwitch()) setUpSwitches(*this);
}

void TweenPosition::onTweenUpdate(float f, bool finished) {
    _OnUpdateActive(*this);
    ui::TweenPosition::onTweenUpdate(f, finished);
}

namespace {

// The common end of the Begin operations: from the current value to `to`.
template <class T, class V>
T* tweenFromCurrentTo(T* t, V to, float duration_sec) {
    // The start is read now, so a tween begun halfway through another sets off from where the
    // object stands. The instant end comes last, once both end points are in place.
    t->from = t->value();
    t->to = to;
    t->endAtOnceWhenInstant(duration_sec);
    return t;
}

}  // namespace

TweenPosition* TweenPosition::Begin(engine::GameObject& object, float duration_sec, engine::Vec3 position) {
    return tweenFromCurrentTo(ui::Tweener::begin<TweenPosition>(object, duration_sec), position, duration_sec);
}

TweenPosition* TweenPosition::Begin(engine::GameObject& object, float duration_sec, engine::Vec3 position, bool world) {
    TweenPosition* t = ui::Tweener::begin<TweenPosition>(object, duration_sec);
    t->worldSpace = world;  // before the current value is read
    return tweenFromCurrentTo(t, position, duration_sec);
}

// Each call multiplies again: with duration 2, keys at 0 and 1 move to 0 and 2, and a second call
// moves them to 0 and 4.
void TweenPosition::d_scale() {
    std::vector<tween::Keyframe> keys = animationCurve.keys();
    for (tween::Keyframe& k : keys) k.time *= duration;
    animationCurve.setKeys(std::move(keys));
}

// ---- scale ---------------------------------------------------------------------------------

void TweenScale::awake() {
    if (anySwitch()) setUpSwitches(*this);
}

void TweenScale::onTweenUpdate(float f, bool finished) {
    _OnUpdateActive(*this);
    ui::TweenScale::onTweenUpdate(f, finished);
}

TweenScale* TweenScale::Begin(engine::GameObject& object, float duration_sec, engine::Vec3 scale) {
    return tweenFromCurrentTo(ui::Tweener::begin<TweenScale>(object, duration_sec), scale, duration_sec);
}

// ---- transform -----------------------------------------------------------------------------

void TweenTransform::awake() {
    if (anySwitch()) setUpSwitches(*this);
}

// Needs a live `to`; both callers return early when it is gone.
void TweenTransform::applyPose(float f, engine::Vec3 offset, bool finished) {
    engine::Transform& t = transform();
    engine::GameObject* target = to.get();
    // Captured before the first write, or later updates would interpolate from a pose already
    // moved. Nothing here clears the flag, so a replay starts from the same pose.
    if (!_remembered) {
        _remembered = true;
        _startPos = t.position();
        _startRotZ = t.worldRotationZ();
        _startScale = t.localScale();
    }
    const engine::Transform& end = target->transform();
    engine::Vec3 p0 = _startPos, s0 = _startScale;
    float r0 = _startRotZ;
    // Both ends are read on each update, so they may move while the tween runs. If `from` is
    // destroyed midway, the remembered pose takes over.
    if (engine::GameObject* start = from.get()) {
        p0 = start->transform().position();
        s0 = start->transform().localScale();
        r0 = start->transform().worldRotationZ();
    }
    t.setPosition(engine::Vec3::lerp(p0, end.position(), f) + offset);
    t.setLocalScale(engine::Vec3::lerp(s0, end.localScale(), f));
    setWorldRotationZ(t, lerpAngle(r0, end.worldRotationZ(), f));
    // Comes last because the z angle and scale above were worked out under the old parent.
    if (finished && parentWhenFinished) t.setParent(&target->transform(), true);
}

void TweenTransform::onTweenUpdate(float f, bool finished) {
    _OnUpdateActive(*this);
    if (!to) return;
    applyPose(f, {}, finished);
}

TweenTransform* TweenTransform::Begin(engine::GameObject& object, float duration_sec, engine::GameObject* to_) {
    return Begin(object, duration_sec, nullptr, to_);
}

TweenTransform* TweenTransform::Begin(engine::GameObject& object, float duration_sec, engine::GameObject* from_,
                                      engine::GameObject* to_) {
    TweenTransform* t = ui::Tweener::begin<TweenTransform>(object, duration_sec);
    t->from.reset(from_);
    t->to.reset(to_);
    t->endAtOnceWhenInstant(duration_sec);
    return t;
}

// ---- random variants -----------------------------------------------------------------------

void TweenPositionVariant::roll() {
    var_x.Randomize();
    var_y.Randomize();
    var_z.Randomize();
    var_right.Randomize();
    var_right_abs.Randomize();
    b_var_abs_plus = engine::Random::value() < 0.5f;
    if (b_randomize_to) {
        float x = var_to_x.Randomize(), y = var_to_y.Randomize(), z = var_to_z.Randomize();
        // The size and the side are drawn separately: a drawn 80 ends as 80 or -80, so a range of
        // 50 to 100 leaves a gap around zero.
        if (b_abs_x) x = std::fabs(x) * randomSign();
        if (b_abs_y) y = std::fabs(y) * randomSign();
        if (b_abs_z) z = std::fabs(z) * randomSign();
        to = {x, y, z};
    } else if (b_randomizebyCircle) {
        float radius = var_circle_radius.Randomize();
        if (b_abs_radius) radius = std::fabs(radius) * randomSign();
        // Radius 100 at 90 degrees gives about (0, 100). The circle is centred on the origin of
        // the tween's space, not on `from`.
        const float angle = var_circle_angle.Randomize() * kPi / 180.0f;
        const float z = var_to_z.Randomize();
        to = {radius * std::cos(angle), radius * std::sin(angle), z};
    }
}

void TweenPositionVariant::onTweenUpdate(float f, bool) {
    // Must precede the reads of `to` below, since roll may replace it.
    if (!started()) roll();
    // The weight of the offsets. The pi curve wins when both flags are set and runs 0, 1, 0 at f =
    // 0, 0.5, 1, so the object leaves and arrives on the plain path. The authored curve is sampled
    // at the raw factor, not f. With neither, the offset grows with f and stays at the end.
    const float g = b_variantFactorByPiCurve ? std::sin(f * kPi)
                    : b_variantFactorByCurve ? curve_variant.evaluate(tweenFactor())
                                             : f;
    engine::Transform& t = transform();
    const engine::Vec3 p = engine::Vec3::lerp(from, to, f);
    if (worldSpace) t.setPosition(p);
    else t.setLocalPosition(p);
    // Offsets are added in local space even for a world-space tween, which is why the plain
    // position is written first and read back. Rewriting it on each update also keeps the offsets
    // from piling up.
    engine::Vec3 local = t.localPosition() + engine::Vec3{var_x.current, var_y.current, var_z.current} * g;
    const engine::Vec3 side = sideways(to - from);
    if (use_right) local += side * (var_right.current * g);
    if (use_right_abs) local += side * ((b_var_abs_plus ? 1.0f : -1.0f) * std::fabs(var_right_abs.current) * g);
    t.setLocalPosition(local);
}

void TweenTransformVariant::onTweenUpdate(float f, bool finished) {
    if (!to) return;
    if (!_rolled) {
        _rolled = true;
        _randomVariant_x = engine::Random::range(-randomOffet, randomOffet);
        _randomVariant_y = engine::Random::range(-randomOffet, randomOffet);
        _randomVariant_z = engine::Random::range(-randomOffet, randomOffet);
    }
    engine::GameObject* start = from.get();
    if (!start) {
        applyPose(f, {}, finished);
        return;
    }
    // Zero at both ends and 1 halfway, so the poses there are met without an offset: variant_x 30
    // with a roll of 5 bows x by 35 at f = 0.5.
    const float h = std::sin(f * kPi);
    const engine::Vec3 along = to->transform().position() - start->transform().position();
    engine::Vec3 offset = engine::Vec3{variant_x + _randomVariant_x, variant_y + _randomVariant_y,
                                       variant_z + _randomVariant_z} * h;
    if (variant_right != 0) offset += sideways(along) * (variant_right * h);
    applyPose(f, offset, finished);
}
