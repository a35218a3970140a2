// Widget sizes, corners, anchoring and the solid quad.
#include "ui/Widget.h"

#include <cmath>

#include "ui/Panel.h"
#include "ui/UIRenderer.h"

namespace ui {

// Keeps a widget's size and derives its placement from it: the rectangle around the pivot, the
// corners and the quad's geometry. The setters clamp negatives to zero and raise the version just
// when the value really differs. Anchoring goes through the same setters and then moves the
// transform.
void Widget::setWidth(float w) {
    w = std::max(0.0f, w);
    if (w == _width) return;
    _width = w;
    markChanged();
}

void Widget::setHeight(float h) {
    h = std::max(0.0f, h);
    if (h == _height) return;
    _height = h;
    markChanged();
}

Vec4 Widget::localRect() const {
    const engine::Vec2 po = pivotOffset();
    // The pivot is the local origin: an offset of (0.5, 0.5) on a 100 by 40 widget gives -50, -20,
    // 50, 20.
    const float x0 = -po.x * _width, y0 = -po.y * _height;
    return {x0, y0, x0 + _width, y0 + _height};
}

std::array<engine::Vec3, 4> Widget::localCorners() const {
    const Vec4 r = localRect();
    return {engine::Vec3{r.x, r.y, 0}, {r.x, r.w, 0}, {r.z, r.w, 0}, {r.z, r.y, 0}};
}

void Widget::willRender() {
    if (onRender && _drawCall) onRender(_drawCall->drawMaterial());
}

Panel* Widget::panel() const { return gameObject().getComponentInParent<Panel>(); }

void Widget::applyAnchorSides(float left, float bottom, float right, float top) {
    engine::Vec3 pos = transform().localPosition();
    const engine::Vec2 po = pivotOffset();
    const engine::Vec3 s = transform().localScale();
    // A zero scale counts as 1 so the divisions below stay finite.
    const float sx = s.x != 0 ? s.x : 1, sy = s.y != 0 ? s.y : 1;
    // NaN marks a side without an anchor. With both set, the width follows in local units: left
    // 10, right 110 and scale 2 give 50.
    if (!std::isnan(left) && !std::isnan(right)) {
        setWidth((right - left) / sx);
        pos.x = left + po.x * (right - left);
    } else if (!std::isnan(left)) {
        pos.x = left + po.x * _width * sx;
    } else if (!std::isnan(right)) {
        pos.x = right - (1 - po.x) * _width * sx;
    }
    if (!std::isnan(bottom) && !std::isnan(top)) {
        setHeight((top - bottom) / sy);
        pos.y = bottom + po.y * (top - bottom);
    } else if (!std::isnan(bottom)) {
        pos.y = bottom + po.y * _height * sy;
    } else if (!std::isnan(top)) {
        pos.y = top - (1 - po.y) * _height * sy;
    }
    if (!(pos == transform().localPosition())) transform().setLocalPosition(pos);
}

void Quad::fill(Geometry& out, engine::Color tint) {
    const Vec4 r = localRect();
    out.quad(r.x, r.y, r.z, r.w, 0, 0, 1, 1, engine::Color32::from(tint));
}

}  // namespace ui
