// Staggered layout tweens: lists and grids that fly in one item after another.
//
//   TweenGrid    a tweener on a grid layout's object: one tween drives every child, each visible
//                child starting f_perDelay after the previous one and taking f_perDuration;
//                children outside the clipping panel that shows the grid are not staggered but
//                jump to the end of the current direction, so the visible ones start at once.
//   TweenTable   the same for a one-column table layout (positions read from the table).
//   TweenGridDimension  animates a grid's cell size.
//   DisableGridItemIfNonOverlap  switches off the cells of a scrolled grid that lie outside
//                the panel's view (and on again when they come back).
//
// Timing of item k (its place among the visible items in walking order) within the tween of
// duration D = f_perDelay × (visible items) + f_perDuration: it runs over the factor range
// [f_perDelay·k / D, (f_perDelay·k + f_perDuration) / D], shaped by its curve. The tables of
// positions and visibility are rebuilt at the ends of the tween (raw factor 0 or 1), when its
// total duration is asked for there, and on every update with b_alwaysRefreshPositions (a grid
// filled after its tween started) — a table rebuilds them on every update.
//
// Cell-snap grids: the stagger uses where the grid snaps each child (its local position
// rounded to the cell size), the positions the grid itself shows.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "tween/Curve.h"
#include "ui/Tweener.h"
#include "ui/Types.h"
#include "utils/Range.h"

namespace ui {
class Grid;
class Table;
class Panel;
}  // namespace ui

class TweenGrid : public ui::Tweener {
public:
    std::function<void(int)> OnItemStarted;  // an item's index in the child list, when it starts moving
    engine::Vec3 from{};
    bool b_useAbsolute = false;
    engine::Vec3 from_absolute{};            // x, y in the grid's space; z from the item's end
    engine::Vec3 to{};
    engine::Vec3 from_scale{1, 1, 1}, to_scale{1, 1, 1};
    float f_perDelay = 0;
    float f_perDuration = 0;
    bool b_disableAtZero = false, b_disableAtOne = false;
    tween::Curve perCurve = tween::Curve::linear();
    bool b_useScaleCurve = false;
    tween::Curve perCurve_scale = tween::Curve::linear();
    bool b_compulsoryRange = false;
    Range_Int range_compulsory;
    bool b_ignoreRange = false;
    Range_Int range_ignore;
    bool b_reverse = false;
    bool b_alwaysRefreshPositions = false;

    void CalculateItemInfos(float& duration, bool restart = true);
    // The curve value for item k at factor f; result = lerp(from, to, value).
    float Value(float factor, int index, engine::Vec3 from, engine::Vec3 to, engine::Vec3& result,
                const tween::Curve& curve) const;
    float GetTotalDuration();
    float totalDuration() const override;
    void SetInclude(bool on, int from = 0, int to = 0);
    void SetExclude(bool on, int from = 0, int to = 0);

    // The computed tables (tests and tools).
    const std::vector<bool>& visible() const { return _l_visible; }
    const std::vector<engine::Vec3>& layoutPositions() const { return _l_pos; }

protected:
    void awake() override;
    void onTweenUpdate(float f, bool finished) override;

private:
    ui::Grid* grid();
    ui::Panel* panel();
    void refreshItems();

    engine::Handle<ui::Grid> m_grid;
    engine::Handle<ui::Panel> m_panel;
    bool _looked = false;
    std::vector<bool> _l_visible;
    std::vector<engine::Vec3> _l_from, _l_to;
    std::vector<engine::Transform*> _l;
    std::vector<engine::Vec3> _l_pos;
    std::vector<bool> _l_started;
    std::vector<engine::Transform*> _items;  // the grid's children this update
};

class TweenTable : public ui::Tweener {
public:
    std::function<void(int)> OnItemStarted;
    engine::Vec3 from{}, to{};
    float f_perDelay = 0;
    float f_perDuration = 0;
    bool b_disableAtZero = false, b_disableAtOne = false;
    tween::Curve perCurve = tween::Curve::linear();

    void CalculateItemInfos(float& duration, bool reposition = true, bool testVisible = true, bool restart = true);
    float Value(float factor, int index, engine::Vec3 from, engine::Vec3 to, engine::Vec3& result) const;
    float GetTotalDuration();
    float totalDuration() const override;

    const std::vector<bool>& visible() const { return _l_visible; }

protected:
    void awake() override;
    void onTweenUpdate(float f, bool finished) override;

private:
    ui::Table* table();
    ui::Panel* panel();

    engine::Handle<ui::Table> m_table;
    engine::Handle<ui::Panel> m_panel;
    bool _looked = false;
    std::vector<bool> _l_visible;
    std::vector<engine::Vec3> _l_from, _l_to;
    std::vector<engine::Transform*> _l;
    std::vector<engine::Vec3> _l_pos;
    std::vector<bool> _l_started;
};

// The grid's cell width and height from `from` to `to`; with b_reposition the grid lays out
// again at once.
class TweenGridDimension : public ui::Tweener {
public:
    engine::Vec2 from{}, to{};
    bool b_reposition = false;

protected:
    void onTweenUpdate(float f, bool finished) override;

private:
    engine::Handle<ui::Grid> _grid;
    bool _looked = false;
};

// On the grid's object: each frame the children (the cells) are checked again when they
// changed (another number, or other cells in their places) or the panel's clip offset changed; a cell is active exactly when its rectangle
// (cell size around its position) overlaps the panel's clip region.
class DisableGridItemIfNonOverlap : public engine::Behaviour {
public:
    engine::Handle<ui::Panel> panel;
    engine::Handle<ui::Grid> grid;

protected:
    void update() override;

private:
    std::vector<engine::Transform*> l_children;
    engine::Vec2 v2_lastClipOffset{};
};
