// Drawing the UI: each frame that is rendered, every panel's widgets become batches of
// triangles in logical screen pixels, then go to the Canvas.
//
// Order: panels by depth (then by their place in the hierarchy), inside a panel its widgets by
// depth (then hierarchy). Consecutive widgets of one panel that share a texture (an atlas, a
// font), material, shader, blend colour and gamma form one batch (a draw call), clipped to the
// panel's clip rectangle: one geometry call per atlas per panel when depths do not interleave
// textures. Widgets wholly outside their clip, or with a final alpha of 0, are skipped. The
// buffers are kept between frames: a warm frame does not allocate.
//
// Each draw call has a material of its own, handed to the renderer with its geometry: "_Blend"
// and "_Gamma" from its widgets (the renderer applies them to the pixels, see
// engine/render/RenderLook.h), and its clipping ("_Clip", "_ClipRange0".., "_ClipArgs0"..,
// "_ClipTex") when it updates it. Updating the clipping raises a notification per clipping
// panel (region or texture) with its arguments in class-level fields, for the engine renderers
// placed inside the UI (UIEngineRenderer), which copy them onto their own materials. Such a
// renderer is drawn at its widget's place in this order, clipped only by its materials.
//
// The shader "Tessaly/UI/UITextureGrid" (a widget showing one cell of a sprite sheet) maps the
// widget's texture coordinates into cell ("_Index_X", "_Index_Y") of a sheet of "_Cols" ×
// "_Rows" cells (rows counted from the top) and multiplies its colours by "_TintColor".
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Vertex.h"
#include "ui/Geometry.h"
#include "ui/Types.h"

namespace engine {
class Texture;
}

namespace ui {

class Panel;
class Widget;

inline constexpr const char* kTextureGridShader = "Tessaly/UI/UITextureGrid";

struct DrawBatch;

// The arguments of the last clipping a draw call applied, kept for the notifications.
struct RegionClip {
    DrawBatch* drawCall = nullptr;
    int clipRangeId = -1, clipArgsId = -1;
    Vec4 region;              // centre x, centre y, extent x, extent y in the panel's space
    engine::Vec2 softness{};
    float angle_deg = 0;      // the panel's rotation about z
    const Panel* panel = nullptr;
};
struct TextureClip {
    DrawBatch* drawCall = nullptr;
    int clipRangeId = -1;
    Vec4 region;
    engine::Texture* texture = nullptr;
    const Panel* panel = nullptr;
};

// A draw call: consecutive widgets drawn in one geometry call.
struct DrawBatch {
    engine::Texture* texture = nullptr;
    const Panel* panel = nullptr;
    engine::Rect clip{};
    bool clipped = false;
    int firstVertex = 0, vertexCount = 0;
    int firstIndex = 0, indexCount = 0;  // indices count from firstVertex
    engine::Material* widgetMaterial = nullptr;  // what the widgets batch by (none: plain)
    const std::string* shader = nullptr;
    engine::Color blend{1, 1, 1, 0};
    float gamma = 1;
    int renderQueue = 3000;              // the final render queue
    // The widget whose draw call this is alone: one with a render callback, or one standing
    // for an engine renderer.
    Widget* renderWidget = nullptr;
    engine::Material* material = nullptr;  // the draw call's own (owned by its DrawList)

    engine::Material& drawMaterial() const { return *material; }
    // Applies the clipping of the panels above to the material and raises the notifications.
    void updateClipping();

    // Raised for each clipping panel by updateClipping, with its arguments in the fields.
    static inline RegionClip regionClip;
    static inline TextureClip textureClip;
    static inline engine::Event<> onSetClipping;
    static inline engine::Event<> onSetTextureClipping;

};

class DrawList {
public:
    void clear();
    // Every batch's vertices (logical screen pixels) and indices (from the batch's first vertex).
    Geometry geometry;
    std::vector<DrawBatch> batches;
    int widgetsDrawn = 0;
    int widgetsCulled = 0;
    // The draw calls' materials, one per batch, kept between frames.
    std::vector<std::unique_ptr<engine::Material>> materials;
    std::vector<engine::Vertex> scratch;
};

class UIRenderer {
public:
    // Builds the batches of every live panel (no drawing).
    static void build(DrawList& out);
    // Sends the batches to the Canvas (inside a Canvas layer): render callbacks and engine
    // renderers first hear their draw call.
    static void submit(DrawList& list);
    // The Canvas layer: build and submit.
    static void drawFrame();
    // What the last drawn frame built.
    static const DrawList& lastFrame();

private:
    static void finishDrawCalls(DrawList& out);
    static std::span<const engine::Vertex> textureGridVertices(DrawList& list, const DrawBatch& b);
};

}  // namespace ui
