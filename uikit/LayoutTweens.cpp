// Staggered grid and table tweens, the grid cell-size tween, and switching off the cells a
// scrolled grid does not show.
#include "uikit/LayoutTweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "ui/Layout.h"
#include "ui/Panel.h"
#include "utils/Utils.h"

namespace {

using engine::Vec3;

// The factor is not clamped, so a curve that leaves 0..1 carries the item past its end points.
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Shared by grid and table: the timing of item k (see LayoutTweens.h).
float staggered(float f, int k, float perDelay, float perDuration, float D, Vec3 from, Vec3 to, Vec3& result,
                const tween::Curve& curve) {
    // An item without any length rests at its end and the curve is not asked. With D <= 0 but a
    // per-item duration, the code below still evaluates the curve at 1.
    if (perDuration == 0 && D == 0) {
        result = to;
        return 1;
    }
    float s;
    if (D <= 0) {
        s = 1;  // a tween of no length is at its end for every item
    } else {
        // With a delay of 0.1, a duration of 0.3 and three visible items, D is 0.6. Item 1 runs
        // from 0.1 / 0.6 = 0.167 to 0.4 / 0.6 = 0.667, so at f = 0.5 its s is 0.333 / 0.5 = 0.667.
        const float start = perDelay * static_cast<float>(k) / D;
        const float end = (perDelay * static_cast<float>(k) + perDuration) / D;
        // A per-item duration of 0 makes start and end equal. The item then switches over at
        // start, which avoids dividing by zero.
        if (end != start) s = std::clamp((f - start) / (end - start), 0.0f, 1.0f);
        else s = f >= start ? 1.0f : 0.0f;
    }
    // The curve's value is returned rather than s, because callers compare it with 0 and 1 to tell
    // whether the item is waiting, moving or done.
    const float value = curve.evaluate(s);
    result = lerp(from, to, value);
    return value;
}

// The panel's final clip region as a flat box: centre and size.
struct Box {
    Vec3 centre, size;
};

// Without a panel the box is empty. That does no harm, since panelClips is false then and callers
// skip the overlap test.
Box panelBox(const ui::Panel* p) {
    const ui::Vec4 r = p ? p->finalClipRegion() : ui::Vec4{};
    return {{r.x, r.y, 0}, {r.z, r.w, 0}};
}

// Touching counts; flat boxes meet only at the same depth.
bool intersects(const Box& a, const Box& b) {
    return std::fabs(a.centre.x - b.centre.x) <= (a.size.x + b.size.x) * 0.5f &&
           std::fabs(a.centre.y - b.centre.y) <= (a.size.y + b.size.y) * 0.5f &&
           std::fabs(a.centre.z - b.centre.z) <= (a.size.z + b.size.z) * 0.5f;
}

bool panelClips(const ui::Panel* p) { return p && p->hasClipping(); }

// Marks kept across rebuilds without restart, one per item.
void fitMarks(std::vector<bool>& marks, size_t n, bool restart) {
    // Marks go by index: a rebuild in flight keeps those of the items already listed, and added
    // items begin unmarked.
    if (restart) marks.assign(n, false);
    else marks.resize(n, false);
}

}  // namespace

// ---- grid ----------------------------------------------------------------------------------

void TweenGrid::awake() {
    grid();
    panel();
}

ui::Grid* TweenGrid::grid() {
    // The search runs once, even if it finds nothing, so a grid or panel attached after the first
    // call is not picked up.
    if (!_looked) {
        _looked = true;
        m_grid.reset(gameObject().getComponent<ui::Grid>());
        m_panel.reset(Tessaly::Utils::FindInParents<ui::Panel>(transform()));
    }
    return m_grid.get();
}

ui::Panel* TweenGrid::panel() {
    // Called for its side effect: grid() also fills m_panel.
    grid();
    return m_panel.get();
}

void TweenGrid::refreshItems() {
    _items.clear();
    if (ui::Grid* g = grid()) g->getChildList(_items);
}

// The range holds child-list indices, whatever b_reverse says. It is read in CalculateItemInfos,
// so a change shows at the next rebuild.
void TweenGrid::SetInclude(bool on, int f, int t) {
    b_compulsoryRange = on;
    range_compulsory = Range_Int(f, t);
}

// The update skips excluded children at once, but the visible count, and with it the duration,
// follows only at the next rebuild.
void TweenGrid::SetExclude(bool on, int f, int t) {
    b_ignoreRange = on;
    range_ignore = Range_Int(f, t);
}

// Rebuilds the per-child tables, all indexed like the child list, and writes the tween's length to
// dur. Callers here pass the tweener's own duration, which Value divides by, so this has to run
// before Value.
void TweenGrid::CalculateItemInfos(float& dur, bool restart) {
    ui::Grid* g = grid();
    refreshItems();
    _l.assign(_items.begin(), _items.end());
    const Box view = panelBox(panel());
    const bool clips = panelClips(panel());
    _l_visible.clear();
    _l_from.clear();
    _l_to.clear();
    _l_pos.clear();
    const size_t n = _l.size();
    // The tables are already cleared here, so an update that follows finds no entry to move.
    if (!g || n == 0) {
        fitMarks(_l_started, 0, restart);
        dur = 0;
        return;
    }
    // Where the grid puts each cell (the children's positions are not read, but their depth).
    const float cw = g->cellWidth, ch = g->cellHeight;
    // x counts cells along a line and y counts lines; Vertical swaps their roles below. The maxima
    // are needed for the pivot shift.
    int x = 0, y = 0, maxX = 0, maxY = 0;
    for (engine::Transform* t : _l) {
        const Vec3 p = t->localPosition();
        switch (g->arrangement) {
            case ui::Grid::Arrangement::Horizontal: _l_pos.push_back({cw * x, -ch * y, p.z}); break;
            case ui::Grid::Arrangement::Vertical: _l_pos.push_back({cw * y, -ch * x, p.z}); break;
            case ui::Grid::Arrangement::CellSnap:
                // With a cell width of 100, a child at x = 149 snaps to 100. A size of 0 or less
                // leaves that axis as it is, which also avoids a division by zero.
                _l_pos.push_back({cw > 0 ? std::round(p.x / cw) * cw : p.x, ch > 0 ? std::round(p.y / ch) * ch : p.y, p.z});
                break;
        }
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        // With maxPerLine 3 the fourth child gets x = 0, y = 1. A maxPerLine of 0 never wraps and
        // gives a single line.
        if (++x >= g->maxPerLine && g->maxPerLine > 0) { x = 0; ++y; }
    }
    // Moves the block so that its pivot lies on the grid's origin. Three columns 100 wide with
    // pivot Top give ox = lerp(0, 200, 0.5) = 100, so the cells sit at -100, 0 and 100. Snapped
    // cells keep their own places.
    if (g->pivot != ui::Pivot::TopLeft && g->arrangement != ui::Grid::Arrangement::CellSnap) {
        const engine::Vec2 po = ui::pivotOffset(g->pivot);
        float ox, oy;
        if (g->arrangement == ui::Grid::Arrangement::Horizontal) {
            ox = engine::lerp(0, cw * maxX, po.x);
            oy = engine::lerp(-ch * maxY, 0, po.y);
        } else {
            ox = engine::lerp(0, cw * maxY, po.x);
            oy = engine::lerp(-ch * maxX, 0, po.y);
        }
        for (Vec3& p : _l_pos) p = {p.x - ox, p.y - oy, p.z};
    }
    // Cell positions are relative to the grid; adding the grid's own position brings them into its
    // parent's space for the comparison with the view.
    const Vec3 gridAt = g->transform().localPosition();
    int visibleCount = 0;
    for (size_t i = 0; i < n; ++i) {
        const int index = static_cast<int>(i);
        const Vec3 end = _l_pos[i] + to;
        const Vec3 start = b_useAbsolute ? Vec3{from_absolute.x, from_absolute.y, end.z} : _l_pos[i] + from;
        bool visible;
        // Exclusion wins over inclusion: an index in both ranges counts as not visible and adds
        // nothing to the duration.
        if (b_ignoreRange && range_ignore.IsBetween(index)) visible = false;
        else if (!clips || (b_compulsoryRange && range_compulsory.IsBetween(index))) visible = true;
        else visible = intersects({_l_pos[i] + gridAt, {cw, ch, 0}}, view);
        _l_visible.push_back(visible);
        _l_from.push_back(start);
        _l_to.push_back(end);
        visibleCount += visible ? 1 : 0;
    }
    fitMarks(_l_started, n, restart);
    // Each visible item adds a delay, the last one too, so the last item finishes f_perDelay
    // before the tween ends: at 0.5 of 0.6 seconds with a delay of 0.1, a duration of 0.3 and
    // three items.
    dur = f_perDelay * static_cast<float>(visibleCount) + f_perDuration;
}

float TweenGrid::Value(float factor, int index, Vec3 f, Vec3 t, Vec3& result, const tween::Curve& curve) const {
    return staggered(factor, index, f_perDelay, f_perDuration, duration, f, t, result, curve);
}

// Between the ends the stored duration is returned unless b_alwaysRefreshPositions is set, so
// asking does not rescale the items' ranges in flight.
float TweenGrid::GetTotalDuration() {
    if (!grid()) return 0;
    const float raw = tweenFactor();
    if (raw == 0 || raw == 1 || b_alwaysRefreshPositions) CalculateItemInfos(duration, true);
    return duration;
}

float TweenGrid::totalDuration() const {
    // The tables are a cache of the layout: asking for the duration may rebuild them.
    return delay + const_cast<TweenGrid*>(this)->GetTotalDuration();
}

// Fetches the children again, rebuilds the tables when due, then places, scales and switches each
// child from its table entry. The raw factor, not the passed f, decides whether the tween is at an
// end.
void TweenGrid::onTweenUpdate(float f, bool) {
    refreshItems();
    const float raw = tweenFactor();
    const bool atEnd = raw == 0 || raw == 1;
    // Passing atEnd as restart clears the started marks only at the ends; a refresh in flight
    // keeps them, so it does not make OnItemStarted fire again.
    if (atEnd || b_alwaysRefreshPositions) CalculateItemInfos(duration, atEnd);
    const bool forward = direction() == Direction::Forward;
    const int n = static_cast<int>(_items.size());
    int k = 0;
    for (int step = 0; step < n; ++step) {
        // In reverse the last visible child gets k = 0 and starts first, while i remains the
        // child-list index used for the tables and the callback.
        const int i = b_reverse ? n - 1 - step : step;
        // Excluded children are not moved, scaled or switched, and they use up no place in the
        // stagger.
        if (b_ignoreRange && range_ignore.IsBetween(i)) continue;
        // Children added since the last rebuild have no table entry yet and stay untouched until
        // the next one.
        if (i >= static_cast<int>(_l_visible.size())) continue;
        engine::Transform* item = _items[static_cast<size_t>(i)];
        if (!item || item->gameObject().isDestroyed()) continue;
        const size_t u = static_cast<size_t>(i);
        Vec3 pos, scale;
        float value;
        if (_l_visible[u]) {
            value = Value(f, k, _l_from[u], _l_to[u], pos, perCurve);
            Value(f, k, from_scale, to_scale, scale, b_useScaleCurve ? perCurve_scale : perCurve);
            ++k;
            if (value > 0 && value < 1 && !_l_started[u]) {
                _l_started[u] = true;
                if (OnItemStarted) OnItemStarted(i);
            }
        } else {
            // A child out of view takes the position of its final state in this direction and does
            // not advance k, so it delays nobody. Its scale still follows f.
            value = Value(forward ? 1.0f : 0.0f, k, _l_from[u], _l_to[u], pos, perCurve);
            Value(f, k, from_scale, to_scale, scale, b_useScaleCurve ? perCurve_scale : perCurve);
        }
        item->setLocalPosition(pos);
        item->setLocalScale(scale);
        // Exact comparison works because s is clamped to exactly 0 or 1 outside the item's range;
        // the flags take effect where the curve returns those same values. This runs on every
        // update, so a listed child switched off elsewhere is switched on again.
        item->gameObject().setActive(!((value == 0 && b_disableAtZero) || (value == 1 && b_disableAtOne)));
    }
}

// ---- table ---------------------------------------------------------------------------------

void TweenTable::awake() {
    table();
}

ui::Table* TweenTable::table() {
    if (!_looked) {
        _looked = true;
        m_table.reset(gameObject().getComponent<ui::Table>());
        m_panel.reset(Tessaly::Utils::FindInParents<ui::Panel>(transform()));
        // Only a warning: the tween still runs, using whatever positions the table gives.
        if (m_table && m_table->columns != 1) engine::Log::warning("Does not support column != 1");
    }
    return m_table.get();
}

ui::Panel* TweenTable::panel() {
    table();
    return m_panel.get();
}

// Unlike the grid's version, this reads the children's actual positions, so they must stand at
// their layout places when it runs.
void TweenTable::CalculateItemInfos(float& dur, bool reposition, bool testVisible, bool restart) {
    ui::Table* t = table();
    _l.clear();
    if (t) t->getChildList(_l);
    // Undoes the offsets of the previous update before positions are read. Otherwise an item
    // shifted by 50 would be taken as laid out there and shifted by 50 again.
    if (t && reposition) t->reposition();
    const Box view = panelBox(panel());
    const bool clips = panelClips(panel());
    _l_visible.clear();
    _l_from.clear();
    _l_to.clear();
    _l_pos.clear();
    int visibleCount = 0;
    const Vec3 tableAt = t ? t->transform().localPosition() : Vec3{};
    for (engine::Transform* item : _l) {
        const Vec3 p = item->localPosition();
        _l_pos.push_back(p);
        _l_from.push_back(p + from);
        _l_to.push_back(p + to);
        bool visible = true;
        if (testVisible && clips) {
            const ui::Bounds b = ui::relativeWidgetBounds(*item, *item, !t->hideInactive);
            // An item without widget bounds has nothing to show, so it takes no place in the
            // stagger.
            if (!b.valid) {
                visible = false;
            } else {
                // The bounds are in the item's own space; the item's and the table's positions
                // move them into the space of the table's parent.
                const Vec3 offset = tableAt + p;
                visible = intersects({b.center() + offset, b.size()}, view);
            }
        }
        _l_visible.push_back(visible);
        visibleCount += visible ? 1 : 0;
    }
    fitMarks(_l_started, _l.size(), restart);
    dur = _l.empty() ? 0 : f_perDelay * static_cast<float>(visibleCount) + f_perDuration;
}

float TweenTable::Value(float factor, int index, Vec3 f, Vec3 t, Vec3& result) const {
    return staggered(factor, index, f_perDelay, f_perDuration, duration, f, t, result, perCurve);
}

// Measures without laying the table out, so asking for the length moves no child.
float TweenTable::GetTotalDuration() {
    CalculateItemInfos(duration, false, true, true);
    return duration;
}

float TweenTable::totalDuration() const { return delay + const_cast<TweenTable*>(this)->GetTotalDuration(); }

// Lays the table out afresh, then moves each item off its place by its share of the tween. There
// is no scale, reverse order or index range here.
void TweenTable::onTweenUpdate(float f, bool) {
    const float raw = tweenFactor();
    CalculateItemInfos(duration, true, true, raw == 0 || raw == 1);
    const bool forward = direction() == Direction::Forward;
    int k = 0;
    for (size_t i = 0; i < _l.size(); ++i) {
        engine::Transform* item = _l[i];
        if (!item || item->gameObject().isDestroyed()) continue;
        Vec3 pos;
        float value;
        if (_l_visible[i]) {
            value = Value(f, k, _l_from[i], _l_to[i], pos);
            ++k;
            if (value > 0 && value < 1 && !_l_started[i]) {
                _l_started[i] = true;
                if (OnItemStarted) OnItemStarted(static_cast<int>(i));
            }
        } else {
            value = Value(forward ? 1.0f : 0.0f, k, _l_from[i], _l_to[i], pos);
        }
        item->setLocalPosition(pos);
        item->gameObject().setActive(!((value == 0 && b_disableAtZero) || (value == 1 && b_disableAtOne)));
    }
}

// ---- cell size -----------------------------------------------------------------------------

void TweenGridDimension::onTweenUpdate(float f, bool) {
    if (!_looked) {
        _looked = true;
        _grid.reset(gameObject().getComponent<ui::Grid>());
    }
    ui::Grid* g = _grid.get();
    if (!g) return;
    g->cellWidth = engine::lerp(from.x, to.x, f);
    g->cellHeight = engine::lerp(from.y, to.y, f);
    // Without b_reposition only the cell size changes, and the cells stay put until something else
    // lays the grid out.
    if (b_reposition) g->reposition();
}

// ---- cells out of view ---------------------------------------------------------------------

void DisableGridItemIfNonOverlap::update() {
    ui::Panel* p = panel.get();
    ui::Grid* g = grid.get();
    if (!p || !g) return;
    // The cells are compared one by one, not only counted: a list rebuilt with as many entries
    // has new cells, and the old ones are gone at the end of the frame that replaced them.
    const engine::Transform& self = transform();
    // The list starts empty, so the first run with children counts as a change even if the clip
    // offset is still zero. The size is compared first, which keeps the index in the next loop
    // within l_children.
    bool changed = static_cast<int>(l_children.size()) != self.childCount();
    for (int i = 0; !changed && i < self.childCount(); ++i) changed = l_children[i] != self.child(i);
    if (changed) {
        l_children.clear();
        for (int i = 0; i < self.childCount(); ++i) l_children.push_back(self.child(i));
    }
    if (!(p->clipOffset() == v2_lastClipOffset)) {
        v2_lastClipOffset = p->clipOffset();
    } else if (!changed) {
        return;
    }
    // Both as centre ± half size in the panel's space (the cell's box around its position).
    const ui::Vec4 clip = p->finalClipRegion(), base = p->baseClipRegion();
    const float px0 = clip.x - base.z * 0.5f, px1 = clip.x + base.z * 0.5f;
    const float py0 = clip.y - base.w * 0.5f, py1 = clip.y + base.w * 0.5f;
    // Cells are compared in the panel's own space, so their world positions are converted first.
    const engine::Mat4 toPanel = p->transform().worldToLocal();
    for (engine::Transform* child : l_children) {
        if (!child || child->gameObject().isDestroyed()) continue;
        const Vec3 c = toPanel.transformPoint(child->position());
        const float cx0 = c.x - g->cellWidth * 0.5f, cx1 = c.x + g->cellWidth * 0.5f;
        const float cy0 = c.y - g->cellHeight * 0.5f, cy1 = c.y + g->cellHeight * 0.5f;
        // Touching does not count here, unlike in intersects. With a right edge at 200, a cell 100
        // wide is off at x = 250, where its left edge is 200, and on at 249.
        const bool overlaps = cx0 < px1 && px0 < cx1 && cy0 < py1 && py0 < cy1;
        // Cells switched off stay in l_children, so a later scroll can switch them on again.
        child->gameObject().setActive(overlaps);
    }
}
