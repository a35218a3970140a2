// SpriteRenderer: one quad per sprite, or a grid of quads when a material tiles the texture
// (SDL's renderers clamp texture coordinates, so repeats are cut at the seams on the CPU).
#include "engine/render/SpriteRenderer.h"

#include <cmath>

namespace engine {
namespace {

constexpr int kMaxTiles = 4096;  // a runaway tiling draws one stretched quad instead

bool offScreen(const Vec2* p, Vec2 screen) {
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, p[i].x); maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y); maxY = std::max(maxY, p[i].y);
    }
    return maxX < 0 || maxY < 0 || minX > screen.x || minY > screen.y;
}

// One quad: local corners (x0..x1, y0..y1, y up) with texture coordinates u0..u1 (left to
// right) and v-top..v-bottom.
void quad(RenderBatch& batch, Texture* texture, BlendMode blend, const Affine2D& map, float x0, float y0,
          float x1, float y1, float u0, float u1, float vTop, float vBottom, Color32 c) {
    Vertex* v = batch.quads(texture, blend, 1);
    v[0] = {map.apply({x0, y1}), c, {u0, vTop}};
    v[1] = {map.apply({x1, y1}), c, {u1, vTop}};
    v[2] = {map.apply({x1, y0}), c, {u1, vBottom}};
    v[3] = {map.apply({x0, y0}), c, {u0, vBottom}};
}

}  // namespace

void appendTiledRect(RenderBatch& batch, Texture* texture, BlendMode blend, const Affine2D& map, float x0,
                     float y0, float x1, float y1, Rect uv, Vec2 tiling, Vec2 offset, Color32 color) {
    const Vec2 corners[4] = {map.apply({x0, y0}), map.apply({x1, y0}), map.apply({x1, y1}), map.apply({x0, y1})};
    if (offScreen(corners, {1080, 1920})) return;
    const float sx = std::fabs(tiling.x), sy = std::fabs(tiling.y);
    const bool plain = sx == 1 && sy == 1 && offset.x == 0 && offset.y == 0;
    const double cells = (std::ceil(sx) + 1.0) * (std::ceil(sy) + 1.0);
    if (plain || sx < 1e-6f || sy < 1e-6f || cells > kMaxTiles) {
        quad(batch, texture, blend, map, x0, y0, x1, y1, uv.x, uv.x + uv.width, uv.y, uv.y + uv.height, color);
        return;
    }
    // Walk the repeats: U = offset.x + s·sx across (s: 0 at x0 .. 1 at x1), V = offset.y +
    // t·sy upward (t: 0 at y0 .. 1 at y1); each cell lies within one whole repeat.
    const float U0 = offset.x, U1 = offset.x + sx, V0 = offset.y, V1 = offset.y + sy;
    for (float va = V0; va < V1 - 1e-6f;) {
        const float vk = std::floor(va), vb = std::min(V1, vk + 1);
        const float ya = y0 + (y1 - y0) * (va - V0) / sy, yb = y0 + (y1 - y0) * (vb - V0) / sy;
        // v upward in repeats → the texture's top-down coordinate
        const float texBottom = uv.y + uv.height * (1 - (va - vk)), texTop = uv.y + uv.height * (1 - (vb - vk));
        for (float ua = U0; ua < U1 - 1e-6f;) {
            const float uk = std::floor(ua), ub = std::min(U1, uk + 1);
            const float xa = x0 + (x1 - x0) * (ua - U0) / sx, xb = x0 + (x1 - x0) * (ub - U0) / sx;
            quad(batch, texture, blend, map, xa, ya, xb, yb, uv.x + uv.width * (ua - uk),
                 uv.x + uv.width * (ub - uk), texTop, texBottom, color);
            ua = ub;
        }
        va = vb;
    }
}

void SpriteRenderer::draw(RenderBatch& batch, const CameraView& view) {
    const Material* m = _material.get();
    Texture* texture = (m && m->mainTexture) ? m->mainTexture : _sprite.texture;
    if (!texture) return;
    const Rect uv = (m && m->mainTexture) ? Rect{0, 0, 1, 1} : _sprite.uv();
    const Vec2 size = drawnSize();
    float x0 = -_sprite.pivot.x * size.x, y0 = -_sprite.pivot.y * size.y;
    float x1 = x0 + size.x, y1 = y0 + size.y;
    // Mirroring about the pivot, i.e. the object's origin.
    if (_flipX) { x0 = -x0; x1 = -x1; }
    if (_flipY) { y0 = -y0; y1 = -y1; }
    const Color tint = m ? _color * m->color : _color;
    if (tint.a <= 0) return;  // fully transparent: nothing to blend, no draw call to break a batch
    const Affine2D map = view.affine(transform().localToWorld());
    appendTiledRect(batch, texture, m ? m->blend : BlendMode::Alpha, map, x0, y0, x1, y1, uv,
                    m ? m->mainTextureScale : Vec2{1, 1}, m ? m->currentOffset() : Vec2{0, 0},
                    Color32::from(tint));
}

}  // namespace engine
