// The base of everything in the UI that has a rectangle: widgets and panels. A rectangle has
// an alpha that multiplies down the hierarchy and up to four anchors.
//
// Anchors: each side (left, right, bottom, top) may follow a side of a target object's
// rectangle: side = lerp(target's low side, target's high side, relative) + absolute pixels.
// With both sides of an axis anchored the rectangle takes position and size from them; with
// one side it keeps its size and moves. A target without a rectangle counts as a point at its
// position. Anchors are applied when the rectangle is enabled and every frame after the UI
// tweeners have run.
#pragma once

#include <array>

#include "engine/core/Object.h"
#include "ui/Types.h"

namespace ui {

class Panel;
class Widget;

class Rect : public engine::Behaviour {
public:
    // What kind of rectangle this is, without a cast (the draw walk asks for every component).
    virtual Panel* asPanel() { return nullptr; }
    virtual Widget* asWidget() { return nullptr; }

    struct AnchorPoint {
        engine::Handle<engine::GameObject> target;
        float relative = 0;  // 0: target's left (or bottom) side, 1: right (or top), 0.5: centre
        float absolute = 0;  // pixels added after
        bool isSet() const { return target.get() != nullptr; }
        void set(engine::GameObject* t, float rel, float abs) { target.reset(t); relative = rel; absolute = abs; }
    };

    AnchorPoint leftAnchor, rightAnchor, bottomAnchor, topAnchor;

    virtual float alpha() const = 0;
    virtual void setAlpha(float alpha) = 0;
    // alpha × the final alpha of the nearest rectangle above.
    float finalAlpha() const;
    // The nearest rectangle on an ancestor object (this object excluded).
    Rect* parentRect() const;

    bool isAnchored() const { return leftAnchor.isSet() || rightAnchor.isSet() || bottomAnchor.isSet() || topAnchor.isSet(); }
    bool isAnchoredHorizontally() const { return leftAnchor.isSet() || rightAnchor.isSet(); }
    bool isAnchoredVertically() const { return bottomAnchor.isSet() || topAnchor.isSet(); }
    // Anchors all four sides to the target's sides with pixel insets (left, bottom, right, top
    // offsets added to the target's left, bottom, right and top sides).
    void setAnchor(engine::GameObject* target, float left, float bottom, float right, float top);
    // Anchors all four sides with relative positions and pixel offsets.
    void setAnchor(engine::GameObject* target, float leftRel, float leftAbs, float bottomRel, float bottomAbs,
                   float rightRel, float rightAbs, float topRel, float topAbs);
    void clearAnchors();
    // Moves every anchored side by pixels (a tween moving an anchored rectangle does this).
    void moveAnchors(float dx, float dy);
    // Applies the anchors now.
    void updateAnchors();

    // Corners in the object's local space: bottom-left, top-left, top-right, bottom-right.
    virtual std::array<engine::Vec3, 4> localCorners() const = 0;
    std::array<engine::Vec3, 4> worldCorners() const;
    // Left, bottom, right, top of this rectangle in the local space of `space` (none: world).
    Vec4 sidesIn(const engine::Transform* space) const;

protected:
    void onEnable() override;
    void onDisable() override;
    // The anchored sides in the parent's space; a side not anchored is passed as NaN.
    virtual void applyAnchorSides(float left, float bottom, float right, float top) = 0;
};

}  // namespace ui
