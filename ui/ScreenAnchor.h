// ScreenAnchor: puts its object at a side (or corner, or the centre) of the screen, moved by a
// fraction of the screen's size and by a number of device pixels. Banner placement keeps its
// named positions on objects anchored this way: a banner's height is known in device pixels.
//
//     auto* a = position->addComponent<ui::ScreenAnchor>();
//     a->setSide(ui::ScreenAnchor::Side::Bottom);
//     a->setPixelOffset({0, 150});   // 150 device pixels up from the bottom edge
//
// Positions are in UI space (see ui/Types.h). The anchor applies itself when enabled, when one
// of its values changes and every frame (the window may have been resized). The desktop has no
// notch, so ignoreNotchBorder changes nothing here; it is kept for the elements that copy it.
#pragma once

#include "engine/core/Object.h"

namespace ui {

class Camera;

class ScreenAnchor : public engine::Behaviour {
public:
    enum class Side { BottomLeft, Left, TopLeft, Top, TopRight, Right, BottomRight, Bottom, Center };

    // The camera whose screen the anchor follows (the UI's event camera; one screen here).
    engine::Handle<Camera> camera;
    bool ignoreNotchBorder = false;

    Side side() const { return _side; }
    engine::Vec2 relativeOffset() const { return _relativeOffset; }
    engine::Vec2 pixelOffset() const { return _pixelOffset; }
    void setSide(Side side);
    // Fractions of the screen's width and height; y up.
    void setRelativeOffset(engine::Vec2 offset);
    // Device pixels; y up.
    void setPixelOffset(engine::Vec2 offset);

    // Where the anchor puts its object, in UI space.
    engine::Vec2 anchoredPosition() const;
    // Moves the object there now.
    void apply();

protected:
    void onEnable() override { apply(); }
    void update() override { apply(); }

private:
    Side _side = Side::Center;
    engine::Vec2 _relativeOffset{};
    engine::Vec2 _pixelOffset{};
};

}  // namespace ui
