/*
 * Computes a point on the screen from a side, a fraction of the screen's size and an offset in
 * device pixels, and moves the object there. The setters store their value and apply it at once;
 * enabling and the per-frame update go through the same apply(), so a changed pixel scale is
 * picked up by the next update.
 */
#include "ui/ScreenAnchor.h"

#include "engine/render/Renderer.h"
#include "ui/Types.h"

namespace ui {
namespace {

// The side's point in UI space (origin at the screen's centre, y up).
engine::Vec2 sidePoint(ScreenAnchor::Side side) {
    const float x = kScreenWidth / 2, y = kScreenHeight / 2;
    switch (side) {
        case ScreenAnchor::Side::BottomLeft: return {-x, -y};
        case ScreenAnchor::Side::Left: return {-x, 0};
        case ScreenAnchor::Side::TopLeft: return {-x, y};
        case ScreenAnchor::Side::Top: return {0, y};
        case ScreenAnchor::Side::TopRight: return {x, y};
        case ScreenAnchor::Side::Right: return {x, 0};
        case ScreenAnchor::Side::BottomRight: return {x, -y};
        case ScreenAnchor::Side::Bottom: return {0, -y};
        case ScreenAnchor::Side::Center: return {0, 0};
    }
    return {0, 0};
}

}  // namespace

void ScreenAnchor::setSide(Side side) {
    _side = side;
    apply();
}

void ScreenAnchor::setRelativeOffset(engine::Vec2 offset) {
    _relativeOffset = offset;
    apply();
}

void ScreenAnchor::setPixelOffset(engine::Vec2 offset) {
    _pixelOffset = offset;
    apply();
}

engine::Vec2 ScreenAnchor::anchoredPosition() const {
    const float pixelsPerUnit = engine::Renderer::pixelsPerUnit();
    // At 2 device pixels per unit, an offset of 150 pixels becomes 75 units. A scale of zero or
    // less counts as one pixel per unit.
    const float unitsPerPixel = pixelsPerUnit > 0 ? 1 / pixelsPerUnit : 1;
    const engine::Vec2 base = sidePoint(_side);
    return {base.x + _relativeOffset.x * kScreenWidth + _pixelOffset.x * unitsPerPixel,
            base.y + _relativeOffset.y * kScreenHeight + _pixelOffset.y * unitsPerPixel};
}

void ScreenAnchor::apply() {
    const engine::Vec2 at = anchoredPosition();
    const engine::Vec3 current = transform().position();
    // Writes only on a real change, so the per-frame call leaves a resting transform untouched; z
    // is kept.
    if (current.x != at.x || current.y != at.y) transform().setPosition({at.x, at.y, current.z});
}

}  // namespace ui
