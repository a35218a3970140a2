// TextMesh: glyph quads laid out in font pixels once per change, mapped to the screen
// through the object's transform each drawn frame.
#include "engine/render/TextMesh.h"

namespace engine {

void TextMesh::setText(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    _dirty = true;
}

void TextMesh::setFontPath(std::string path) {
    _fontPath = std::move(path);
    _font = nullptr;
    _dirty = true;
}

void TextMesh::setFontSize(int pixels) {
    _fontSize = pixels > 0 ? pixels : 1;
    _font = nullptr;
    _dirty = true;
}

Font* TextMesh::font() {
    if (!_font) _font = Fonts::get(_fontPath, _fontSize);
    return _font;
}

void TextMesh::layout() {
    _glyphs.clear();
    _size_px = font()->appendQuads(_text, {0, 0}, _color, _glyphs, _align, _valign);
    _dirty = false;
}

Vec2 TextMesh::size() {
    if (_dirty) layout();
    return _size_px / _pixelsPerUnit;
}

void TextMesh::draw(RenderBatch& batch, const CameraView& view) {
    if (_dirty) layout();
    if (_glyphs.empty() || !font()->atlas()) return;
    // Font pixels (y down) → local units (y up) → screen.
    const float k = 1.0f / _pixelsPerUnit;
    const Affine2D map = view.affine(transform().localToWorld()) * Affine2D::scale(k, -k);
    // Six vertices per glyph (two triangles) go in as one quad each.
    const int glyphs = static_cast<int>(_glyphs.size() / 6);
    Vertex* out = batch.quads(font()->atlas(), BlendMode::Alpha, glyphs);
    for (int g = 0; g < glyphs; ++g, out += 4) {
        const Vertex* in = &_glyphs[g * 6];
        const int corner[4] = {0, 1, 2, 5};
        for (int k = 0; k < 4; ++k) {
            out[k] = in[corner[k]];
            out[k].position = map.apply(in[corner[k]].position);
        }
    }
}

}  // namespace engine
