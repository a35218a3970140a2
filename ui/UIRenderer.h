// Drawing the UI: each frame that is rendered, every panel's widgets become batches of
// triangles in logical screen pixels, then go to the Canvas.
//
// Order: panels by depth (then by their place in the hierarchy), inside a panel its widgets by
// depth (then hierarchy). Consecutive widgets of one panel that share a texture (an atlas, a
// font) form one batch, clipped to the panel's clip rectangle: one geometry call per atlas per
// panel when depths do not interleave textures. Widgets wholly outside their clip, or with a
// final alpha of 0, are skipped. The buffers are kept between frames: a warm frame does not
// allocate.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Vertex.h"
#include "ui/Geometry.h"

namespace engine {
class Texture;
}

namespace ui {

class Panel;
class Widget;

struct DrawBatch {
    engine::Texture* texture = nullptr;
    const Panel* panel = nullptr;
    engine::Rect clip{};
    bool clipped = false;
    int firstVertex = 0, vertexCount = 0;
    int firstIndex = 0, indexCount = 0;  // indices count from firstVertex
};

class DrawList {
public:
    void clear();
    // Every batch's vertices (logical screen pixels) and indices (from the batch's first vertex).
    Geometry geometry;
    std::vector<DrawBatch> batches;
    int widgetsDrawn = 0;
    int widgetsCulled = 0;
};

class UIRenderer {
public:
    // Builds the batches of every live panel (no drawing).
    static void build(DrawList& out);
    // Sends the batches to the Canvas (inside a Canvas layer).
    static void submit(const DrawList& list);
    // The Canvas layer: build and submit.
    static void drawFrame();
    // What the last drawn frame built.
    static const DrawList& lastFrame();
};

}  // namespace ui
