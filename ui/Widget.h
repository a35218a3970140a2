// Widgets: the visible rectangles of the UI. A widget has a colour (its alpha multiplies down
// the hierarchy), a blend colour and a gamma handed to its draw call, a depth that orders it
// among the widgets of its panel, a size and a pivot. Subclasses (label, sprite, texture) fill
// its geometry.
//
// Draw calls (see UIRenderer.h) batch widgets by texture, material, shader, blend colour and
// gamma. A widget with a render callback, or one standing for an engine renderer, gets a draw
// call of its own; the callback hears the draw call's material before it is drawn.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "ui/Geometry.h"
#include "ui/Rect.h"

namespace engine {
class Texture;
class Drawable;
struct Material;
}

namespace ui {

class Panel;
struct DrawBatch;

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

    // What its draw call batches by besides the texture: a material (none: the UI's plain one)
    // and a shader name (empty: the plain UI shader).
    virtual engine::Material* material() { return _material; }
    void setMaterial(engine::Material* m) { _material = m; }
    virtual const std::string& shader() const { return _shader; }
    void setShader(std::string name) { _shader = std::move(name); }
    // Hears the draw call's material just before the draw call is drawn.
    std::function<void(engine::Material&)> onRender;
    // The engine renderer this widget stands for (see UIEngineRenderer), or none.
    virtual engine::Drawable* engineRenderer() { return nullptr; }
    // Called by the UI renderer just before this widget's draw call is drawn, when the widget
    // has a render callback or stands for an engine renderer.
    virtual void willRender();
    // The draw call that drew it in the last frame drawn; none outside one (or when culled).
    DrawBatch* drawCall() const { return _drawCall; }
    void setDrawCall(DrawBatch* d) { _drawCall = d; }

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
    engine::Material* _material = nullptr;
    std::string _shader;
    DrawBatch* _drawCall = nullptr;
};

// A plain filled rectangle (a solid colour quad).
class Quad : public Widget {
public:
    void fill(Geometry& out, engine::Color tint) override;
};

}  // namespace ui
