// Widgets: the visible rectangles of the UI. A widget has a colour (its alpha multiplies down
// the hierarchy), a blend colour and a gamma handed to its draw call, a depth that orders it
// among the widgets of its panel, a size and a pivot. Subclasses (label, sprite, texture) fill
// its geometry.
#pragma once

#include "engine/core/Math.h"
#include "ui/Geometry.h"
#include "ui/Rect.h"

namespace engine {
class Texture;
}

namespace ui {

class Panel;

class Widget : public Rect {
public:
    Widget* asWidget() override { return this; }
    engine::Color color() const { return _color; }
    void setColor(engine::Color c) { _color = c; }
    float alpha() const override { return _color.a; }
    void setAlpha(float a) override { _color.a = a; }
    // Handed to the draw call with the gamma (button feedback); (1, 1, 1, 0) and 1 change nothing.
    engine::Color blend() const { return _blend; }
    void setBlend(engine::Color c) { _blend = c; }
    float gamma() const { return _gamma; }
    void setGamma(float g) { _gamma = g; }

    int depth() const { return _depth; }
    void setDepth(int d) { _depth = d; }

    float width() const { return _width; }
    float height() const { return _height; }
    virtual void setWidth(float w);
    virtual void setHeight(float h);
    void setSize(float w, float h) { setWidth(w); setHeight(h); }
    Pivot pivot() const { return _pivot; }
    void setPivot(Pivot p) { _pivot = p; markChanged(); }
    engine::Vec2 pivotOffset() const { return ui::pivotOffset(_pivot); }

    // Local rectangle: left, bottom, right, top.
    Vec4 localRect() const;
    std::array<engine::Vec3, 4> localCorners() const override;

    // The panel that draws this widget: the nearest one on this object or above.
    Panel* panel() const;

    // What the renderer batches by; none draws solid colour.
    virtual engine::Texture* mainTexture() { return nullptr; }
    // Appends this widget's triangles in local space, coloured by tint (colour × final alpha).
    virtual void fill(Geometry& out, engine::Color tint) = 0;
    // Sizes the widget to its content (a sprite's size in the atlas, a label's text).
    virtual void makePixelPerfect() {}

    // Bumped by every change that alters the geometry's layout (labels re-wrap on it).
    int version() const { return _version; }

protected:
    void markChanged() { ++_version; }
    void applyAnchorSides(float left, float bottom, float right, float top) override;

    engine::Color _color = engine::Color::white();
    engine::Color _blend{1, 1, 1, 0};
    float _gamma = 1;
    int _depth = 0;
    float _width = 100, _height = 100;
    Pivot _pivot = Pivot::Center;
    int _version = 0;
};

// A plain filled rectangle (a solid colour quad).
class Quad : public Widget {
public:
    void fill(Geometry& out, engine::Color tint) override;
};

}  // namespace ui
