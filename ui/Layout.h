// Layouts: grids and tables that place their child objects, and the widget-bounds helper they
// and scroll views measure content with.
//
// Grid: cells of cellWidth × cellHeight, filled along a row (Horizontal) or a column
// (Vertical), maxPerLine cells per line (0: one endless line); CellSnap snaps each child to
// the nearest cell instead. The first cell is at the grid's origin; the pivot shifts the whole
// block (TopLeft: the block hangs right and down from the origin).
// Table: children in rows of `columns` (0: one row), each cell as large as the largest widget
// bounds of its column and row, plus padding.
// Both reposition when started, at once through reposition(), or on their next update when
// repositionNow is set; hideInactive leaves inactive children out.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "ui/Types.h"

namespace ui {

// Bounds of every widget under `content` (itself included), in the local space of
// `relativeTo`; inactive widgets count when considerInactive.
Bounds relativeWidgetBounds(const engine::Transform& relativeTo, const engine::Transform& content,
                            bool considerInactive = false);

enum class LayoutSorting { None, Alphabetic, Horizontal, Vertical, Custom };

class Grid : public engine::Behaviour {
public:
    enum class Arrangement { Horizontal, Vertical, CellSnap };

    Arrangement arrangement = Arrangement::Horizontal;
    LayoutSorting sorting = LayoutSorting::None;
    Pivot pivot = Pivot::TopLeft;
    int maxPerLine = 0;
    float cellWidth = 200;
    float cellHeight = 200;
    bool hideInactive = true;
    bool repositionNow = false;
    std::function<bool(engine::Transform*, engine::Transform*)> onCustomSort;  // "a before b"
    std::function<void()> onReposition;

    // The children in layout order (hidden inactive ones left out). The second form reuses
    // the caller's vector.
    std::vector<engine::Transform*> getChildList() const;
    void getChildList(std::vector<engine::Transform*>& out) const;
    void reposition();

protected:
    void start() override;
    void update() override;
    mutable std::vector<engine::Transform*> _scratch;
};

class Table : public engine::Behaviour {
public:
    enum class Direction { Down, Up };

    int columns = 0;
    Direction direction = Direction::Down;
    LayoutSorting sorting = LayoutSorting::None;
    Pivot pivot = Pivot::TopLeft;
    Pivot cellAlignment = Pivot::TopLeft;
    bool hideInactive = true;
    engine::Vec2 padding{};
    bool repositionNow = false;
    std::function<bool(engine::Transform*, engine::Transform*)> onCustomSort;
    std::function<void()> onReposition;

    std::vector<engine::Transform*> getChildList() const;
    void getChildList(std::vector<engine::Transform*>& out) const;
    void reposition();

protected:
    void start() override;
    void lateUpdate() override;
    mutable std::vector<engine::Transform*> _scratch;
    std::vector<Bounds> _bounds;
    std::vector<float> _colWidths, _rowHeights;
};

}  // namespace ui
