// Label wrapping, shrinking and glyph geometry.
#include "ui/Label.h"

#include <cmath>

#include "engine/render/Font.h"

namespace ui {

// Lays out a string in the widget's rectangle and turns it into glyph triangles. Setters that
// affect the layout call markChanged, and a new font path or size also drops the cached font;
// readers then run process when _processedVersion differs from _version. process wraps, cuts or
// scales the text by overflow mode, and fill builds geometry from its result. The two resizing
// modes run process within setText, so the widget's size already follows the new text on return.
void Label::setText(std::string_view text) {
    if (text == _text) return;
    _text.assign(text);
    markChanged();
    if (_overflow == Overflow::ResizeFreely || _overflow == Overflow::ResizeHeight) process();
}

void Label::setFont(std::string path) {
    if (path == _fontPath) return;
    _fontPath = std::move(path);
    _font = nullptr;
    markChanged();
}

void Label::setFontSize(int pixels) {
    // Raised to at least 1 because the shrink loop in process divides by the font size and starts
    // from it.
    pixels = std::max(1, pixels);
    if (pixels == _fontSize) return;
    _fontSize = pixels;
    _font = nullptr;
    markChanged();
}

void Label::setOverflow(Overflow o) {
    if (o == _overflow) return;
    _overflow = o;
    markChanged();
}

engine::Font* Label::font() {
    if (!_font) _font = engine::Fonts::get(_fontPath, _fontSize);
    return _font;
}

const std::string& Label::processedText() {
    if (_processedVersion != _version) process();
    return _processed;
}

engine::Vec2 Label::printedSize() {
    if (_processedVersion != _version) process();
    return _printed;
}

float Label::printScale() {
    if (_processedVersion != _version) process();
    return _scale;
}

void Label::makePixelPerfect() {
    engine::Font* f = font();
    if (!f) return;
    const engine::Vec2 size = f->measure(_text);
    setSize(std::ceil(size.x), std::ceil(size.y));
}

engine::Texture* Label::mainTexture() {
    engine::Font* f = font();
    return f ? f->atlas() : nullptr;
}

void Label::wrap(std::string_view text, float maxWidth, std::string& out, int& lines) const {
    out.clear();
    lines = 0;
    const engine::Font* f = _font;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view para = text.substr(start, end == std::string_view::npos ? end : end - start);
        // Counted before any word is looked at, so an empty paragraph takes a line and empty text
        // gives 1.
        ++lines;
        size_t lineStart = out.size();
        size_t i = 0;
        while (i < para.size()) {
            while (i < para.size() && para[i] == ' ') ++i;
            if (i >= para.size()) break;
            const size_t wordEnd = std::min(para.find(' ', i), para.size());
            const std::string_view word = para.substr(i, wordEnd - i);
            const size_t before = out.size();
            if (before > lineStart) out += ' ';
            out.append(word);
            const bool fits = f->measure(std::string_view(out).substr(lineStart)).x <= maxWidth + 0.5f;
            // A word too wide even alone stays whole on its line; breaking before it there would
            // only add an empty line.
            if (!fits && before > lineStart) {  // the word starts the next line
                out.resize(before);
                out += '\n';
                ++lines;
                lineStart = out.size();
                out.append(word);
            }
            i = wordEnd;
        }
        if (end == std::string_view::npos) break;
        out += '\n';
        start = end + 1;
    }
}

void Label::process() {
    engine::Font* f = font();
    _scale = 1;
    if (!f) {
        _processed = _text;
        _printed = {};
        // Recorded even without a font, so the text readers do not repeat this until the next
        // change.
        _processedVersion = _version;
        return;
    }
    const float lineH = f->lineHeight();
    int lines = 1;
    switch (_overflow) {
        case Overflow::ResizeFreely: {
            _processed = _text;
            const engine::Vec2 size = f->measure(_text);
            _width = std::ceil(size.x);
            // At least one line high, so an empty label does not collapse.
            _height = std::ceil(std::max(size.y, lineH));
            break;
        }
        case Overflow::ResizeHeight:
            wrap(_text, _width, _processed, lines);
            _height = std::ceil(lines * lineH);
            break;
        case Overflow::ClampContent: {
            wrap(_text, _width, _processed, lines);
            // Height 100 with lines of 30 keeps floor(100.5 / 30) = 3. One line stays even in a
            // box lower than a line.
            const int keep = std::max(1, static_cast<int>(std::floor((_height + 0.5f) / lineH)));
            if (lines > keep) {
                size_t cut = 0;
                // lines > keep guarantees enough breaks for find to succeed. cut ends just past
                // the last kept line's break, and cut - 1 drops that break too.
                for (int n = 0; n < keep; ++n) cut = _processed.find('\n', cut) + 1;
                _processed.resize(cut - 1);
            }
            break;
        }
        case Overflow::ShrinkContent:
            for (int px = _fontSize; px >= 1; --px) {
                _scale = static_cast<float>(px) / _fontSize;
                // Text is measured at full font size, so the width is enlarged instead: size 48
                // tried at 24 gives scale 0.5, and a width of 200 wraps at 400. If no size fits,
                // the result for size 1 stands.
                wrap(_text, _width / _scale, _processed, lines);
                const engine::Vec2 size = f->measure(_processed) * _scale;
                if (size.y <= _height + 0.5f && size.x <= _width + 0.5f) break;
            }
            break;
    }
    _printed = f->measure(_processed) * _scale;
    _processedVersion = _version;
}

void Label::fill(Geometry& out, engine::Color tint) {
    engine::Font* f = font();
    if (!f || _text.empty()) return;
    if (_processedVersion != _version) process();
    const Vec4 r = localRect();
    const engine::TextAlign align = _alignment == Alignment::Left    ? engine::TextAlign::Left
                                    : _alignment == Alignment::Right ? engine::TextAlign::Right
                                                                     : engine::TextAlign::Center;
    const float ax = _alignment == Alignment::Left ? r.x : _alignment == Alignment::Right ? r.z : (r.x + r.z) * 0.5f;
    const engine::Vec2 po = pivotOffset();
    const engine::TextVAlign valign = po.y >= 1 ? engine::TextVAlign::Top
                                      : po.y <= 0 ? engine::TextVAlign::Bottom
                                                  : engine::TextVAlign::Middle;
    const float ay = po.y >= 1 ? r.w : po.y <= 0 ? r.y : (r.y + r.w) * 0.5f;

    auto emit = [&](engine::Vec2 offset, engine::Color color) {
        _glyphs.clear();
        f->appendQuads(_processed, {0, 0}, color, _glyphs, align, valign, _scale);
        for (const engine::Vertex& v : _glyphs) {
            // Font space has y down from the anchor; local space has y up.
            out.vertex({ax + v.position.x + offset.x, ay - v.position.y + offset.y}, v.uv, v.color);
            // Vertices are indexed one by one in the order appendQuads gave them, with none
            // shared, so each three in a row form a triangle.
            out.indices.push_back(out.vertexCount() - 1);
        }
    };
    if (effect != Effect::None) {
        engine::Color ec = effectColor;
        // The effect fades together with the text.
        ec.a *= tint.a;
        const float dx = effectDistance.x, dy = effectDistance.y;
        if (effect == Effect::Shadow) {
            // Effect copies go in before the text so that it is drawn over them. With y up, -dy
            // moves a distance of {2, 2} right and down; the outline uses all four diagonals.
            emit({dx, -dy}, ec);
        } else {
            emit({dx, -dy}, ec);
            emit({-dx, dy}, ec);
            emit({dx, dy}, ec);
            emit({-dx, -dy}, ec);
        }
    }
    emit({0, 0}, tint);
}

}  // namespace ui
