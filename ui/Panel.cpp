// Panel clip regions, visibility tests and the root.
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "ui/Toolkit.h"
#include "ui/Widget.h"

namespace ui {
namespace {

// The screen rectangle in world (UI) space.
constexpr float kHalfW = kScreenWidth * 0.5f, kHalfH = kScreenHeight * 0.5f;

// Rectangles that do not overlap give a size of zero instead of a negative one: 0..100 and
// 150..200 yield x0 150, x1 100 and a width of 0.
engine::Rect intersect(engine::Rect a, engine::Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

void Panel::setClipOffset(engine::Vec2 offset) {
    // Setting the same offset again raises nothing, so a listener that writes the offset back does
    // not loop.
    if (offset == _clipOffset) return;
    _clipOffset = offset;
    // Raised after the new offset is stored, so listeners reading finalClipRegion() see the moved
    // region.
    onClipMove.raise(*this);
}

// The offset moves the centre only; z and w are the width and height and pass through unchanged.
Vec4 Panel::finalClipRegion() const {
    return {_baseClipRegion.x + _clipOffset.x, _baseClipRegion.y + _clipOffset.y, _baseClipRegion.z, _baseClipRegion.w};
}

bool Panel::hasClipping() const {
    for (const Panel* p = this; p; p = p->parentPanel())
        if (p->clips()) return true;
    return false;
}

// The search begins at the parent object so that a panel is not its own parent. The loops that
// climb through parentPanel() depend on this to reach null and end.
Panel* Panel::parentPanel() const {
    engine::GameObject* up = gameObject().parent();
    return up ? up->getComponentInParent<Panel>() : nullptr;
}

std::array<engine::Vec3, 4> Panel::localCorners() const {
    // The screen's corners are taken back through the inverse transform, so worldCorners() on a
    // panel that does not clip yields the screen again, wherever the panel sits.
    if (!clips()) {
        // The screen, seen from this panel.
        const engine::Mat4 inv = transform().worldToLocal();
        return {inv.transformPoint({-kHalfW, -kHalfH, 0}), inv.transformPoint({-kHalfW, kHalfH, 0}),
                inv.transformPoint({kHalfW, kHalfH, 0}), inv.transformPoint({kHalfW, -kHalfH, 0})};
    }
    const Vec4 r = finalClipRegion();
    const float x0 = r.x - r.z * 0.5f, x1 = r.x + r.z * 0.5f, y0 = r.y - r.w * 0.5f, y1 = r.y + r.w * 0.5f;
    return {engine::Vec3{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
}

// Tests the point in the local space of each clipping panel on the way up, so rotated and scaled
// panels are handled exactly. Points on the border count as inside. The screen itself is not
// tested: with no clipping panel the answer is true even for a point off screen.
bool Panel::isVisible(engine::Vec3 worldPoint) const {
    for (const Panel* p = this; p; p = p->parentPanel()) {
        if (!p->clips()) continue;
        const engine::Vec3 local = p->transform().inverseTransformPoint(worldPoint);
        const Vec4 r = p->finalClipRegion();
        if (std::fabs(local.x - r.x) > r.z * 0.5f || std::fabs(local.y - r.y) > r.w * 0.5f) return false;
    }
    return true;
}

// Compares bounding boxes in screen pixels, so a rotated widget may count as visible when only its
// box reaches the clip area. Unlike the point test, this one also fails for widgets outside the
// screen.
bool Panel::isVisible(const Widget& widget) const {
    const engine::Rect clip = screenClipRect();
    const auto corners = widget.worldCorners();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& c : corners) {
        const engine::Vec2 s = uiToScreen(c.xy());
        x0 = std::min(x0, s.x); y0 = std::min(y0, s.y); x1 = std::max(x1, s.x); y1 = std::max(y1, s.y);
    }
    // Strict comparisons: a widget that merely touches the clip edge from outside is not visible.
    return x1 > clip.x && x0 < clip.x + clip.width && y1 > clip.y && y0 < clip.y + clip.height;
}

// Starts from the whole screen and only shrinks, so the result stays within the screen. A rotated
// clip region contributes its bounding box, which is larger than the region itself.
engine::Rect Panel::screenClipRect() const {
    engine::Rect clip{0, 0, kScreenWidth, kScreenHeight};
    for (const Panel* p = this; p; p = p->parentPanel()) {
        if (!p->clips()) continue;
        const auto corners = p->worldCorners();
        // Inverted start values, so the first corner sets all four limits. Taking minima and
        // maxima after the conversion works whichever way screen y runs.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const auto& c : corners) {
            const engine::Vec2 s = uiToScreen(c.xy());
            x0 = std::min(x0, s.x); y0 = std::min(y0, s.y); x1 = std::max(x1, s.x); y1 = std::max(y1, s.y);
        }
        clip = intersect(clip, {x0, y0, x1 - x0, y1 - y0});
    }
    return clip;
}

void Panel::onEnable() {
    // The base class runs first because it makes sure the toolkit is installed before the panel
    // registers with it.
    Rect::onEnable();
    Toolkit::registerPanel(this);
}

void Panel::onDisable() {
    Rect::onDisable();
    Toolkit::unregisterPanel(this);
}

void Panel::applyAnchorSides(float left, float bottom, float right, float top) {
    if (!clips()) return;  // a panel that does not clip covers the screen
    // The clip region follows the anchors, in the panel's own space (its parent's minus its position).
    const engine::Vec3 pos = transform().localPosition();
    // Starts from the current region, so an axis without anchors keeps its centre and size.
    Vec4 r = _baseClipRegion;
    // The clip offset is subtracted because finalClipRegion() adds it again; the visible region
    // then stays on the anchors while scrolling. With left 100, right 500, pos.x 50 and offset 20,
    // the width is 400 and the base centre 300 - 50 - 20 = 230, which ends at 250 in the panel's
    // space. Crossed anchors give a width of 0.
    if (!std::isnan(left) && !std::isnan(right)) { r.z = std::max(0.0f, right - left); r.x = (left + right) * 0.5f - pos.x - _clipOffset.x; }
    else if (!std::isnan(left)) r.x = left + r.z * 0.5f - pos.x - _clipOffset.x;
    else if (!std::isnan(right)) r.x = right - r.z * 0.5f - pos.x - _clipOffset.x;
    if (!std::isnan(bottom) && !std::isnan(top)) { r.w = std::max(0.0f, top - bottom); r.y = (bottom + top) * 0.5f - pos.y - _clipOffset.y; }
    else if (!std::isnan(bottom)) r.y = bottom + r.w * 0.5f - pos.y - _clipOffset.y;
    else if (!std::isnan(top)) r.y = top - r.w * 0.5f - pos.y - _clipOffset.y;
    _baseClipRegion = r;
}

Root* Root::instance() { return engine::findObjectOfType<Root>(); }

// With clipping off, localCorners() answers with the screen. Both values are overwritten here, so
// settings made before awake do not last.
void Root::awake() {
    _clipping = Clipping::None;
    _baseClipRegion = {0, 0, kWidth, kHeight};
}

}  // namespace ui

