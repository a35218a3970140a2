// The UI's draw walk: gather widgets per panel, sort, fill, batch, submit.
#include "ui/UIRenderer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/render/Canvas.h"
#include "engine/render/Drawable.h"
#include "engine/render/RenderBatch.h"
#include "engine/render/RenderLook.h"
#include "ui/Panel.h"
#include "ui/Toolkit.h"
#include "ui/Widget.h"

namespace ui {
namespace {

// The walk fills in panel and order only; build() sets clip and clipped once the walk is done.
struct PanelEntry {
    Panel* panel;
    int order;             // place in the hierarchy walk
    engine::Rect clip;
    bool clipped;
};

struct WidgetEntry {
    // Holds the unsorted panel index at first; build() replaces it with the rank once the panels
    // are sorted.
    int panelRank;         // index into the sorted panels
    int depth;
    int order;
    Widget* widget;
    float alpha;           // final alpha
};

struct Walk {
    std::vector<PanelEntry> panels;
    std::vector<WidgetEntry> widgets;
    // Parallel to widgets: both get an entry in the same step of the walk, so their indices must
    // stay matched.
    std::vector<int> panelOfWidget;  // panel index (unsorted) per widget entry
    std::vector<int> rank;           // unsorted panel index → rank
    int order = 0;
};

// One walk state is reused by every build, so its vectors keep their capacity. The contents hold
// only until the next build clears them.
Walk& W() {
    static Walk w;
    return w;
}

DrawList& lastList() {
    static DrawList d;
    return d;
}

// Depth-first over an object and its children: panels open a new draw group; widgets join the
// group of the nearest panel; alpha multiplies down through rectangles.
void walk(engine::GameObject& o, int panelIndex, float parentAlpha, Walk& w) {
    // Leaving here drops the whole subtree, not just this object.
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    float alpha = parentAlpha;
    Widget* widgetHere = nullptr;
    for (const auto& c : o.components()) {
        auto* r = dynamic_cast<Rect*>(c.get());
        if (!r) continue;
        if (Panel* p = r->asPanel()) {
            // A disabled panel opens no group and its alpha is not applied; widgets below it join
            // the panel already in force.
            if (!p->isActiveAndEnabled()) continue;
            w.panels.push_back({p, w.order++, {}, false});
            // Kept as an index because a pointer into panels would dangle when the vector grows.
            panelIndex = static_cast<int>(w.panels.size()) - 1;
            alpha *= p->alpha();
        } else if (Widget* wd = r->asWidget(); wd && !widgetHere && wd->isActiveAndEnabled()) {
            // Only the first enabled widget of an object is drawn.
            widgetHere = wd;
        }
    }
    // The widget is handled after the component loop, so a panel on the same object owns it
    // whichever of the two components comes first.
    if (widgetHere) {
        alpha *= widgetHere->alpha();
        // A nearly invisible widget is left out, but its children are still visited with the same
        // product. Panel 0.5, widget 0.5 and child 0.5 give the child 0.125.
        if (panelIndex >= 0 && alpha > 0.001f) {
            w.widgets.push_back({0, widgetHere->depth(), w.order++, widgetHere, alpha});
            w.panelOfWidget.push_back(panelIndex);
        }
    }
    for (engine::GameObject* child : o.children()) walk(*child, panelIndex, alpha, w);
}

// Boxes that merely touch the clip edge count as outside: with a clip from 0 to 100, a widget
// starting at x = 100 is dropped.
bool outside(const engine::Rect& clip, engine::Vec2 lo, engine::Vec2 hi) {
    return hi.x <= clip.x || lo.x >= clip.x + clip.width || hi.y <= clip.y || lo.y >= clip.y + clip.height;
}

}  // namespace

void DrawList::clear() {
    // Materials and scratch are left alone, so the materials can be used again by index.
    geometry.clear();
    batches.clear();
    widgetsDrawn = widgetsCulled = 0;
}

void UIRenderer::build(DrawList& out) {
    out.clear();
    Walk& w = W();
    w.panels.clear();
    w.widgets.clear();
    w.panelOfWidget.clear();
    w.order = 0;
    // Start from the panels with no panel above them; their subtrees hold everything drawn.
    Toolkit::panels().forEach([&](Panel* p) {
        // Nested panels are reached by the walk from their topmost panel; starting from them as
        // well would draw their widgets twice.
        if (!p->isActiveAndEnabled() || p->parentPanel()) return;
        float above = 1;
        // Brings in the alpha of the rectangles above the panel, which the walk does not visit;
        // the panel's own alpha is multiplied in by walk().
        if (const Rect* up = p->parentRect()) above = up->finalAlpha();
        walk(p->gameObject(), -1, above, w);
    });
    if (w.panels.empty()) return;

    // Panel order: depth, then hierarchy.
    w.rank.resize(w.panels.size());
    for (PanelEntry& p : w.panels) {
        p.clipped = p.panel->hasClipping();
        p.clip = p.panel->screenClipRect();
    }
    std::vector<PanelEntry>& panels = w.panels;
    for (size_t i = 0; i < w.widgets.size(); ++i) w.widgets[i].panelRank = w.panelOfWidget[i];
    // Sort panels by (depth, order) and map every widget's panel index to its rank.
    {
        // Scratch vectors keep their room between frames.
        static std::vector<int> idx;
        idx.resize(panels.size());
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
        // The walk order is unique, so equal depths still have one definite order although
        // std::sort is not stable.
        std::sort(idx.begin(), idx.end(), [&](int a, int b) {
            const int da = panels[a].panel->depth(), db = panels[b].panel->depth();
            return da != db ? da < db : panels[a].order < panels[b].order;
        });
        // Inverts the sorted list. Depths {5, 9, 0} give idx {2, 0, 1} and so rank {1, 2, 0}:
        // panel 0 is drawn second.
        for (size_t r = 0; r < idx.size(); ++r) w.rank[idx[r]] = static_cast<int>(r);
        for (WidgetEntry& e : w.widgets) e.panelRank = w.rank[e.panelRank];
        // Keep the panel list in rank order for the batching pass.
        static std::vector<PanelEntry> sorted;
        sorted.resize(panels.size());
        for (size_t i = 0; i < panels.size(); ++i) sorted[w.rank[i]] = panels[i];
        // The swap leaves the old storage in sorted for the next build.
        panels.swap(sorted);
    }
    // Grouping by panel rank first keeps each panel's widgets together, which both the batching
    // and the per-panel queue numbers rely on.
    std::sort(w.widgets.begin(), w.widgets.end(), [](const WidgetEntry& a, const WidgetEntry& b) {
        if (a.panelRank != b.panelRank) return a.panelRank < b.panelRank;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.order < b.order;
    });

    DrawBatch* open = nullptr;
    for (const WidgetEntry& e : w.widgets) {
        const PanelEntry& p = panels[e.panelRank];
        Widget& widget = *e.widget;
        const engine::Mat4& m = widget.transform().localToWorld();
        // Cull against the clip rectangle by the widget's corners.
        engine::Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
        // Takes the minimum and maximum after the conversion, since y flips and a rotated widget
        // needs the box around all its corners.
        for (const auto& c : widget.localCorners()) {
            const engine::Vec2 s = uiToScreen(m.transformPoint(c).xy());
            lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
            hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
        }
        // Cleared before the widget can be skipped, so a culled or empty one does not keep
        // pointing at a batch of an earlier build.
        widget.setDrawCall(nullptr);
        const bool solo = widget.onRender || widget.engineRenderer();
        if (p.clipped && !widget.engineRenderer() && outside(p.clip, lo, hi)) {
            ++out.widgetsCulled;
            continue;
        }
        engine::Color tint = widget.color();
        // The colour's own alpha is replaced by the product gathered in the walk.
        tint.a = e.alpha;
        Geometry& g = out.geometry;
        const int firstVertex = g.vertexCount();
        const size_t firstIndex = g.indices.size();
        widget.fill(g, tint);  // local space, straight into the list
        // Vertices without triangles are removed again; left in, they would shift later widgets
        // out of the open batch's contiguous vertex range.
        if (g.indices.size() == firstIndex) {
            g.vertices.resize(firstVertex);
            continue;
        }
        ++out.widgetsDrawn;
        engine::Texture* tex = widget.mainTexture();
        engine::Material* mat = widget.material();
        const std::string& shader = widget.shader();
        // A solo widget neither joins a batch nor lets the next widget join its own. Only the
        // latest batch is tried, since joining an earlier one would change the drawing order.
        const bool join = open && !solo && !open->renderWidget && open->texture == tex && open->panel == p.panel &&
                          open->widgetMaterial == mat && *open->shader == shader && open->blend == widget.blend() &&
                          open->gamma == widget.gamma();
        if (!join) {
            DrawBatch b{tex, p.panel, p.clip, p.clipped, firstVertex, 0, static_cast<int>(firstIndex), 0};
            b.widgetMaterial = mat;
            b.shader = &shader;
            b.blend = widget.blend();
            b.gamma = widget.gamma();
            b.renderWidget = solo ? &widget : nullptr;
            out.batches.push_back(b);
            // The pointer lasts until the next push_back, which is followed by setting it anew.
            open = &out.batches.back();
        }
        // To the screen: local → world (2D part of the matrix) → logical pixels.
        const float a = m.m[0][0], b = m.m[0][1], c = m.m[1][0], d = m.m[1][1], tx = m.m[3][0], ty = m.m[3][1];
        // Converts only the vertices this widget added; the earlier ones are already in screen
        // pixels.
        for (size_t i = firstVertex; i < g.vertices.size(); ++i) {
            engine::Vec2& q = g.vertices[i].position;
            q = uiToScreen({a * q.x + c * q.y + tx, b * q.x + d * q.y + ty});
        }
        // Turns indices into the whole list into indices into the batch: with the batch starting
        // at vertex 40, index 45 becomes 5.
        for (size_t i = firstIndex; i < g.indices.size(); ++i) g.indices[i] -= open->firstVertex;
        open->vertexCount += g.vertexCount() - firstVertex;
        open->indexCount += static_cast<int>(g.indices.size() - firstIndex);
    }
    // Must wait until all batches exist, because widgets are given pointers into the vector.
    finishDrawCalls(out);
}

void UIRenderer::submit(DrawList& list) {
    // Engine renderers inside the UI draw in UI space: one unit is one logical pixel.
    engine::CameraView uiView;
    uiView.center = {0, 0};
    uiView.pixelsPerUnit = 1;
    uiView.screenSize = {kScreenWidth, kScreenHeight};
    for (DrawBatch& b : list.batches) {
        // The callback comes before the material and geometry are handed over, so changes it makes
        // to the draw call's material count in this draw.
        if (b.renderWidget) b.renderWidget->willRender();
        if (engine::Drawable* d = b.renderWidget ? b.renderWidget->engineRenderer() : nullptr) {
            if (d->isActiveAndEnabled()) engine::Canvas::drawRenderer(*d, uiView);
            // The batch's own triangles are not sent when an engine renderer stands in for them.
            continue;
        }
        std::span<const engine::Vertex> vertices(list.geometry.vertices.data() + b.firstVertex, b.vertexCount);
        // The replacement has the same number of vertices in the same order, so the batch's
        // indices still fit.
        if (b.shader && *b.shader == kTextureGridShader) vertices = textureGridVertices(list, b);
        if (b.clipped) engine::Canvas::pushClip(b.clip);
        engine::Canvas::drawIndexed(b.texture, vertices,
                                    std::span<const int>(list.geometry.indices.data() + b.firstIndex, b.indexCount),
                                    engine::BlendMode::Alpha, b.material);
        if (b.clipped) engine::Canvas::popClip();
    }
}

// The sprite-sheet shader: texture coordinates into one cell, colours times the tint.
std::span<const engine::Vertex> UIRenderer::textureGridVertices(DrawList& list, const DrawBatch& b) {
    static const int kIndexX = engine::Material::propertyToID("_Index_X");
    static const int kIndexY = engine::Material::propertyToID("_Index_Y");
    static const int kCols = engine::Material::propertyToID("_Cols");
    static const int kRows = engine::Material::propertyToID("_Rows");
    const engine::Material& m = *b.material;
    // At least one column and row, so the divisions below never divide by zero.
    const float cols = static_cast<float>(std::max(1, m.getInt(kCols, 1)));
    const float rows = static_cast<float>(std::max(1, m.getInt(kRows, 1)));
    const float ix = static_cast<float>(m.getInt(kIndexX, 0)), iy = static_cast<float>(m.getInt(kIndexY, 0));
    const engine::Color tint = m.getColor(engine::MaterialIds::tintColor(), engine::Color::white());
    // Works on a copy, so submitting the same list again does not apply the cell and tint twice.
    // The returned span is good until scratch is next refilled.
    list.scratch.assign(list.geometry.vertices.begin() + b.firstVertex,
                        list.geometry.vertices.begin() + b.firstVertex + b.vertexCount);
    for (engine::Vertex& v : list.scratch) {
        // The centre (0.5, 0.5) of cell (2, 1) in a sheet of 4 by 2 becomes (2.5 / 4, 1.5 / 2) =
        // (0.625, 0.75).
        v.uv = {(ix + v.uv.x) / cols, (iy + v.uv.y) / rows};
        const engine::Color c{v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f, v.color.a / 255.0f};
        v.color = engine::Color32::from(c * tint);
    }
    return list.scratch;
}

// Each draw call's own material (kept by index between frames), its final render queue, and
// the widget that owns it alone.
void UIRenderer::finishDrawCalls(DrawList& out) {
    const Panel* panel = nullptr;
    int inPanel = 0;
    for (size_t i = 0; i < out.batches.size(); ++i) {
        DrawBatch& b = out.batches[i];
        // Grows only when a build has more batches than any before it. The unique_ptr keeps each
        // material's address fixed while the vector grows.
        if (out.materials.size() <= i) out.materials.push_back(std::make_unique<engine::Material>());
        engine::Material& m = *out.materials[i];
        b.material = &m;
        if (b.shader) m.shader = *b.shader;
        m.mainTexture = b.texture;
        m.setColor(engine::MaterialIds::blend(), b.blend);
        m.setFloat(engine::MaterialIds::gamma(), b.gamma);
        // Resets what an earlier build left in the reused material; updateClipping() sets it to 1
        // or -1 when it applies a clip.
        m.setInt(engine::MaterialIds::clip(), 0);
        // Numbers restart at each panel: three batches of a panel starting at 3000 get 3000, 3001
        // and 3002.
        if (b.panel != panel) { panel = b.panel; inPanel = 0; }
        b.renderQueue = (panel ? panel->startingRenderQueue : 3000) + inPanel++;
        m.renderQueue = b.renderQueue;
        // Points into out.batches, so it is valid only until that list is cleared or rebuilt.
        if (b.renderWidget) b.renderWidget->setDrawCall(&b);
    }
}

void DrawBatch::updateClipping() {
    if (!material) return;
    int level = 0;
    // Climbs from the batch's panel outwards. Panels that do not clip use up no level, and at most
    // three clipping ones are applied, the innermost at level 0.
    for (const Panel* p = panel; p && level < 3; p = p->parentPanel()) {
        if (!p->clips()) continue;
        const Vec4 r = p->finalClipRegion();
        // Full width and height become half extents, the form the notifications pass on.
        const Vec4 region{r.x, r.y, r.z * 0.5f, r.w * 0.5f};
        const int rangeId = engine::MaterialIds::clipRange(level);
        // Packs offset and scale so that the region's edges land on -1 and 1. Centre 100 and width
        // 400 give -0.5 and 0.005, and x = 300 maps to 1. A zero extent gives all zeros instead of
        // a division by zero.
        const engine::Vec4 range = region.z != 0 && region.w != 0
                                       ? engine::Vec4{-region.x / region.z, -region.y / region.w, 1 / region.z, 1 / region.w}
                                       : engine::Vec4{};
        material->setVector(rangeId, range);
        if (p->clipping() == Panel::Clipping::TextureMask) {
            material->setInt(engine::MaterialIds::clip(), -1);
            material->setTexture(engine::MaterialIds::clipTex(), p->clipTexture());
            // The fields are shared by all draw calls and overwritten at each level, so they are
            // filled just before the event and listeners must read them during it.
            textureClip = {this, rangeId, region, p->clipTexture(), p};
            onSetTextureClipping.raise();
        } else {
            const engine::Vec2 softness = p->clipping() == Panel::Clipping::SoftClip ? p->clipSoftness() : engine::Vec2{};
            const float angle = p->transform().worldRotationZ();
            material->setInt(engine::MaterialIds::clip(), 1);
            // The first two values are extent over softness: 200 with a softness of 20 gives 10.
            // An axis without softness gets 1000 instead of a division by zero. The last two are
            // the sine and cosine of the panel's rotation, negated.
            material->setVector(engine::MaterialIds::clipArgs(level),
                                {softness.x > 0 ? region.z / softness.x : 1000, softness.y > 0 ? region.w / softness.y : 1000,
                                 std::sin(-angle * engine::kDegToRad), std::cos(-angle * engine::kDegToRad)});
            regionClip = {this, rangeId, engine::MaterialIds::clipArgs(level), region, softness, angle, p};
            onSetClipping.raise();
        }
        ++level;
    }
}

void UIRenderer::drawFrame() {
    // The same list serves each frame, so its buffers and materials carry over, and lastFrame()
    // shows this build until the next one.
    DrawList& d = lastList();
    build(d);
    submit(d);
}

const DrawList& UIRenderer::lastFrame() { return lastList(); }

}  // namespace ui
