// The batcher: runs of draws with one texture, blend mode and clip → one SDL_RenderGeometry.
#include "engine/render/RenderBatch.h"

#include <SDL.h>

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
    _hasClip = false;
    _vertices.clear();
    _indices.clear();
    _stats = {};
    if (_renderer) SDL_RenderSetClipRect(_renderer, nullptr);
}

RenderBatch::Space RenderBatch::reserve(Texture* texture, BlendMode blend, int vertexCount, int indexCount) {
    if (texture != _texture || blend != _blend ||
        static_cast<int>(_vertices.size()) + vertexCount > kMaxRunVertices) {
        flush();
        _texture = texture;
        _blend = blend;
    }
    const size_t v0 = _vertices.size(), i0 = _indices.size();
    _vertices.resize(v0 + vertexCount);
    _indices.resize(i0 + indexCount);
    return {_vertices.data() + v0, _indices.data() + i0, static_cast<int>(v0)};
}

Vertex* RenderBatch::quads(Texture* texture, BlendMode blend, int count) {
    Space s = reserve(texture, blend, count * 4, count * 6);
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
                            const int* indices, int indexCount) {
    if (vertexCount <= 0) return;
    if (!indices && vertexCount % 6 == 0) {
        // Quads written as triangle lists (glyphs, UI panels) go in as indexed quads: SDL's
        // software renderer draws an indexed upright quad as an exact copy, whereas its
        // triangle path can be a pixel off.
        bool allQuads = true;
        for (int q = 0; q < vertexCount && allQuads; q += 6) allQuads = listedQuad(vertices + q);
        if (allQuads) {
            Vertex* out = quads(texture, blend, vertexCount / 6);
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
    Space s = reserve(texture, blend, vertexCount, n);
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

void RenderBatch::flush() {
    if (_indices.empty() || !_renderer) {
        _vertices.clear();
        _indices.clear();
        return;
    }
    SDL_Texture* tex = _texture ? _texture->sdlTexture(_renderer) : nullptr;
    // An atlas that grows hands out coordinates in a fixed space of its own (see
    // Texture::setUvSpace); here they become fractions of its present size.
    if (tex && _texture->uvScale() != Vec2{1, 1}) {
        const Vec2 k = _texture->uvScale();
        for (Vertex& v : _vertices) v.uv = {v.uv.x * k.x, v.uv.y * k.y};
    }
    if (tex) {
        SDL_SetTextureBlendMode(tex, sdlBlend(_blend));
    } else {
        SDL_SetRenderDrawBlendMode(_renderer, sdlBlend(_blend));
    }
    SDL_RenderGeometry(_renderer, tex, reinterpret_cast<const SDL_Vertex*>(_vertices.data()),
                       static_cast<int>(_vertices.size()), _indices.data(), static_cast<int>(_indices.size()));
    ++_stats.drawCalls;
    _stats.vertices += static_cast<int>(_vertices.size());
    _stats.triangles += static_cast<int>(_indices.size() / 3);
    _vertices.clear();
    _indices.clear();
}

}  // namespace engine
