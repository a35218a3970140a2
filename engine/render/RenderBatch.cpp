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
    if (_renderer) SDL_RenderSetClipRect(_renderer, nullptr);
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
