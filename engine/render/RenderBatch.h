// The batcher every draw goes through (renderer internals). Draws are appended in the order
// they are made; consecutive draws that share a texture, blend mode, look and clip join one
// run, and each run becomes one SDL_RenderGeometry call (two for a run with a look: see
// RenderLook.h). The vertex and index buffers are kept
// between frames, so a warm frame does not allocate.
//
// On SDL's software renderer (headless screenshots, windows without a graphics device) an
// upright one-colour quad is not rasterised: SDL copies it as a scaled rectangle whose device
// left edge and width are each truncated, so two quads sharing an edge (the slices of a
// bordered panel, the tiles of the belt) can leave the pixel column between them empty. Before
// such a run goes out, the edges of those quads are moved so that each edge lands on the pixel
// boundary floor(position × scale) - one boundary for an edge, whichever quad it belongs to.
// On the screen, left and top edges stay on the pixel SDL chose before; right and bottom ones
// reach their neighbour. Other renderers rasterise the geometry exactly and get it unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderLook.h"
#include "engine/render/Vertex.h"

struct SDL_Renderer;

namespace engine {

class Texture;

// A clip rectangle in whole logical pixels.
struct ClipRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// A 2D affine map: screen = (a·x + c·y + tx, b·x + d·y + ty).
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // this ∘ o: o first, then this.
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    static Affine2D scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

// How world units reach logical screen pixels for one camera: y up in the world, y down on
// the screen, the camera's position at the screen's centre.
struct CameraView {
    Vec2 center;                 // world position at the screen centre
    float pixelsPerUnit = 96;    // logical pixels per world unit
    Vec2 screenSize{1080, 1920};

    Vec2 toScreen(Vec2 world) const {
        return {screenSize.x * 0.5f + (world.x - center.x) * pixelsPerUnit,
                screenSize.y * 0.5f - (world.y - center.y) * pixelsPerUnit};
    }
    Vec2 toWorld(Vec2 screen) const {
        return {center.x + (screen.x - screenSize.x * 0.5f) / pixelsPerUnit,
                center.y - (screen.y - screenSize.y * 0.5f) / pixelsPerUnit};
    }
    // World → screen as an affine map.
    Affine2D affine() const {
        return {pixelsPerUnit, 0, 0, -pixelsPerUnit, screenSize.x * 0.5f - center.x * pixelsPerUnit,
                screenSize.y * 0.5f + center.y * pixelsPerUnit};
    }
    // Local (of an object whose local-to-world matrix is m) → screen, in the XY plane.
    Affine2D affine(const Mat4& m) const {
        const Affine2D world{m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], m.m[3][0], m.m[3][1]};
        return affine() * world;
    }
};

struct RenderStats {
    int drawCalls = 0;     // SDL_RenderGeometry calls
    int vertices = 0;
    int triangles = 0;
    int drawables = 0;     // world components drawn
};

class RenderBatch {
public:
    struct Space {
        Vertex* vertices;
        int* indices;
        int base;          // index of vertices[0] in the run
    };

    void begin(SDL_Renderer* renderer);
    // Room for vertexCount vertices and indexCount indices in the run for this texture (null:
    // solid colour). Pointers stay valid until the next reserve or flush.
    Space reserve(Texture* texture, BlendMode blend, int vertexCount, int indexCount, const RenderLook& look = {});
    // Room for count quads, four vertices each (top-left, top-right, bottom-right,
    // bottom-left); their indices are written.
    Vertex* quads(Texture* texture, BlendMode blend, int count, const RenderLook& look = {});
    // Triangles as a list (three vertices each) or indexed.
    void triangles(Texture* texture, BlendMode blend, const Vertex* vertices, int vertexCount,
                   const int* indices = nullptr, int indexCount = 0, const RenderLook& look = {});
    // The clip rectangle in logical pixels, or none for the whole screen.
    void setClip(const ClipRect* clip);
    // The clip in force (none: the whole screen).
    const ClipRect* clip() const { return _hasClip ? &_clip : nullptr; }
    void flush();
    void end() { flush(); }

    // What is waiting for the next flush (tests inspect geometry through these).
    const std::vector<Vertex>& pendingVertices() const { return _vertices; }
    const std::vector<int>& pendingIndices() const { return _indices; }
    Texture* pendingTexture() const { return _texture; }
    const RenderLook& pendingLook() const { return _look; }

    const RenderStats& stats() const { return _stats; }
    RenderStats& stats() { return _stats; }

private:
    static constexpr int kMaxRunVertices = 1 << 16;
    void submit(Texture* texture, BlendMode blend, const Vertex* vertices, int vertexCount);
    void flushWithLook();
    // The quads of the pending run that SDL's software renderer copies, edges on the pixel grid.
    void snapCopiedQuads();

    SDL_Renderer* _renderer = nullptr;
    Texture* _texture = nullptr;
    BlendMode _blend = BlendMode::Alpha;
    RenderLook _look;
    bool _hasClip = false;
    ClipRect _clip{};
    std::vector<Vertex> _vertices;
    std::vector<int> _indices;
    std::vector<Vertex> _lookVertices;  // the second pass of a run with a look (reused)
    bool _snapCopies = false;           // drawing through SDL's software renderer
    Vec2 _deviceScale{1, 1};            // device pixels per logical pixel
    std::vector<uint8_t> _vertexUses;   // triangles using each vertex of the run (reused)
    RenderStats _stats;
};

}  // namespace engine
