// The batcher: runs of draws with one texture, blend mode and clip → one SDL_RenderGeometry.
#include "engine/render/RenderBatch.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/RenderInternal.h"
#include "engine/render/Texture.h"

namespace engine {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "Vertex must match SDL_Vertex");
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord));

namespace {
SDL_BlendMode sdlBlend(BlendMode mode) {
    return mode == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}
}  // namespace

void RenderBatch::begin(SDL_Renderer* renderer) {
    _renderer = renderer;
    _texture = nullptr;
    _blend = BlendMode::Alpha;
    _look = {};
    _hasClip = false;
    _vertices.clear();
    _indices.clear();
    _stats = {};
    _snapCopies = false;
    if (!_renderer) return;
    SDL_RenderSetClipRect(_renderer, nullptr);
    // The scale is read each frame: a resized window changes it between frames.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        SDL_RenderGetScale(_renderer, &_deviceScale.x, &_deviceScale.y);
        _snapCopies = _deviceScale.x > 0 && _deviceScale.y > 0;
    }
}

RenderBatch::Space RenderBatch::reserve(Texture* texture, BlendMode blend, int vertexCount, int indexCount,
                                        const RenderLook& look) {
    if (texture != _texture || blend != _blend || !(look == _look) ||
        static_cast<int>(_vertices.size()) + vertexCount > kMaxRunVertices) {
        flush();
        _texture = texture;
        _blend = blend;
        _look = look;
    }
    const size_t v0 = _vertices.size(), i0 = _indices.size();
    _vertices.resize(v0 + vertexCount);
    _indices.resize(i0 + indexCount);
    return {_vertices.data() + v0, _indices.data() + i0, static_cast<int>(v0)};
}

Vertex* RenderBatch::quads(Texture* texture, BlendMode blend, int count, const RenderLook& look) {
    Space s = reserve(texture, blend, count * 4, count * 6, look);
    for (int q = 0; q < count; ++q) {
        const int b = s.base + q * 4;
        int* i = s.indices + q * 6;
        i[0] = b; i[1] = b + 1; i[2] = b + 2;
        i[3] = b; i[4] = b + 2; i[5] = b + 3;
    }
    return s.vertices;
}

namespace {
bool same(const Vertex& a, const Vertex& b) {
    return a.position == b.position && a.color == b.color && a.uv == b.uv;
}
// Six listed vertices that are the quad (0, 1, 2) (0, 2, 3) written out.
bool listedQuad(const Vertex* v) { return same(v[3], v[0]) && same(v[4], v[2]); }
}  // namespace

void RenderBatch::triangles(Texture* texture, BlendMode blend, const Vertex* vertices, int vertexCount,
                            const int* indices, int indexCount, const RenderLook& look) {
    if (vertexCount <= 0) return;
    if (!indices && vertexCount % 6 == 0) {
        // Quads written as triangle lists (glyphs, UI panels) go in as indexed quads: SDL's
        // software renderer draws an indexed upright quad as an exact copy, whereas its
        // triangle path can be a pixel off.
        bool allQuads = true;
        for (int q = 0; q < vertexCount && allQuads; q += 6) allQuads = listedQuad(vertices + q);
        if (allQuads) {
            Vertex* out = quads(texture, blend, vertexCount / 6, look);
            for (int q = 0; q < vertexCount; q += 6, out += 4) {
                out[0] = vertices[q];
                out[1] = vertices[q + 1];
                out[2] = vertices[q + 2];
                out[3] = vertices[q + 5];
            }
            return;
        }
    }
    const int n = indices ? indexCount : vertexCount - vertexCount % 3;
    Space s = reserve(texture, blend, vertexCount, n, look);
    std::copy(vertices, vertices + vertexCount, s.vertices);
    for (int k = 0; k < n; ++k) {
        const int local = indices ? indices[k] : k;
        // An index outside the submitted vertices would read another draw's geometry.
        s.indices[k] = s.base + (local >= 0 && local < vertexCount ? local : 0);
    }
}

void RenderBatch::setClip(const ClipRect* clip) {
    const bool same = clip ? (_hasClip && clip->x == _clip.x && clip->y == _clip.y && clip->w == _clip.w &&
                              clip->h == _clip.h)
                           : !_hasClip;
    if (same) return;
    flush();
    _hasClip = clip != nullptr;
    if (clip) _clip = *clip;
    if (!_renderer) return;
    const SDL_Rect rect{_clip.x, _clip.y, _clip.w, _clip.h};
    SDL_RenderSetClipRect(_renderer, clip ? &rect : nullptr);
}

void RenderBatch::submit(Texture* texture, BlendMode blend, const Vertex* vertices, int vertexCount) {
    SDL_Texture* tex = texture ? texture->sdlTexture(_renderer) : nullptr;
    if (tex) {
        SDL_SetTextureBlendMode(tex, sdlBlend(blend));
    } else {
        SDL_SetRenderDrawBlendMode(_renderer, sdlBlend(blend));
    }
    SDL_RenderGeometry(_renderer, tex, reinterpret_cast<const SDL_Vertex*>(vertices), vertexCount, _indices.data(),
                       static_cast<int>(_indices.size()));
    ++_stats.drawCalls;
    _stats.vertices += vertexCount;
    _stats.triangles += static_cast<int>(_indices.size() / 3);
}

// ---- quads copied by SDL's software renderer --------------------------------------------
//
// What SDL 2.26 does there (SDL_RenderGeometry on a software renderer): it walks the triangles
// in order, and when a triangle and the next share two corners that, with the other two, make
// an upright rectangle in one colour (with a texture: coordinates in 0..1), it draws the pair
// as one rectangle: a scaled copy of the texture (a fill without one) from the device column
// (int)(x·scale) over (int)(w·scale) columns, and likewise for rows (the viewport adds a whole
// number of pixels). Everything else goes to its triangle rasteriser, whose neighbours meet.
// Which corners it takes for x and w depends on their order; for the quads the batch and the
// UI write — corners top-left, top-right, bottom-right, bottom-left, triangles (0, 1, 2)
// (0, 2, 3) — it takes the top-left and the bottom-right, and with texture coordinates running
// right and down it makes a plain copy. (Mirrored on one axis, the same quads go to the
// rasteriser; mirrored on both, to a flipping copy that rounds in logical pixels first, which
// no snapping can line up at every scale; nothing in the game is drawn so.) The plain copies
// are the ones snapped here, and only when their corners are their own: a corner no other
// triangle uses can move without changing anything else, and a pair of triangles that shares
// no corner with its neighbours is paired by SDL's walk whatever comes before it.
namespace {

// Whether triangles (a, b, c) (a, c, d) are such a quad: corners top-left, top-right,
// bottom-right, bottom-left on the screen, one colour, and with a texture, coordinates in
// 0..1 growing to the right and downwards.
bool plainCopy(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, bool textured) {
    const Vec2 tl = a.position, br = c.position;
    if (!(tl.x < br.x && tl.y < br.y)) return false;
    if (!(b.position == Vec2{br.x, tl.y} && d.position == Vec2{tl.x, br.y})) return false;
    if (!(b.color == a.color && c.color == a.color && d.color == a.color)) return false;
    if (!textured) return true;
    for (const Vertex* v : {&a, &b, &c, &d})
        if (!(v->uv.x >= 0 && v->uv.x <= 1 && v->uv.y >= 0 && v->uv.y <= 1)) return false;
    return a.uv.x < c.uv.x && a.uv.y < c.uv.y;
}

// The logical edges lo < hi of a copied rectangle along one axis, moved so that SDL's copy
// covers the device pixels floor(lo·scale) .. floor(hi·scale) − 1: SDL truncates the start
// and the width separately, so both are put half a pixel clear of a whole number (on the side
// that truncation toward zero keeps) where no rounding of the float arithmetic can tip them.
// False when the edges are too far out for a float to hold the pixel.
bool snapSpan(float& lo, float& hi, float scale) {
    const float p0 = std::floor(lo * scale), p1 = std::floor(hi * scale);
    if (!(std::fabs(p0) < 4e6f && std::fabs(p1) < 4e6f)) return false;
    const float start = p0 + (p0 < 0 ? -0.5f : 0.5f);
    lo = start / scale;
    hi = (start + (p1 - p0) + 0.5f) / scale;
    return true;
}

}  // namespace

void RenderBatch::snapCopiedQuads() {
    const int indexCount = static_cast<int>(_indices.size() - _indices.size() % 3);
    _vertexUses.assign(_vertices.size(), 0);
    for (int k = 0; k < indexCount; ++k) {
        uint8_t& uses = _vertexUses[_indices[k]];
        if (uses < 255) ++uses;
    }
    Vertex* v = _vertices.data();
    const uint8_t* uses = _vertexUses.data();
    const bool textured = _texture != nullptr;
    for (int t = 0; t + 6 <= indexCount; t += 3) {
        const int* i = &_indices[t];
        const int a = i[0], b = i[1], c = i[2], d = i[5];
        if (i[3] != a || i[4] != c || uses[a] != 2 || uses[c] != 2 || uses[b] != 1 || uses[d] != 1) continue;
        if (!plainCopy(v[a], v[b], v[c], v[d], textured)) continue;
        float x0 = v[a].position.x, x1 = v[c].position.x, y0 = v[a].position.y, y1 = v[c].position.y;
        if (!snapSpan(x0, x1, _deviceScale.x) || !snapSpan(y0, y1, _deviceScale.y)) continue;
        v[a].position = {x0, y0};
        v[b].position = {x1, y0};
        v[c].position = {x1, y1};
        v[d].position = {x0, y1};
        t += 3;  // the pair's second triangle
    }
}

void RenderBatch::flush() {
    if (_indices.empty() || !_renderer) {
        _vertices.clear();
        _indices.clear();
        return;
    }
    // An atlas that grows hands out coordinates in a fixed space of its own (see
    // Texture::setUvSpace); here they become fractions of its present size.
    if (_texture && _texture->uvScale() != Vec2{1, 1}) {
        const Vec2 k = _texture->uvScale();
        for (Vertex& v : _vertices) v.uv = {v.uv.x * k.x, v.uv.y * k.y};
    }
    if (_snapCopies) snapCopiedQuads();
    if (_look.neutral()) {
        submit(_texture, _blend, _vertices.data(), static_cast<int>(_vertices.size()));
    } else {
        flushWithLook();
    }
    _vertices.clear();
    _indices.clear();
}

// The two passes of RenderLook.h: the run with the power applied and scaled by 1 − blend.a,
// then its alpha shape added in blend.rgb × blend.a.
void RenderBatch::flushWithLook() {
    const RenderLook& look = _look;
    const float ba = clamp01(look.blend.a);
    float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    for (const Vertex& v : _vertices) {
        u0 = std::min(u0, v.uv.x); v0 = std::min(v0, v.uv.y);
        u1 = std::max(u1, v.uv.x); v1 = std::max(v1, v.uv.y);
    }
    const int gammaStep = static_cast<int>(std::lround(look.gamma * 100));
    uint8_t lut[256];
    const double k = 1.0 / look.gamma;
    for (int i = 0; i < 256; ++i)
        lut[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, k) * (1.0 - ba)));

    // Pass 1: the run, with its pixels raised to the power and scaled by 1 − blend.a.
    detail::VariantMap gammaMap{_texture};
    if (_texture && gammaStep != 100) gammaMap = detail::textureVariant(*_texture, gammaStep, u0, v0, u1, v1);
    _lookVertices.assign(_vertices.begin(), _vertices.end());
    for (Vertex& v : _lookVertices) {
        v.color = {lut[v.color.r], lut[v.color.g], lut[v.color.b], v.color.a};
        v.uv = {v.uv.x * gammaMap.su + gammaMap.ou, v.uv.y * gammaMap.sv + gammaMap.ov};
    }
    submit(gammaMap.texture, _blend, _lookVertices.data(), static_cast<int>(_lookVertices.size()));
    if (ba <= 0) return;

    // Pass 2: the same coverage added in the blend colour.
    // A solid run adds through the white texture: SDL's software renderer fills untextured
    // triangles with alpha blending whatever mode is asked for.
    detail::VariantMap maskMap{_texture ? _texture : Textures::white()};
    if (_texture) maskMap = detail::textureVariant(*_texture, 0, u0, v0, u1, v1);
    const Color32 b = Color32::from({look.blend.r, look.blend.g, look.blend.b, 1});
    for (size_t i = 0; i < _vertices.size(); ++i) {
        const Vertex& src = _vertices[i];
        Vertex& v = _lookVertices[i];
        v.color = {b.r, b.g, b.b, static_cast<uint8_t>(std::lround(src.color.a * ba))};
        v.uv = {src.uv.x * maskMap.su + maskMap.ou, src.uv.y * maskMap.sv + maskMap.ov};
    }
    submit(maskMap.texture, BlendMode::Additive, _lookVertices.data(), static_cast<int>(_lookVertices.size()));
}

}  // namespace engine
