// Fonts and their glyph atlases (SDL2_ttf): reading each font file once, opening faces once
// per size, rasterising glyphs on first use into a shelf-packed atlas that grows by doubling,
// measuring and laying out text as quads.
#include "engine/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

constexpr int kPadding = 2;  // transparent pixels around each glyph, so filtering never bleeds
constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kMaxFallbackFaces = 8;  // system faces one font may borrow from
constexpr size_t kMaxLaidOutLines = 512;  // lines kept laid out (right-to-left, joined)
constexpr size_t kMaxShapedRuns = 4096;   // runs kept shaped; past it, new ones go letter by letter

using textscript::nextCodepoint;

// Glyph coordinates are fractions of this many pixels, whatever the atlas's present size.
constexpr int kMaxAtlasSide = 4096;

// The smallest power of two that holds n, stopping at kMaxAtlasSide: 100 gives 128, and 5000 gives
// 4096.
int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < kMaxAtlasSide) p *= 2;
    return p;
}

// A font file's bytes, read once and shared by every size opened from it.
struct FontFile {
    // Owned here, and freed with SDL_free because SDL_LoadFile allocated it.
    void* data = nullptr;
    size_t size = 0;
    ~FontFile() { SDL_free(data); }
};

// Weak pointers, so the table never keeps a file in memory: the bytes go with the last Font that
// holds them, and a later open reads the file again.
std::map<std::string, std::weak_ptr<FontFile>>& fontFiles() {
    static std::map<std::string, std::weak_ptr<FontFile>> files;
    return files;
}

// None, with SDL's error set, when the file cannot be read.
std::shared_ptr<FontFile> readFontFile(const std::string& file) {
    if (auto known = fontFiles()[file].lock()) return known;
    auto f = std::make_shared<FontFile>();
    f->data = SDL_LoadFile(file.c_str(), &f->size);
    // Nothing is stored on failure, so the next request tries the file again.
    if (!f->data) return nullptr;
    fontFiles()[file] = f;
    return f;
}

// An atlas's transparent pixels are white, so filtering at glyph edges never darkens them.
SDL_Surface* blankAtlas(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 0));
    return s;
}

// Starts SDL_ttf on the first font opened; after a failure the next call tries again.
bool ensureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() == 0) return true;
    Log::error(std::string("Cannot start the font library: ") + TTF_GetError());
    return false;
}

}  // namespace

Font::~Font() {
    for (FallbackFace& f : _fallbacks) TTF_CloseFont(f.face.face);
    if (_face) TTF_CloseFont(_face);
}

std::unique_ptr<Font> Font::open(const std::string& path, const std::string& file, int pixelSize) {
    if (!ensureTtf()) return nullptr;
    std::shared_ptr<FontFile> bytes = readFontFile(file);
    if (!bytes) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data, static_cast<int>(bytes->size));
    TTF_Font* face = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!face) return nullptr;
    std::unique_ptr<Font> f(new Font());
    f->_path = path;
    f->_pixelSize = pixelSize;
    f->_face = face;
    f->_fileBytes = std::move(bytes);
    f->_lineHeight = static_cast<float>(TTF_FontLineSkip(face));
    f->_ascent = static_cast<float>(TTF_FontAscent(face));
    f->_descent = static_cast<float>(-TTF_FontDescent(face));
    f->_own = {face, f->_ascent};
    const char* style = TTF_FontFaceStyleName(face);
    f->_bold = style && std::strstr(style, "Bold");
    f->_fallbacks.reserve(kMaxFallbackFaces);
    return f;
}

Texture* Font::atlas() const { return _atlas.get(); }

size_t Font::atlasBytes() const { return _atlas ? _atlas->cpuBytes() : 0; }

// Shelf packing: glyphs left to right in rows as tall as their tallest. When the next glyph
// fits neither in the row nor below it, the atlas doubles its shorter side (its width first)
// and keeps every glyph where it was.
bool Font::place(int w, int h, int& x, int& y) const {
    // A glyph that would not fit the largest atlas with its padding is refused at once, before the
    // atlas is grown for nothing.
    if (w + 2 * kPadding > kMaxAtlasSide || h + 2 * kPadding > kMaxAtlasSide) return false;
    if (!_atlas) {
        // The first atlas is about two lines wide and one high, and big enough for this glyph: a
        // line skip of 56 gives a cell of 58, so a glyph of 30 by 40 starts an atlas of 128 by 64.
        const int cell = TTF_FontLineSkip(_face) + kPadding;
        const int aw = nextPowerOfTwo(std::max({64, 2 * cell, w + 2 * kPadding}));
        const int ah = nextPowerOfTwo(std::max({64, cell, h + 2 * kPadding}));
        SDL_Surface* pixels = blankAtlas(aw, ah);
        if (!pixels) return false;
        _atlas = Texture::fromSurface("font:" + _path + "@" + std::to_string(_pixelSize), pixels);
        _atlas->setUvSpace(kMaxAtlasSide, kMaxAtlasSide);
    }
    for (;;) {
        const SDL_Surface* atlas = _atlas->surface();
        // Worked on as copies: the pen is stored only when the glyph fits, so a failed try leaves
        // it alone and the next round, in a larger atlas, may still continue the same row.
        int px = _penX, py = _penY, row = _rowHeight;
        if (px + w + kPadding > atlas->w) {
            px = kPadding;
            py += row + kPadding;
            row = 0;
        }
        if (px + w + kPadding <= atlas->w && py + h + kPadding <= atlas->h) {
            _penX = px + w + kPadding;
            _penY = py;
            _rowHeight = std::max(row, h);
            x = px;
            y = py;
            return true;
        }
        // From 128 by 64 the atlas grows to 128 by 128, then to 256 by 128.
        const int gw = atlas->w <= atlas->h ? atlas->w * 2 : atlas->w;
        const int gh = atlas->w <= atlas->h ? atlas->h : atlas->h * 2;
        if (gw > kMaxAtlasSide || gh > kMaxAtlasSide) return false;
        SDL_Surface* grown = blankAtlas(gw, gh);
        if (!grown) return false;
        SDL_Surface* old = _atlas->surface();
        // Without blending, colour and alpha are copied as they are.
        SDL_SetSurfaceBlendMode(old, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(old, nullptr, grown, nullptr);
        _atlas->replaceSurface(grown);
        // Set again for the new surface, so that the uv of glyphs placed earlier, being fractions
        // of 4096, still point at the same pixels.
        _atlas->setUvSpace(kMaxAtlasSide, kMaxAtlasSide);
    }
}

// Looks a glyph up and rasterises it on first use. ASCII has flat arrays, the rest goes through
// maps, and both remember failures, so a character that the font lacks or that found no room is
// not tried again. It is const so that measuring can use it, yet it may fill the caches and grow
// the atlas.
const Glyph* Font::find(char32_t cp) const {
    if (cp < 128) {
        if (!_asciiKnown[cp]) {
            const Glyph* g = add(cp);
            _asciiKnown[cp] = true;
            _asciiPresent[cp] = g != nullptr;
            if (g) _ascii[cp] = *g;
        }
        return _asciiPresent[cp] ? &_ascii[cp] : nullptr;
    }
    if (auto it = _glyphs.find(cp); it != _glyphs.end()) return &it->second;
    if (_absent.count(cp)) return nullptr;
    const Glyph* g = add(cp);
    if (!g) _absent[cp] = true;
    return g;
}

const Font::Face* Font::faceFor(char32_t cp) const {
    if (!_face) return nullptr;
    if (TTF_GlyphIsProvided32(_face, cp)) return &_own;
    for (const FallbackFace& f : _fallbacks)
        if (TTF_GlyphIsProvided32(f.face.face, cp)) return &f.face;
    if (cp < 0x20 || cp == kReplacement || _fallbacks.size() >= kMaxFallbackFaces) return nullptr;
    const std::optional<textscript::FaceFile> file = textscript::fallbackFor(cp, _bold);
    if (!file) return nullptr;
    for (const FallbackFace& f : _fallbacks)
        if (f.file == *file) return nullptr;  // open already, and SDL_ttf finds no glyph there
    TTF_Font* face = TTF_OpenFontIndex(file->path.c_str(), _pixelSize, file->index);
    if (!face) {
        Log::warning("Cannot open the system font " + file->path + ": " + TTF_GetError());
        return nullptr;
    }
    _fallbacks.push_back({*file, {face, static_cast<float>(TTF_FontAscent(face))}});
    return TTF_GlyphIsProvided32(face, cp) ? &_fallbacks.back().face : nullptr;
}

// Takes `rendered` (freed here), crops it to its ink and packs that into the atlas. The
// surface's baseline lies baselineRow pixels below its top and its left edge surfaceLeft
// pixels from the pen. False when the atlas is full.
bool Font::pack(SDL_Surface* rendered, float baselineRow, Glyph& g) const {
    SDL_Surface* rgba = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    if (!rgba) return true;  // nothing to draw (a space): the advance is all
    // The ink's bounding box within the rendered surface.
    int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (row[x * 4 + 3] != 0) {
                x0 = std::min(x0, x); x1 = std::max(x1, x);
                y0 = std::min(y0, y); y1 = std::max(y1, y);
            }
    }
    if (x1 < 0) {
        SDL_FreeSurface(rgba);
        return true;
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    int ax = 0, ay = 0;
    if (!place(w, h, ax, ay)) {
        if (!_atlasFullWarned) {
            Log::warning("Glyph atlas of " + _path + " at " + std::to_string(_pixelSize) +
                         " px is full; further new characters are not drawn");
            _atlasFullWarned = true;
        }
        SDL_FreeSurface(rgba);
        return false;
    }
    SDL_Rect src{x0, y0, w, h}, dst{ax, ay, w, h};
    SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(rgba, &src, _atlas->surface(), &dst);
    SDL_FreeSurface(rgba);
    _atlas->markDirty(ax, ay, w, h);
    g.offsetX += static_cast<float>(x0);
    g.offsetY = _ascent - baselineRow + static_cast<float>(y0);  // on this font's baseline
    g.width = static_cast<float>(w);
    g.height = static_cast<float>(h);
    constexpr float side = kMaxAtlasSide;
    g.uv = {ax / side, ay / side, w / side, h / side};
    return true;
}

// Rasterises one glyph (from this face or a system one that has it) into the atlas.
const Glyph* Font::add(char32_t cp) const {
    const Face* face = faceFor(cp);
    if (!face) return nullptr;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(face->face, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return nullptr;
    Glyph g;
    g.advance = static_cast<float>(advance);
    // SDL_ttf puts the pen at x = max(0, -minx) and the baseline at y = max(ascent, maxy).
    g.offsetX = static_cast<float>(std::min(0, minx));
    SDL_Surface* raw = TTF_RenderGlyph32_Blended(face->face, cp, SDL_Color{255, 255, 255, 255});
    if (!pack(raw, std::max(face->ascent, static_cast<float>(maxy)), g)) return nullptr;
    return &(_glyphs[cp] = g);
}

const Glyph* Font::shapedRun(std::string_view line, const textscript::Run& run) const {
    const std::string_view part = line.substr(run.begin, run.end - run.begin);
    std::string key = std::string(run.script) + (run.rightToLeft ? "<" : ">");
    key.append(part);
    if (auto it = _shapedRuns.find(key); it != _shapedRuns.end()) return it->second.advance < 0 ? nullptr : &it->second;
    if (_shapedRuns.size() >= kMaxShapedRuns) return nullptr;
    Glyph& stored = _shapedRuns[key];
    stored.advance = -1;  // until it is made
    // The whole run comes from one face: this one when it has every letter, else the system
    // face of the first it lacks.
    const Face* face = _face ? &_own : nullptr;
    for (size_t i = 0; i < part.size() && face;) {
        const char32_t cp = nextCodepoint(part, i);
        if (cp > 0x20 && !TTF_GlyphIsProvided32(_face, cp)) {
            face = faceFor(cp);
            break;
        }
    }
    if (!face) return nullptr;
    TTF_SetFontDirection(face->face, run.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(face->face, run.script);
    const std::string text(part);
    int w = 0, h = 0;
    SDL_Surface* raw = TTF_SizeUTF8(face->face, text.c_str(), &w, &h) == 0
                           ? TTF_RenderUTF8_Blended(face->face, text.c_str(), SDL_Color{255, 255, 255, 255})
                           : nullptr;
    TTF_SetFontDirection(face->face, TTF_DIRECTION_LTR);
    if (!raw) return nullptr;
    Glyph g;
    g.advance = static_cast<float>(w);
    if (!pack(raw, face->ascent, g)) return nullptr;
    return &(stored = g);
}

const std::vector<Font::Piece>& Font::pieces(std::string_view line) const {
    if (auto it = _lines.find(line); it != _lines.end()) return it->second;
    if (_lines.size() >= kMaxLaidOutLines) _lines.clear();
    std::vector<Piece> laid;
    for (const textscript::Run& r : textscript::layoutLine(line)) laid.push_back({r, r.shaped ? shapedRun(line, r) : nullptr});
    return _lines.emplace(std::string(line), std::move(laid)).first->second;
}

template <class Emit>
float Font::layLine(std::string_view line, float x, float scale, Emit&& emit) const {
    auto byCharacter = [&](std::string_view part, bool backwards) {
        char32_t prev = 0;
        size_t end = part.size();
        for (size_t i = 0; backwards ? end > 0 : i < part.size();) {
            char32_t cp;
            if (backwards) {  // a right-to-left run the shaper could not make: its letters reversed
                size_t start = end - 1;
                while (start > 0 && (static_cast<unsigned char>(part[start]) & 0xC0) == 0x80) --start;
                size_t at = start;
                cp = nextCodepoint(part, at);
                end = start;
            } else {
                cp = nextCodepoint(part, i);
            }
            const Glyph* g = find(cp);
            if (!g && !(g = find(kReplacement))) continue;
            x += kerning(prev, cp) * scale;
            prev = cp;
            emit(*g, x);
            x += g->advance * scale;
        }
    };
    if (!textscript::needsShaping(line)) {
        byCharacter(line, false);
        return x;
    }
    for (const Piece& p : pieces(line)) {
        if (p.shaped) {
            emit(*p.shaped, x);
            x += p.shaped->advance * scale;
        } else {
            byCharacter(line.substr(p.run.begin, p.run.end - p.run.begin), p.run.rightToLeft);
        }
    }
    return x;
}

const Glyph* Font::glyph(char32_t codepoint) { return find(codepoint); }

float Font::kerning(char32_t previous, char32_t next) const {
    // Zero stands for the start of a line, where there is nothing to kern against.
    if (!_face || previous == 0) return 0;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(_face, previous, next));
}

float Font::lineWidth(std::string_view line) const {
    return layLine(line, 0, 1, [](const Glyph&, float) {});
}

// The width of the widest line by the height of all of them. Each newline starts a line even when
// nothing follows, so "a\n" is two lines high, while empty text has no size.
Vec2 Font::measure(std::string_view utf8) const {
    if (utf8.empty()) return {0, 0};
    float width = 0;
    int lines = 0;
    size_t start = 0;
    while (true) {
        const size_t end = utf8.find('\n', start);
        width = std::max(width, lineWidth(utf8.substr(start, end == std::string_view::npos ? end : end - start)));
        ++lines;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return {width, lines * _lineHeight};
}

Vec2 Font::appendQuads(std::string_view utf8, Vec2 origin, Color color, std::vector<Vertex>& out,
                       TextAlign align, TextVAlign valign, float scale) {
    const Vec2 size = measure(utf8) * scale;
    if (utf8.empty()) return size;
    const Color32 c = Color32::from(color);
    const bool snap = scale == 1.0f;  // whole pixels keep unscaled text crisp
    float y = origin.y - (valign == TextVAlign::Middle ? size.y * 0.5f : valign == TextVAlign::Bottom ? size.y : 0);
    size_t start = 0;
    while (true) {
        const size_t end = utf8.find('\n', start);
        const std::string_view line = utf8.substr(start, end == std::string_view::npos ? end : end - start);
        const float w = lineWidth(line) * scale;
        float x = origin.x - (align == TextAlign::Center ? w * 0.5f : align == TextAlign::Right ? w : 0);
        if (snap) x = std::round(x);
        const float top = snap ? std::round(y) : y;
        layLine(line, x, scale, [&](const Glyph& g, float penX) {
            if (g.width <= 0) return;
            const float gx = penX + g.offsetX * scale, gy = top + g.offsetY * scale;
            const float gw = g.width * scale, gh = g.height * scale;
            const Rect& uv = g.uv;
            const Vertex tl{{gx, gy}, c, {uv.x, uv.y}}, tr{{gx + gw, gy}, c, {uv.x + uv.width, uv.y}};
            const Vertex br{{gx + gw, gy + gh}, c, {uv.x + uv.width, uv.y + uv.height}};
            const Vertex bl{{gx, gy + gh}, c, {uv.x, uv.y + uv.height}};
            out.insert(out.end(), {tl, tr, br, tl, br, bl});
        });
        y += _lineHeight * scale;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return size;
}

// ---- the font cache ------------------------------------------------------------------------

namespace {
// Owns every font, one for each path and clamped size; the pointers that Fonts::get returns refer
// into it.
std::map<std::pair<std::string, int>, std::unique_ptr<Font>>& fontCache() {
    static std::map<std::pair<std::string, int>, std::unique_ptr<Font>> c;
    return c;
}

// Paths that could not be opened, answered with the default font (logged once).
std::map<std::pair<std::string, int>, Font*>& fallbacks() {
    // Borrowed pointers to fonts that fontCache owns, so the two must be emptied together.
    static std::map<std::pair<std::string, int>, Font*> f;
    return f;
}

std::string resolve(const std::string& path) {
    const std::filesystem::path p(path);
    return (p.is_absolute() ? p : Paths::asset(path)).string();
}
}  // namespace

Font* Fonts::get(const std::string& requested, int pixelSize) {
    const std::string path = requested.empty() ? kDefaultPath : requested;
    // Clamped before the key is made, so sizes 600 and 512 share one font and 0 counts as 1.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(path, pixelSize);
    if (auto it = fontCache().find(key); it != fontCache().end()) return it->second.get();
    if (auto it = fallbacks().find(key); it != fallbacks().end()) return it->second;

    const std::string file = resolve(path);
    std::unique_ptr<Font> font = Font::open(path, file, pixelSize);
    if (!font) {
        const std::string why = TTF_WasInit() ? TTF_GetError() : "font library not started";
        if (path != kDefaultPath) {
            Log::error("Cannot open font " + file + ": " + why + " (using the default font)");
            // This goes one level deep at most: with the default path the branch is not entered,
            // and the call ends in a real font or the empty one below.
            Font* fallback = get(kDefaultPath, pixelSize);
            fallbacks()[key] = fallback;
            return fallback;
        }
        Log::error("Cannot open the default font " + file + ": " + why + " (text is not drawn)");
        // Cached like any other font, so the failure is logged once per size and callers get a
        // usable pointer instead of null.
        font.reset(new Font());  // draws nothing, measures zero width
        font->_path = path;
        font->_pixelSize = pixelSize;
        font->_lineHeight = static_cast<float>(pixelSize);
    }
    Font* raw = font.get();
    fontCache()[key] = std::move(font);
    return raw;
}

// Destroys the fonts, so every Font pointer handed out before is dangling afterwards and must be
// fetched again.
void Fonts::clear() {
    fallbacks().clear();
    fontCache().clear();
    fontFiles().clear();
}

size_t Fonts::atlasBytes() {
    size_t total = 0;
    // The fallbacks are left out, since they point at fonts already counted here.
    for (const auto& [key, font] : fontCache()) total += font->atlasBytes();
    return total;
}

}  // namespace engine
