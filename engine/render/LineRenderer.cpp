// LineRenderer: builds a strip of two vertices per point, widths and colours interpolated by
// distance along the line, with mitred joins.
#include "engine/render/LineRenderer.h"

#include <cmath>

namespace engine {
namespace {

Vec2 perpendicular(Vec2 d) { return {-d.y, d.x}; }

// Direction of the segment a→b, or fallback when the points coincide.
Vec2 direction(Vec2 a, Vec2 b, Vec2 fallback) {
    const Vec2 d = b - a;
    const float len = d.length();
    return len > 1e-6f ? d / len : fallback;
}

}  // namespace

void LineRenderer::draw(RenderBatch& batch, const CameraView& view) {
    const int n = positionCount();
    if (n < 2) return;
    _scratch.clear();
    const Mat4* local = _worldSpace ? nullptr : &transform().localToWorld();
    for (const Vec3& p : _points) _scratch.push_back(local ? local->transformPoint(p).xy() : p.xy());
    if (_loop) _scratch.push_back(_scratch.front());
    const int count = static_cast<int>(_scratch.size());

    float total = 0;
    for (int i = 1; i < count; ++i) total += Vec2::distance(_scratch[i - 1], _scratch[i]);
    if (total <= 1e-6f) return;

    const Affine2D map = view.affine();
    RenderBatch::Space s = batch.reserve(_texture, BlendMode::Alpha, count * 2, (count - 1) * 6);
    const Vec2 firstDir = direction(_scratch[0], _scratch[1], {1, 0});
    const Vec2 lastDir = direction(_scratch[count - 2], _scratch[count - 1], firstDir);
    float along = 0;
    Vec2 prevDir = firstDir;
    for (int i = 0; i < count; ++i) {
        if (i > 0) along += Vec2::distance(_scratch[i - 1], _scratch[i]);
        const float t = along / total;
        // The segments meeting at this point; a closed line's ends join its last and first.
        Vec2 in = i > 0 ? direction(_scratch[i - 1], _scratch[i], prevDir) : (_loop ? lastDir : firstDir);
        Vec2 out = i + 1 < count ? direction(_scratch[i], _scratch[i + 1], in) : (_loop ? firstDir : in);
        const Vec2 segNormal = perpendicular(in);
        Vec2 miter = perpendicular(in + out);
        miter = miter.length() < 1e-3f ? segNormal : miter.normalized();  // a full turn back
        const float halfWidth = lerp(_startWidth, _endWidth, t) * 0.5f;
        const float cosine = std::max(0.5f, std::fabs(Vec2::dot(miter, segNormal)));  // mitre at most 2×
        const Vec2 offset = miter * (halfWidth / cosine);
        const Color32 c = Color32::from(Color::lerp(_startColor, _endColor, t));
        s.vertices[i * 2] = {map.apply(_scratch[i] + offset), c, {t, 0}};
        s.vertices[i * 2 + 1] = {map.apply(_scratch[i] - offset), c, {t, 1}};
        prevDir = out;
    }
    for (int i = 0; i + 1 < count; ++i) {
        int* idx = s.indices + i * 6;
        const int a = s.base + i * 2;
        idx[0] = a; idx[1] = a + 1; idx[2] = a + 3;
        idx[3] = a; idx[4] = a + 3; idx[5] = a + 2;
    }
}

}  // namespace engine
