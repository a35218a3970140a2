// TextMesh: text placed in the world (scores over targets, labels on the play field). The
// font is rasterised at fontSize pixels and drawn at pixelsPerUnit font pixels per world
// unit, then moved, turned and scaled by the object's transform. The text block sits
// against the object's origin as the alignments say (Center + Middle: centred on it).
// The glyph quads are laid out once per change of text, font or alignment.
#pragma once

#include <string>
#include <vector>

#include "engine/render/Drawable.h"
#include "engine/render/Font.h"

namespace engine {

class TextMesh : public Drawable {
public:
    const std::string& text() const { return _text; }
    void setText(std::string text);
    // Empty path: the default font.
    const std::string& fontPath() const { return _fontPath; }
    void setFontPath(std::string path);
    int fontSize() const { return _fontSize; }
    void setFontSize(int pixels);
    float pixelsPerUnit() const { return _pixelsPerUnit; }
    void setPixelsPerUnit(float ppu) { _pixelsPerUnit = ppu > 0 ? ppu : 100; }
    Color color() const { return _color; }
    void setColor(Color c) { _color = c; _dirty = true; }
    TextAlign alignment() const { return _align; }
    void setAlignment(TextAlign a) { _align = a; _dirty = true; }
    TextVAlign verticalAlignment() const { return _valign; }
    void setVerticalAlignment(TextVAlign a) { _valign = a; _dirty = true; }

    // The text block's size in world units (before the transform's scale).
    Vec2 size();
    Font* font();

    void draw(RenderBatch& batch, const CameraView& view) override;

private:
    void layout();

    std::string _text;
    std::string _fontPath;
    int _fontSize = 64;
    float _pixelsPerUnit = 100;
    Color _color = Color::white();
    TextAlign _align = TextAlign::Center;
    TextVAlign _valign = TextVAlign::Middle;
    Font* _font = nullptr;
    std::vector<Vertex> _glyphs;  // in font pixels, y down, anchor at (0, 0)
    Vec2 _size_px{0, 0};
    bool _dirty = true;
};

}  // namespace engine
