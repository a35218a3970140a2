// Fonts: a TrueType face at one pixel size, with its glyphs rasterised once into an atlas
// texture (SDL2_ttf). A character joins the atlas the first time it is measured or drawn; the
// atlas starts small and doubles a side when it is full (up to 4096 × 4096), so a font holds
// only what the game shows in it: a 300 px count-down needs four digits, not 200 letters.
// Glyph texture coordinates are fractions of the largest atlas, so quads laid out before the
// atlas grew stay right (the renderer scales them to its present size). Each font file is
// read once and shared by every size of it.
//
//   engine::Font* f = engine::Fonts::getDefault(48);
//   engine::Vec2 size = f->measure("Score 120");             // logical pixels
//   engine::Canvas::drawText(f, "Score 120", {540, 100}, engine::Color::white(), engine::TextAlign::Center);
//
// Sizes and positions are in logical screen pixels (1080 × 1920). A font file that cannot be
// opened logs an error naming it and falls back to the default font.
//
// Any script: a character the face lacks is drawn from the system font fontconfig finds for
// it (opened at the same size, its glyph packed into this font's atlas on its own baseline);
// a line with right-to-left or joined letters is laid out in runs (engine/render/TextScript.h),
// each right-to-left or joined run shaped whole by SDL_ttf's HarfBuzz and packed as one piece.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/TextScript.h"
#include "engine/render/Vertex.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

class Texture;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

// One rasterised character.
struct Glyph {
    Rect uv;              // in the atlas, as fractions of its uv space (Texture::setUvSpace)
    float width = 0;      // bitmap size in pixels
    float height = 0;
    float offsetX = 0;    // from the pen position to the bitmap's left edge
    float offsetY = 0;    // from the line's top to the bitmap's top edge
    float advance = 0;    // pen movement after the character
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return _path; }
    int pixelSize() const { return _pixelSize; }
    // Distance between baselines, and the parts above and below the baseline (pixels).
    float lineHeight() const { return _lineHeight; }
    float ascent() const { return _ascent; }
    float descent() const { return _descent; }

    // Width of the widest line and height of all lines ('\n' breaks lines), in pixels.
    Vec2 measure(std::string_view utf8) const;
    // The glyph for a character (rasterised on first use), or none when the face lacks it.
    const Glyph* glyph(char32_t codepoint);
    // Extra spacing between two characters (kerning), in pixels.
    float kerning(char32_t previous, char32_t next) const;
    // The atlas every glyph quad samples (none before the first visible glyph).
    Texture* atlas() const;
    // Bytes of the atlas's pixels (0 before the first visible glyph).
    size_t atlasBytes() const;

    // Appends two triangles per visible character to vertices (6 vertices each, ready for
    // Canvas::drawTriangles with atlas()). origin is the text block's anchor point; the
    // alignments say where the block sits relative to it; scale multiplies every size.
    // Returns the block's size (scaled).
    Vec2 appendQuads(std::string_view utf8, Vec2 origin, Color color, std::vector<Vertex>& vertices,
                     TextAlign align = TextAlign::Left, TextVAlign valign = TextVAlign::Top, float scale = 1);

    // Opens the face (file is the resolved path); none when it cannot be opened.
    static std::unique_ptr<Font> open(const std::string& path, const std::string& file, int pixelSize);

private:
    friend class Fonts;
    Font() = default;
    struct Face {
        TTF_Font* face = nullptr;
        float ascent = 0;
    };
    struct FallbackFace {
        textscript::FaceFile file;
        Face face;
    };
    // A run of a laid-out line with its shaped piece (none: drawn character by character).
    struct Piece {
        textscript::Run run;
        const Glyph* shaped = nullptr;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

    // The glyph, rasterising it into the atlas on first use; none when no face has it.
    const Glyph* find(char32_t codepoint) const;
    const Glyph* add(char32_t codepoint) const;
    // This face when it has the character, else a system face that has it (opened once).
    const Face* faceFor(char32_t codepoint) const;
    // Crops a rendered surface to its ink and packs it into the atlas as g (false: full).
    bool pack(SDL_Surface* rendered, float baselineRow, Glyph& g) const;
    // A right-to-left or joined run shaped whole, packed once; none when it cannot be.
    const Glyph* shapedRun(std::string_view line, const textscript::Run& run) const;
    // The runs of a line that needs shaping, in visual order (kept per line).
    const std::vector<Piece>& pieces(std::string_view line) const;
    // A place for a w × h bitmap, growing the atlas when needed; false when it is full.
    bool place(int w, int h, int& x, int& y) const;
    float lineWidth(std::string_view utf8) const;
    // Lays out one line at x (pixels, before scale) calling emit(glyph, x) for every piece
    // with ink, in visual order; returns the pen's end.
    template <class Emit>
    float layLine(std::string_view line, float x, float scale, Emit&& emit) const;

    std::string _path;
    int _pixelSize = 0;
    float _lineHeight = 0, _ascent = 0, _descent = 0;
    TTF_Font* _face = nullptr;
    bool _bold = false;  // the face's style, for the fallbacks fontconfig picks
    mutable Face _own;
    mutable std::vector<FallbackFace> _fallbacks;
    mutable StringMap<Glyph> _shapedRuns;
    mutable StringMap<std::vector<Piece>> _lines;
    std::shared_ptr<const void> _fileBytes;  // the font file, read once per file; the face reads it
    // Made with the first glyph that has ink.
    mutable std::unique_ptr<Texture> _atlas;
    // Glyphs are added on demand even by const queries (measuring), hence mutable.
    mutable Glyph _ascii[128];
    mutable bool _asciiKnown[128] = {};
    mutable bool _asciiPresent[128] = {};
    mutable std::unordered_map<char32_t, Glyph> _glyphs;
    mutable std::unordered_map<char32_t, bool> _absent;
    mutable int _penX = 1, _penY = 1, _rowHeight = 0;  // atlas packing cursor
    mutable bool _atlasFullWarned = false;
};

class Fonts {
public:
    // The font shipped in assets/fonts/ that every text uses unless it names another.
    static constexpr const char* kDefaultPath = "fonts/DejaVuSans.ttf";
    static constexpr const char* kDefaultBoldPath = "fonts/DejaVuSans-Bold.ttf";

    // The face at path (relative to the assets folder) at pixelSize, opened once.
    // An empty path means the default font.
    static Font* get(const std::string& path, int pixelSize);
    static Font* getDefault(int pixelSize) { return get(std::string(), pixelSize); }
    // Closes every font (tests, shutdown): invalidates every Font* handed out.
    static void clear();
    // Bytes of every open font's atlas pixels (benchmarks, the GM console).
    static size_t atlasBytes();
};

}  // namespace engine
