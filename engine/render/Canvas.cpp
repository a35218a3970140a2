// Canvas: the screen-space layers and their draw calls, fed into the renderer's batcher
// after the world has been drawn.
#include "engine/render/Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Drawable.h"
#include "engine/render/RenderBatch.h"
#include "engine/render/RenderInternal.h"

namespace engine {
namespace {

// One registered screen pass. removed is a mark rather than an erasure, because the layer may be
// the one whose callback is running.
struct Layer {
    int id;
    int order;
    std::function<void()> draw;
    bool removed = false;
};

// All the canvas state, shared by the static Canvas methods without a lock. batch doubles as the
// flag for a pass under way: while it is set, layers must neither grow nor shrink.
struct CanvasState {
    std::vector<Layer> layers;
    std::vector<Layer> added;          // added while the layers run: they join after the pass
    bool unsorted = false;
    int nextId = 1;
    RenderBatch* batch = nullptr;      // set while the layers run
    std::vector<Rect> clips;           // the clip stack, each already intersected
    std::vector<Vertex> textScratch;   // reused by drawText
    bool warnedOutside = false;
};

// Never destroyed: layers may be removed by objects torn down after main() returns.
CanvasState& C() {
    static auto* c = new CanvasState();
    return *c;
}

// The overlap of two rectangles. When they are apart the size is clamped to zero instead of going
// negative: {0, 0, 100, 100} with {200, 0, 50, 50} gives {200, 0, 0, 50}.
Rect intersect(Rect a, Rect b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Hands the top of the clip stack to the batch; needed after every change of the stack during a
// pass, since the batch does not look at the stack itself.
void applyClip(CanvasState& c) {
    if (!c.batch) return;
    if (c.clips.empty()) {
        c.batch->setClip(nullptr);
        return;
    }
    const Rect r = c.clips.back();
    // Whole pixels that cover the rectangle.
    const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    // Rounding the far edge up, not the width, keeps partly covered pixels: x 10.4 with width 20
    // ends at 30.4, so the clip runs from 10 to 31 and is 21 wide.
    const int x1 = static_cast<int>(std::ceil(r.x + r.width)), y1 = static_cast<int>(std::ceil(r.y + r.height));
    const ClipRect clip{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    c.batch->setClip(&clip);
}

// Draw calls outside a layer have nowhere to go: say so once, then ignore them.
RenderBatch* target() {
    CanvasState& c = C();
    if (!c.batch && !c.warnedOutside) {
        c.warnedOutside = true;
        Log::warning("Canvas draw outside a canvas layer ignored (draw from a layer added with Canvas::addLayer)");
    }
    return c.batch;
}

}  // namespace

namespace detail {
namespace {

// Brings the layer list up to date: drops marked layers, takes in waiting ones, then sorts. It
// destroys and moves callbacks, so it must run only before or after the walk over the layers.
void mergeAdded(CanvasState& c) {
    std::erase_if(c.layers, [](const Layer& l) { return l.removed; });
    if (!c.added.empty()) {
        for (Layer& l : c.added)
            if (!l.removed) c.layers.push_back(std::move(l));
        c.added.clear();
        c.unsorted = true;
    }
    if (c.unsorted) {
        // Stable, and new layers are appended first, so layers of equal order stay in the order
        // they were registered.
        std::stable_sort(c.layers.begin(), c.layers.end(),
                         [](const Layer& a, const Layer& b) { return a.order < b.order; });
        c.unsorted = false;
    }
}

}  // namespace

void drawCanvasLayers(RenderBatch& batch) {
    CanvasState& c = C();
    mergeAdded(c);
    c.batch = &batch;
    // The list does not change while it is walked: additions wait in `added`, removals
    // only mark, so a layer may add or remove layers (itself too) while it draws.
    for (Layer& layer : c.layers) {
        // A layer removed by an earlier one in this same pass must not be called, as what its
        // callback captured may be gone.
        if (layer.removed) continue;
        layer.draw();
        if (!c.clips.empty()) {
            Log::error("A canvas layer left " + std::to_string(c.clips.size()) + " clip(s) pushed; popping them");
            // A clip left behind would cut off the layers that follow.
            c.clips.clear();
            applyClip(c);
        }
    }
    // The last draws must go out while the pass is still open; after that, clearing batch makes
    // further draw calls be ignored.
    batch.flush();
    c.batch = nullptr;
    mergeAdded(c);
}

}  // namespace detail

int Canvas::addLayer(int order, std::function<void()> draw) {
    CanvasState& c = C();
    const int id = c.nextId++;
    (c.batch ? c.added : c.layers).push_back({id, order, std::move(draw)});
    c.unsorted = true;
    return id;
}

// Marks the layer in both lists, since one added during this pass may be removed before it has
// joined. During a pass the erasing is left to mergeAdded, because it would destroy a callback
// that may be running; an unknown id changes nothing.
void Canvas::removeLayer(int id) {
    CanvasState& c = C();
    for (Layer& l : c.layers)
        if (l.id == id) l.removed = true;
    for (Layer& l : c.added)
        if (l.id == id) l.removed = true;
    if (!c.batch) std::erase_if(c.layers, [](const Layer& l) { return l.removed; });
}

bool Canvas::drawing() { return C().batch != nullptr; }

void Canvas::drawTriangles(Texture* texture, std::span<const Vertex> vertices, BlendMode blend) {
    if (RenderBatch* b = target())
        b->triangles(texture, blend, vertices.data(), static_cast<int>(vertices.size()));
}

void Canvas::drawIndexed(Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                         BlendMode blend, const Material* material) {
    if (RenderBatch* b = target())
        b->triangles(texture, blend, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size() - indices.size() % 3), RenderLook::from(material));
}

void Canvas::drawRenderer(Drawable& renderer, const CameraView& view) {
    if (RenderBatch* b = target()) renderer.drawClipped(*b, view);
}

void Canvas::drawQuad(Texture* texture, Rect r, Rect uv, Color color, BlendMode blend) {
    RenderBatch* b = target();
    if (!b) return;
    const Color32 c = Color32::from(color);
    // Room for four corners, which are filled clockwise from the top-left.
    Vertex* v = b->quads(texture, blend, 1);
    v[0] = {{r.x, r.y}, c, {uv.x, uv.y}};
    v[1] = {{r.x + r.width, r.y}, c, {uv.x + uv.width, uv.y}};
    v[2] = {{r.x + r.width, r.y + r.height}, c, {uv.x + uv.width, uv.y + uv.height}};
    v[3] = {{r.x, r.y + r.height}, c, {uv.x, uv.y + uv.height}};
}

void Canvas::fillRect(Rect screen, Color color) { drawQuad(nullptr, screen, {0, 0, 0, 0}, color); }

void Canvas::pushClip(Rect screen) {
    CanvasState& c = C();
    const Rect whole{0, 0, kWidth, kHeight};
    // The first clip is cut to the screen and each further one to its parent, so a nested clip can
    // only shrink: {0, 100, 1080, 300} inside {0, 200, 1080, 1400} gives {0, 200, 1080, 200}.
    c.clips.push_back(intersect(screen, c.clips.empty() ? whole : c.clips.back()));
    applyClip(c);
}

void Canvas::popClip() {
    CanvasState& c = C();
    if (c.clips.empty()) {
        Log::error("Canvas::popClip without a matching pushClip");
        return;
    }
    c.clips.pop_back();
    applyClip(c);
}

Rect Canvas::currentClip() {
    const CanvasState& c = C();
    return c.clips.empty() ? Rect{0, 0, kWidth, kHeight} : c.clips.back();
}

void Canvas::flush() {
    if (RenderBatch* b = C().batch) b->flush();
}

Vec2 Canvas::drawText(Font* font, std::string_view utf8, Vec2 position, Color color, TextAlign align,
                      TextVAlign valign, float scale) {
    if (!font) font = Fonts::getDefault(48);
    CanvasState& c = C();
    c.textScratch.clear();
    const Vec2 size = font->appendQuads(utf8, position, color, c.textScratch, align, valign, scale);
    // The atlas is asked for only after appendQuads, because a font has none until its first inked
    // glyph is placed.
    if (!c.textScratch.empty()) drawTriangles(font->atlas(), c.textScratch);
    return size;
}

}  // namespace engine
