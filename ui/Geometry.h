// Geometry a widget fills: triangles in the widget's local space (UI units, y up) with
// texture coordinates (0..1, origin at the texture's top-left) and colours. The renderer moves
// the positions to the screen afterwards.
#pragma once

#include <vector>

#include "engine/render/Vertex.h"

namespace ui {

class Geometry {
public:
    // Room is kept between frames: a warm frame does not allocate.
    void clear() { vertices.clear(); indices.clear(); }
    int vertexCount() const { return static_cast<int>(vertices.size()); }

    // An axis-aligned quad from (x0, y0) bottom-left to (x1, y1) top-right; uv (u0, v0) is the
    // texture's top-left of the quad, (u1, v1) its bottom-right.
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, engine::Color32 c) {
        const int base = vertexCount();
        vertices.resize(vertices.size() + 4);
        engine::Vertex* v = &vertices[base];
        v[0] = {{x0, y1}, c, {u0, v0}};
        v[1] = {{x1, y1}, c, {u1, v0}};
        v[2] = {{x1, y0}, c, {u1, v1}};
        v[3] = {{x0, y0}, c, {u0, v1}};
        const size_t n = indices.size();
        indices.resize(n + 6);
        int* i = &indices[n];
        i[0] = base; i[1] = base + 1; i[2] = base + 2; i[3] = base; i[4] = base + 2; i[5] = base + 3;
    }
    // A vertex; returns its index for triangle().
    int vertex(engine::Vec2 p, engine::Vec2 uv, engine::Color32 c) {
        vertices.push_back({p, c, uv});
        return vertexCount() - 1;
    }
    void triangle(int a, int b, int c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }

    std::vector<engine::Vertex> vertices;
    std::vector<int> indices;
};

}  // namespace ui
