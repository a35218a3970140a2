// Labels: text drawn with a TrueType font (SDL2_ttf through the engine's fonts) in a size and
// colour, aligned left, centre or right in the widget's rectangle (vertically by its pivot).
//
// Overflow:
//   ShrinkContent  wraps to the width and shrinks the text until it fits the height;
//   ClampContent   wraps to the width and drops the lines below the height;
//   ResizeFreely   one line per '\n', the widget takes the text's size;
//   ResizeHeight   wraps to the width, the widget's height follows the lines.
// Wrapping and measuring run when the text or a setting changes, not every frame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/Widget.h"

namespace engine {
class Font;
}

namespace ui {

class Label : public Widget {
public:
    enum class Overflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
    enum class Alignment { Left, Center, Right };
    enum class Effect { None, Shadow, Outline };

    const std::string& text() const { return _text; }
    void setText(std::string_view text);
    const std::string& fontPath() const { return _fontPath; }
    // A font under the assets folder; empty: the default font.
    void setFont(std::string path);
    int fontSize() const { return _fontSize; }
    void setFontSize(int pixels);
    Overflow overflow() const { return _overflow; }
    void setOverflow(Overflow o);
    Alignment alignment() const { return _alignment; }
    void setAlignment(Alignment a) { _alignment = a; }

    Effect effect = Effect::None;
    engine::Color effectColor = engine::Color::black();
    engine::Vec2 effectDistance{2, 2};

    // The text as drawn (wrapped, clamped).
    const std::string& processedText();
    // Its size in local units, shrinking included.
    engine::Vec2 printedSize();
    // The shrink applied by ShrinkContent (1: none).
    float printScale();

    void makePixelPerfect() override;
    engine::Texture* mainTexture() override;
    void fill(Geometry& out, engine::Color tint) override;

private:
    engine::Font* font();
    void process();
    void wrap(std::string_view text, float maxWidth, std::string& out, int& lines) const;

    std::string _text;
    std::string _fontPath;
    int _fontSize = 48;
    Overflow _overflow = Overflow::ShrinkContent;
    Alignment _alignment = Alignment::Left;

    std::string _processed;
    engine::Vec2 _printed{};
    float _scale = 1;
    int _processedVersion = -1;
    engine::Font* _font = nullptr;
    std::vector<engine::Vertex> _glyphs;  // scratch, kept between frames
};

}  // namespace ui
