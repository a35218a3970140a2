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
    RenderBatch::Space s = batch.reserve(font()->atlas(), BlendMode::Alpha, static_cast<int>(_glyphs.size()),
                                         static_cast<int>(_glyphs.size()));
    for (size_t i = 0; i < _glyphs.size(); ++i) {
        s.vertices[i] = _glyphs[i];
        s.vertices[i].position = map.apply(_glyphs[i].position);
        s.indices[i] = s.base + static_cast<int>(i);
    }
}

}  // namespace engine
