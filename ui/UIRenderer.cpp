// The UI's draw walk: gather widgets per panel, sort, fill, batch, submit.
#include "ui/UIRenderer.h"

#include <algorithm>
#include <span>

#include "engine/render/Canvas.h"
#include "ui/Panel.h"
#include "ui/Toolkit.h"
#include "ui/Widget.h"

namespace ui {
namespace {

struct PanelEntry {
    Panel* panel;
    int order;             // place in the hierarchy walk
    engine::Rect clip;
    bool clipped;
};

struct WidgetEntry {
    int panelRank;         // index into the sorted panels
    int depth;
    int order;
    Widget* widget;
    float alpha;           // final alpha
};

struct Walk {
    std::vector<PanelEntry> panels;
    std::vector<WidgetEntry> widgets;
    std::vector<int> panelOfWidget;  // panel index (unsorted) per widget entry
    std::vector<int> rank;           // unsorted panel index → rank
    int order = 0;
};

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
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    float alpha = parentAlpha;
    Widget* widgetHere = nullptr;
    for (const auto& c : o.components()) {
        auto* r = dynamic_cast<Rect*>(c.get());
        if (!r) continue;
        if (Panel* p = r->asPanel()) {
            if (!p->isActiveAndEnabled()) continue;
            w.panels.push_back({p, w.order++, {}, false});
            panelIndex = static_cast<int>(w.panels.size()) - 1;
            alpha *= p->alpha();
        } else if (Widget* wd = r->asWidget(); wd && !widgetHere && wd->isActiveAndEnabled()) {
            widgetHere = wd;
        }
    }
    if (widgetHere) {
        alpha *= widgetHere->alpha();
        if (panelIndex >= 0 && alpha > 0.001f) {
            w.widgets.push_back({0, widgetHere->depth(), w.order++, widgetHere, alpha});
            w.panelOfWidget.push_back(panelIndex);
        }
    }
    for (engine::GameObject* child : o.children()) walk(*child, panelIndex, alpha, w);
}

bool outside(const engine::Rect& clip, engine::Vec2 lo, engine::Vec2 hi) {
    return hi.x <= clip.x || lo.x >= clip.x + clip.width || hi.y <= clip.y || lo.y >= clip.y + clip.height;
}

}  // namespace

void DrawList::clear() {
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
        if (!p->isActiveAndEnabled() || p->parentPanel()) return;
        float above = 1;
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
        std::sort(idx.begin(), idx.end(), [&](int a, int b) {
            const int da = panels[a].panel->depth(), db = panels[b].panel->depth();
            return da != db ? da < db : panels[a].order < panels[b].order;
        });
        for (size_t r = 0; r < idx.size(); ++r) w.rank[idx[r]] = static_cast<int>(r);
        for (WidgetEntry& e : w.widgets) e.panelRank = w.rank[e.panelRank];
        // Keep the panel list in rank order for the batching pass.
        static std::vector<PanelEntry> sorted;
        sorted.resize(panels.size());
        for (size_t i = 0; i < panels.size(); ++i) sorted[w.rank[i]] = panels[i];
        panels.swap(sorted);
    }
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
        for (const auto& c : widget.localCorners()) {
            const engine::Vec2 s = uiToScreen(m.transformPoint(c).xy());
            lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
            hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
        }
        if (p.clipped && outside(p.clip, lo, hi)) {
            ++out.widgetsCulled;
            continue;
        }
        engine::Color tint = widget.color();
        tint.a = e.alpha;
        Geometry& g = out.geometry;
        const int firstVertex = g.vertexCount();
        const size_t firstIndex = g.indices.size();
        widget.fill(g, tint);  // local space, straight into the list
        if (g.indices.size() == firstIndex) {
            g.vertices.resize(firstVertex);
            continue;
        }
        ++out.widgetsDrawn;
        engine::Texture* tex = widget.mainTexture();
        const bool join = open && open->texture == tex && open->panel == p.panel;
        if (!join) {
            out.batches.push_back({tex, p.panel, p.clip, p.clipped, firstVertex, 0, static_cast<int>(firstIndex), 0});
            open = &out.batches.back();
        }
        // To the screen: local → world (2D part of the matrix) → logical pixels.
        const float a = m.m[0][0], b = m.m[0][1], c = m.m[1][0], d = m.m[1][1], tx = m.m[3][0], ty = m.m[3][1];
        for (size_t i = firstVertex; i < g.vertices.size(); ++i) {
            engine::Vec2& q = g.vertices[i].position;
            q = uiToScreen({a * q.x + c * q.y + tx, b * q.x + d * q.y + ty});
        }
        for (size_t i = firstIndex; i < g.indices.size(); ++i) g.indices[i] -= open->firstVertex;
        open->vertexCount += g.vertexCount() - firstVertex;
        open->indexCount += static_cast<int>(g.indices.size() - firstIndex);
    }
}

void UIRenderer::submit(const DrawList& list) {
    for (const DrawBatch& b : list.batches) {
        if (b.clipped) engine::Canvas::pushClip(b.clip);
        engine::Canvas::drawIndexed(
            b.texture, std::span<const engine::Vertex>(list.geometry.vertices.data() + b.firstVertex, b.vertexCount),
            std::span<const int>(list.geometry.indices.data() + b.firstIndex, b.indexCount));
        if (b.clipped) engine::Canvas::popClip();
    }
}

void UIRenderer::drawFrame() {
    DrawList& d = lastList();
    build(d);
    submit(d);
}

const DrawList& UIRenderer::lastFrame() { return lastList(); }

}  // namespace ui
