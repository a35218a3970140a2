// The look of a draw (blend colour, gamma), the texture copies it needs, and clipping by
// material. See RenderLook.h for the formulas.
#include "engine/render/RenderLook.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/RenderBatch.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/Texture.h"

namespace engine {

// ---- the look ------------------------------------------------------------------------------

float RenderLook::quantizeGamma(float gamma) {
    // Written as a negated test so that NaN, which fails each comparison, is caught along with
    // zero and negative values.
    if (!(gamma > 0.01f)) gamma = 0.01f;  // a power of 1/0 (or of NaN) has no meaning: the darkest step
    // Rounds to hundredths: 1.234 becomes 1.23, and 1.004 becomes exactly 1, which is what
    // neutral() compares against.
    return std::round(gamma * 100.0f) / 100.0f;
}

// Each property is read with the neutral value as its fallback, so a material that sets only one
// of the two leaves the other without effect.
RenderLook RenderLook::from(const Material* m) {
    RenderLook look;
    if (!m) return look;
    look.blend = m->getColor(MaterialIds::blend(), look.blend);
    // Alpha is the mixing weight and apply takes 1 − a, so it has to stay in 0..1; the blend's rgb
    // is kept as given.
    look.blend.a = clamp01(look.blend.a);
    look.gamma = quantizeGamma(m->getFloat(MaterialIds::gamma(), 1));
    return look;
}

// Gamma and alpha are brought into range again here, so a look filled in by hand follows the same
// steps as one made by from. A channel of 0.25 with gamma 2 becomes 0.5; a white blend of alpha
// 0.5 then gives 0.5 × 0.5 + 1 × 0.5 = 0.75.
Color RenderLook::apply(Color c, const RenderLook& look) {
    const float k = 1.0f / quantizeGamma(look.gamma), a = clamp01(look.blend.a);
    auto channel = [&](float v, float b) { return std::pow(clamp01(v), k) * (1 - a) + b * a; };
    return {channel(c.r, look.blend.r), channel(c.g, look.blend.g), channel(c.b, look.blend.b), c.a};
}

// ---- property ids --------------------------------------------------------------------------

namespace {
int id(const char* name) { return Material::propertyToID(name); }
}  // namespace

// The static local looks the name up on the first call and keeps the id for later ones; the other
// ids work the same way.
int MaterialIds::blend() { static const int i = id("_Blend"); return i; }
int MaterialIds::gamma() { static const int i = id("_Gamma"); return i; }
int MaterialIds::clip() { static const int i = id("_Clip"); return i; }
// Levels outside 0..2 are clamped: 5 reads the id of level 2 and −1 that of level 0.
int MaterialIds::clipRange(int level) {
    static const std::array<int, 3> ids{id("_ClipRange0"), id("_ClipRange1"), id("_ClipRange2")};
    return ids[static_cast<size_t>(std::clamp(level, 0, 2))];
}
int MaterialIds::clipArgs(int level) {
    static const std::array<int, 3> ids{id("_ClipArgs0"), id("_ClipArgs1"), id("_ClipArgs2")};
    return ids[static_cast<size_t>(std::clamp(level, 0, 2))];
}
int MaterialIds::abad() { static const int i = id("_v2_ABAD"); return i; }
int MaterialIds::aAbAd() { static const int i = id("_v2_A_f_ABAB_ADAD"); return i; }
int MaterialIds::clipTex() { static const int i = id("_ClipTex"); return i; }
int MaterialIds::tintColor() { static const int i = id("_TintColor"); return i; }
int MaterialIds::tint() { static const int i = id("_Tint"); return i; }
int MaterialIds::color() { static const int i = id("_Color"); return i; }

// ---- clipping by material ------------------------------------------------------------------

namespace {

// Rectangles that do not meet give size 0, not a negative one: x spans 0..10 and 20..30 give x0 =
// 20, x1 = 10 and so width 0.
Rect intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The screen rectangle around world points.
Rect screenBox(const CameraView& view, const Vec2* points, int n) {
    // The box starts inside out so that the first point sets all four sides; n must be at least 1.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int i = 0; i < n; ++i) {
        const Vec2 s = view.toScreen(points[i]);
        x0 = std::min(x0, s.x); y0 = std::min(y0, s.y); x1 = std::max(x1, s.x); y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// A clip range (−cx/ex, −cy/ey, 1/ex, 1/ey) as its world corners; false when it is empty.
bool rangeCorners(Vec4 r, Vec2 (&out)[2]) {
    if (r.z == 0 || r.w == 0) return false;
    // Undoes the packing: (−2, 0, 0.5, 1) gives ex = 2, ey = 1 and centre (4, 0), so the corners
    // are (2, −1) and (6, 1).
    const float ex = 1 / r.z, ey = 1 / r.w, cx = -r.x * ex, cy = -r.y * ey;
    // The absolute values keep the lower corner first when an extent is negative.
    out[0] = {cx - std::fabs(ex), cy - std::fabs(ey)};
    out[1] = {cx + std::fabs(ex), cy + std::fabs(ey)};
    return true;
}

}  // namespace

// `out` is written only when the result is true. Kinds other than 0 and 2, the clip texture's −1
// among them, go through the clip ranges.
bool materialClipRect(const Material& m, const CameraView& view, const Rect& within, Rect& out) {
    const int kind = m.getInt(MaterialIds::clip(), 0);
    if (kind == 0) return false;
    Rect r = within;
    bool any = false;
    if (kind == 2) {
        const Vec4 abad = m.getVector(MaterialIds::abad()), a = m.getVector(MaterialIds::aAbAd());
        const Vec2 A{a.x, a.y}, AB{abad.x, abad.y}, AD{abad.z, abad.w};
        // The box needs all four corners: A = (0, 0), AB = (1, 1), AD = (−1, 1) reaches from x −1
        // to 1 and y 0 to 2, which no two neighbouring corners show.
        const Vec2 corners[4] = {A, A + AB, A + AB + AD, A + AD};
        r = intersect(r, screenBox(view, corners, 4));
        any = true;
    } else {
        for (int level = 0; level < 3; ++level) {
            // Levels the material does not set are skipped; if none is set the function returns
            // false and the draw is not clipped.
            if (!m.hasProperty(MaterialIds::clipRange(level))) continue;
            Vec2 c[2];
            if (!rangeCorners(m.getVector(MaterialIds::clipRange(level)), c)) {
                // Once the size is 0, intersecting with later levels cannot make it grow again.
                r = {r.x, r.y, 0, 0};  // a range of no size keeps nothing
            } else {
                r = intersect(r, screenBox(view, c, 2));
            }
            any = true;
        }
    }
    if (any) out = r;
    return any;
}

// ---- texture variants ----------------------------------------------------------------------

detail::TextureVariants& Texture::variants() {
    if (!_variants) _variants = std::make_unique<detail::TextureVariants>();
    return *_variants;
}

namespace detail {
namespace {

constexpr size_t kMaxVariantsPerTexture = 8;

// One clock for all textures; an entry's lastUse is its value at the latest request, so the
// smallest marks the entry to evict.
uint64_t g_useCounter = 0;

// Every pixel's rgb is white (fonts, particle dots): the power and the mask change nothing.
bool rgbWhite(Texture& t) {
    TextureVariants& v = t.variants();
    // The scan reads the whole image, so its answer is kept until the texture's version changes.
    if (v.whiteVersion == t.version()) return v.rgbWhite;
    // Recorded before the scan so that a negative answer, which leaves by an early return, is
    // remembered too.
    v.whiteVersion = t.version();
    v.rgbWhite = false;
    SDL_Surface* s = t.surface();
    if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32) return false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        // The AND of three bytes is 255 only when all of them are; fully transparent pixels may
        // have any rgb.
        for (int x = 0; x < s->w; ++x)
            if ((row[x * 4] & row[x * 4 + 1] & row[x * 4 + 2]) != 255 && row[x * 4 + 3] != 0) return false;
    }
    v.rgbWhite = true;
    return true;
}

// The caller has already checked that the source surface exists and is RGBA32, and has clamped the
// rectangle to the texture. Returns null when the new surface cannot be made.
std::unique_ptr<Texture> makeCopy(Texture& source, int x0, int y0, int w, int h, int gammaStep) {
    SDL_Surface* src = source.surface();
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    uint8_t lut[256];
    // Step 200 means gamma 2, so k = 0.5 and byte 64 maps to 128; step 0 fills the table with 255,
    // which makes the copy white.
    const double k = gammaStep > 0 ? 100.0 / gammaStep : 1.0;
    for (int i = 0; i < 256; ++i)
        lut[i] = gammaStep > 0 ? static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, k))) : 255;
    for (int y = 0; y < h; ++y) {
        const auto* in = static_cast<const uint8_t*>(src->pixels) + (y0 + y) * src->pitch + x0 * 4;
        auto* o = static_cast<uint8_t*>(out->pixels) + y * out->pitch;
        for (int x = 0; x < w; ++x) {
            o[x * 4 + 0] = lut[in[x * 4 + 0]];
            o[x * 4 + 1] = lut[in[x * 4 + 1]];
            o[x * 4 + 2] = lut[in[x * 4 + 2]];
            // Alpha bypasses the table, so the copy covers the same pixels as the source.
            o[x * 4 + 3] = in[x * 4 + 3];
        }
    }
    auto t = Texture::fromSurface(source.path() + (gammaStep > 0 ? " (gamma)" : " (alpha)"), out);
    t->setFilter(source.filter());
    return t;
}

}  // namespace

// The returned texture belongs to the source's cache: a later call for the same source may destroy
// it when it drops outdated entries or evicts one.
VariantMap textureVariant(Texture& source, int gammaStep, float u0, float v0, float u1, float v1) {
    VariantMap identity{&source};
    if (source.width() <= 0 || source.height() <= 0) return identity;
    const int W = source.width(), H = source.height();
    // The texels the coordinates sample, with one of margin for linear filtering.
    const int x0 = std::clamp(static_cast<int>(std::floor(std::min(u0, u1) * W)) - 1, 0, W - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(std::min(v0, v1) * H)) - 1, 0, H - 1);
    // For W = 100 and u from 0.25 to 0.5 the columns are 24 up to, not including, 51. The lower
    // bound x0 + 1 keeps the width at least 1, so the divisions at the end are sound.
    const int x1 = std::clamp(static_cast<int>(std::ceil(std::max(u0, u1) * W)) + 1, x0 + 1, W);
    const int y1 = std::clamp(static_cast<int>(std::ceil(std::max(v0, v1) * H)) + 1, y0 + 1, H);
    TextureVariants& vs = source.variants();
    TextureVariants::Entry* hit = nullptr;
    // A copy of a larger region serves a smaller request as well; one made from older pixels never
    // matches.
    for (TextureVariants::Entry& e : vs.entries)
        if (e.version == source.version() && e.gammaStep == gammaStep && e.x <= x0 && e.y <= y0 &&
            e.x + e.w >= x1 && e.y + e.h >= y1 && e.texture) {
            hit = &e;
            break;
        }
    if (!hit) {
        // An image read from a file lets go of its pixels once on the GPU: a copy not made yet
        // needs them back for a moment (the texture drops them again at its next draw).
        source.ensurePixels();
        SDL_Surface* s = source.surface();
        if (!s || s->format->format != SDL_PIXELFORMAT_RGBA32) return identity;
        if (rgbWhite(source)) return identity;  // both copies would equal the source
        // Outdated copies go first, so a current one is evicted only when the cache is full of
        // current ones.
        std::erase_if(vs.entries, [&](const TextureVariants::Entry& e) { return e.version != source.version(); });
        if (vs.entries.size() >= kMaxVariantsPerTexture) {
            auto oldest = std::min_element(vs.entries.begin(), vs.entries.end(),
                                           [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
            vs.entries.erase(oldest);
        }
        TextureVariants::Entry e;
        e.version = source.version();
        e.x = x0; e.y = y0; e.w = x1 - x0; e.h = y1 - y0;
        e.gammaStep = gammaStep;
        e.texture = makeCopy(source, x0, y0, e.w, e.h, gammaStep);
        if (!e.texture) return identity;
        vs.entries.push_back(std::move(e));
        // Taken after push_back, which may move the entries to new memory.
        hit = &vs.entries.back();
    }
    hit->lastUse = ++g_useCounter;
    VariantMap m;
    m.texture = hit->texture.get();
    // With W = 100 and a copy of 27 columns from 24, su = 100/27 and ou = −24/27, so u = 0.25 maps
    // to 1/27: source column 25 is column 1 of the copy.
    m.su = static_cast<float>(W) / hit->w;
    m.sv = static_cast<float>(H) / hit->h;
    m.ou = -static_cast<float>(hit->x) / hit->w;
    m.ov = -static_cast<float>(hit->y) / hit->h;
    return m;
}

}  // namespace detail
}  // namespace engine
