// Grid and table placement and the relative widget bounds.
#include "ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "ui/Widget.h"

namespace ui {
using engine::lerp;
namespace {

// Grows b by the corners of the widgets on o and below it, carried from widget space through world
// space into the space of toRelative. b is only ever extended, so a call that meets no widget
// leaves it as it came in.
void collectBounds(const engine::GameObject& o, const engine::Mat4& toRelative, bool considerInactive, Bounds& b) {
    // An object inactive in the hierarchy makes everything below it inactive too, so returning
    // here may skip the whole subtree.
    if (!considerInactive && !o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        const Widget* w = dynamic_cast<const Widget*>(c.get());
        if (!w || (!considerInactive && !w->isActiveAndEnabled())) continue;
        const engine::Mat4 m = toRelative * o.transform().localToWorld();
        for (const auto& p : w->localCorners()) b.encapsulate(m.transformPoint(p));
    }
    for (const engine::GameObject* child : o.children())
        if (!child->isDestroyed()) collectBounds(*child, toRelative, considerInactive, b);
}

// The sorts are stable, so children that compare equal keep their hierarchy order and do not swap
// places between two repositions. A custom function must be a strict "a before b": answering true
// for equal elements breaks std::stable_sort's requirements.
void sortChildren(std::vector<engine::Transform*>& list, LayoutSorting sorting,
                  const std::function<bool(engine::Transform*, engine::Transform*)>& custom) {
    switch (sorting) {
        case LayoutSorting::None: break;
        case LayoutSorting::Alphabetic:
            std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->gameObject().name() < b->gameObject().name(); });
            break;
        case LayoutSorting::Horizontal:
            std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->localPosition().x < b->localPosition().x; });
            break;
        case LayoutSorting::Vertical:
            // Compares with > because y runs up: the topmost child comes first.
            std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->localPosition().y > b->localPosition().y; });
            break;
        case LayoutSorting::Custom:
            // Custom sorting with no function set leaves the hierarchy order.
            if (custom) std::stable_sort(list.begin(), list.end(), custom);
            break;
    }
}

// Shared by Grid and Table. The result replaces what out held, and clearing keeps the vector's
// capacity, so a caller passing the same vector again seldom allocates.
void childList(const engine::Transform& parent, bool hideInactive, LayoutSorting sorting,
               const std::function<bool(engine::Transform*, engine::Transform*)>& custom,
               std::vector<engine::Transform*>& out) {
    out.clear();
    const int n = parent.childCount();
    for (int i = 0; i < n; ++i) {
        engine::Transform* c = parent.child(i);
        if (!c || c->gameObject().isDestroyed()) continue;
        // Tests the child's own flag, not its state in the hierarchy, so a layout under an
        // inactive parent still lists and places its children.
        if (hideInactive && !c->gameObject().activeSelf()) continue;
        out.push_back(c);
    }
    sortChildren(out, sorting, custom);
}

}  // namespace

// The result stays invalid when no widget was counted; callers must check b.valid before using its
// size, as Table::reposition does.
Bounds relativeWidgetBounds(const engine::Transform& relativeTo, const engine::Transform& content, bool considerInactive) {
    Bounds b;
    collectBounds(content.gameObject(), relativeTo.worldToLocal(), considerInactive, b);
    return b;
}

// ---- grid ----

std::vector<engine::Transform*> Grid::getChildList() const {
    std::vector<engine::Transform*> out;
    getChildList(out);
    return out;
}

void Grid::getChildList(std::vector<engine::Transform*>& out) const {
    childList(transform(), hideInactive, sorting, onCustomSort, out);
}

void Grid::start() { reposition(); }

void Grid::update() {
    if (repositionNow) reposition();
}

void Grid::reposition() {
    // Cleared before the work and the callback, so a request made inside onReposition survives and
    // is served by the next update.
    repositionNow = false;
    getChildList(_scratch);
    // x counts cells along the current line and y counts lines; Vertical swaps them when it forms
    // positions. maxX and maxY are the largest indices, not counts: five children with maxPerLine
    // 2 end with maxX 1 and maxY 2.
    int x = 0, y = 0, maxX = 0, maxY = 0;
    for (engine::Transform* t : _scratch) {
        engine::Vec3 pos = t->localPosition();
        if (arrangement == Arrangement::CellSnap) {
            // With cellWidth 200, x = 290 rounds to cell 1 (200) and x = 310 to cell 2 (400). A
            // cell size of zero or less leaves that axis as it is, which also avoids dividing by
            // zero.
            if (cellWidth > 0) pos.x = std::round(pos.x / cellWidth) * cellWidth;
            if (cellHeight > 0) pos.y = std::round(pos.y / cellHeight) * cellHeight;
        } else if (arrangement == Arrangement::Horizontal) {
            pos = {cellWidth * x, -cellHeight * y, pos.z};
        } else {
            pos = {cellWidth * y, -cellHeight * x, pos.z};
        }
        t->setLocalPosition(pos);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        // With maxPerLine 0 the second test fails, so x keeps growing and the children stay on one
        // line.
        if (++x >= maxPerLine && maxPerLine > 0) { x = 0; ++y; }
    }
    // Shifts the finished block by the pivot. CellSnap is left out because its positions do not
    // come from the indices, and a shift would move the children off their cells.
    if (pivot != Pivot::TopLeft && arrangement != Arrangement::CellSnap) {
        const engine::Vec2 po = pivotOffset(pivot);
        float ox, oy;
        if (arrangement == Arrangement::Horizontal) {
            // The span runs from the first cell's position to the last one's, not over full cells.
            // Three columns of 200 give maxX 2 and a span of 400; with po.x 0.5, ox is 200 and the
            // children at 0, 200, 400 move to -200, 0, 200.
            ox = lerp(0, cellWidth * maxX, po.x);
            oy = lerp(-cellHeight * maxY, 0, po.y);
        } else {
            // In a vertical grid the lines are columns, so the width comes from maxY and the
            // height from maxX.
            ox = lerp(0, cellWidth * maxY, po.x);
            oy = lerp(-cellHeight * maxX, 0, po.y);
        }
        for (engine::Transform* t : _scratch) {
            engine::Vec3 p = t->localPosition();
            t->setLocalPosition({p.x - ox, p.y - oy, p.z});
        }
    }
    if (onReposition) onReposition();
}

// ---- table ----

std::vector<engine::Transform*> Table::getChildList() const {
    std::vector<engine::Transform*> out;
    getChildList(out);
    return out;
}

void Table::getChildList(std::vector<engine::Transform*>& out) const {
    childList(transform(), hideInactive, sorting, onCustomSort, out);
}

void Table::start() { reposition(); }

void Table::lateUpdate() {
    if (repositionNow) reposition();
}

// Works in three passes: measure the children to get column widths and row heights, place each
// child in its cell, then shift the block by the pivot. Measuring must finish first, since a late
// child can still widen the first column.
void Table::reposition() {
    repositionNow = false;
    getChildList(_scratch);
    const int n = static_cast<int>(_scratch.size());
    // At least one column even without children, because cols is a divisor below.
    const int cols = columns > 0 ? columns : std::max(1, n);
    // Division rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows, the last holding one
    // child.
    const int rows = n > 0 ? (n + cols - 1) / cols : 0;
    _bounds.resize(n);
    _colWidths.assign(cols, 0);
    _rowHeights.assign(rows, 0);
    for (int i = 0; i < n; ++i) {
        // Measured in the child's own space, so its current position has no influence and repeated
        // repositions give the same cells. The scaling by localScale below turns the box into the
        // table's units.
        Bounds b = relativeWidgetBounds(*_scratch[i], *_scratch[i], !hideInactive);
        const engine::Vec3 s = _scratch[i]->localScale();
        // A child without widgets counts as an empty box at its own origin, so it still takes a
        // cell and its size is defined.
        if (!b.valid) b.encapsulate({0, 0, 0});
        b.min = engine::Vec3::scale(b.min, s);
        b.max = engine::Vec3::scale(b.max, s);
        _bounds[i] = b;
        // Children fill row by row: with 3 columns, child 4 is in column 1 (4 % 3) of row 1 (4 /
        // 3).
        _colWidths[i % cols] = std::max(_colWidths[i % cols], b.size().x);
        _rowHeights[i / cols] = std::max(_rowHeights[i / cols], b.size().y);
    }
    const engine::Vec2 ca = pivotOffset(cellAlignment);
    float yOffset = 0;
    Bounds all;
    for (int r = 0; r < rows; ++r) {
        float xOffset = 0;
        // The second condition ends the last row early when it is not full.
        for (int c = 0; c < cols && r * cols + c < n; ++c) {
            const int i = r * cols + c;
            const Bounds& b = _bounds[i];
            engine::Vec3 pos = _scratch[i]->localPosition();
            const float cellX = xOffset + padding.x, cellW = _colWidths[c], cellH = _rowHeights[r];
            // Subtracting b.min.x puts the widget's left edge, not its origin, on the cell's edge;
            // the spare width is then shared out by ca.x. With cellX 5, b.min.x -20, width 40,
            // column 100 and ca.x 0.5, pos.x is 5 + 20 + 30 = 55, leaving 30 free on both sides.
            pos.x = cellX - b.min.x + (cellW - b.size().x) * ca.x;
            if (direction == Direction::Down) {
                const float cellTop = -(yOffset + padding.y);
                // Rows going down are measured from the cell's top, so the spare height is
                // weighted by 1 - ca.y: at ca.y 1 the widget touches the top, at 0 the bottom.
                pos.y = cellTop - b.max.y - (cellH - b.size().y) * (1 - ca.y);
            } else {
                const float cellBottom = yOffset + padding.y;
                pos.y = cellBottom - b.min.y + (cellH - b.size().y) * ca.y;
            }
            _scratch[i]->setLocalPosition(pos);
            // Collects the boxes as placed, without the padding; the pivot shift below takes its
            // size from this.
            all.encapsulate({pos.x + b.min.x, pos.y + b.min.y, 0});
            all.encapsulate({pos.x + b.max.x, pos.y + b.max.y, 0});
            // Padding applies on both sides of a cell, so neighbouring cells are two paddings
            // apart.
            xOffset += cellW + padding.x * 2;
        }
        yOffset += _rowHeights[r] + padding.y * 2;
    }
    if (pivot != Pivot::TopLeft && all.valid) {
        const engine::Vec2 po = pivotOffset(pivot);
        // The block hangs from the origin by its pivot point instead of its top-left corner.
        const engine::Vec3 size = all.size();
        const float fx = lerp(0, size.x, po.x), fy = lerp(-size.y, 0, po.y);
        for (engine::Transform* t : _scratch) {
            engine::Vec3 p = t->localPosition();
            t->setLocalPosition({p.x - fx, p.y - fy, p.z});
        }
    }
    // Raised last, when the children are at their final positions.
    if (onReposition) onReposition();
}

}  // namespace ui
