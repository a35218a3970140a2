// Rectangle alpha, anchors and the list of anchored rectangles the UI frame updates.
#include "ui/Rect.h"

#include <cmath>
#include <limits>

#include "ui/Toolkit.h"

namespace ui {
namespace {

// Marks a side that has no anchor. Zero could not serve, being a valid coordinate; receivers must
// test with std::isnan, since NaN compares unequal even to itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Returns left, bottom, right, top in the given space, or in world space when it is null. For a
// target without a rectangle the low and high sides coincide, so an anchor's relative part has no
// effect and only its pixels count.
Vec4 sidesOfTarget(engine::GameObject& target, const engine::Transform* space) {
    if (Rect* r = target.getComponent<Rect>()) return r->sidesIn(space);
    engine::Vec3 p = target.transform().position();
    if (space) p = space->inverseTransformPoint(p);
    return {p.x, p.y, p.x, p.y};
}

float anchorSide(const Rect::AnchorPoint& a, const engine::Transform* space, bool horizontal) {
    // Must come before the target is dereferenced; a target that is gone makes the side
    // unanchored.
    if (!a.isSet()) return kNaN;
    const Vec4 s = sidesOfTarget(*a.target, space);
    const float lo = horizontal ? s.x : s.y, hi = horizontal ? s.z : s.w;
    // A target from 100 to 300 with relative 0.5 and absolute 10 gives 100 + 200 * 0.5 + 10 = 210.
    return lo + (hi - lo) * a.relative + a.absolute;
}

}  // namespace

// Recurses to the topmost rectangle on each call and caches nothing, so a changed alpha above
// takes effect at once: 0.5 under 0.8 gives 0.4.
float Rect::finalAlpha() const {
    const Rect* up = parentRect();
    return up ? alpha() * up->finalAlpha() : alpha();
}

Rect* Rect::parentRect() const {
    for (engine::GameObject* o = gameObject().parent(); o; o = o->parent())
        if (Rect* r = o->getComponent<Rect>()) return r;
    return nullptr;
}

void Rect::setAnchor(engine::GameObject* target, float left, float bottom, float right, float top) {
    // Offsets are added, not inset: to shrink by 10 on all sides, pass 10, 10, -10, -10.
    setAnchor(target, 0, left, 0, bottom, 1, right, 1, top);
}

void Rect::setAnchor(engine::GameObject* target, float leftRel, float leftAbs, float bottomRel, float bottomAbs,
                     float rightRel, float rightAbs, float topRel, float topAbs) {
    leftAnchor.set(target, leftRel, leftAbs);
    bottomAnchor.set(target, bottomRel, bottomAbs);
    rightAnchor.set(target, rightRel, rightAbs);
    topAnchor.set(target, topRel, topAbs);
    // A disabled rectangle only stores its anchors; onEnable() registers and applies them later.
    if (isActiveAndEnabled()) {
        Toolkit::registerAnchored(this);
        updateAnchors();
    }
}

// Position and size stay as last applied. The rectangle is not unregistered here, but
// updateAnchors() returns early once no anchor is set.
void Rect::clearAnchors() {
    leftAnchor = rightAnchor = bottomAnchor = topAnchor = AnchorPoint{};
}

// Changes the anchors' pixels rather than the transform, because the next updateAnchors() would
// overwrite a moved transform. The move shows only after that update.
void Rect::moveAnchors(float dx, float dy) {
    if (leftAnchor.isSet()) leftAnchor.absolute += dx;
    if (rightAnchor.isSet()) rightAnchor.absolute += dx;
    if (bottomAnchor.isSet()) bottomAnchor.absolute += dy;
    if (topAnchor.isSet()) topAnchor.absolute += dy;
}

void Rect::updateAnchors() {
    if (!isAnchored()) return;
    // Sides are computed in the parent's space, the one localPosition uses; without a parent this
    // is world space.
    const engine::Transform* space = transform().parent();
    applyAnchorSides(anchorSide(leftAnchor, space, true), anchorSide(bottomAnchor, space, false),
                     anchorSide(rightAnchor, space, true), anchorSide(topAnchor, space, false));
}

std::array<engine::Vec3, 4> Rect::worldCorners() const {
    std::array<engine::Vec3, 4> c = localCorners();
    const engine::Mat4& m = transform().localToWorld();
    for (auto& p : c) p = m.transformPoint(p);
    return c;
}

// Gives the axis-aligned box around the four corners, so a rotated rectangle reports sides wider
// than its own.
Vec4 Rect::sidesIn(const engine::Transform* space) const {
    std::array<engine::Vec3, 4> c = worldCorners();
    if (space) {
        const engine::Mat4 inv = space->worldToLocal();
        for (auto& p : c) p = inv.transformPoint(p);
    }
    Vec4 s{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        s.x = std::min(s.x, p.x);
        s.y = std::min(s.y, p.y);
        s.z = std::max(s.z, p.x);
        s.w = std::max(s.w, p.y);
    }
    return s;
}

void Rect::onEnable() {
    Toolkit::ensureInstalled();
    if (isAnchored()) {
        Toolkit::registerAnchored(this);
        // Applied at once, so the rectangle does not wait at its old place for the next anchor
        // update.
        updateAnchors();
    }
}

// Called whether or not anchors are set now, since they may have been cleared after registration.
void Rect::onDisable() { Toolkit::unregisterAnchored(this); }

}  // namespace ui
