// Layouts and rectangles: grid arrangements and pivots, hidden children, deferred reposition,
// table rows, anchors, and alpha multiplying down the hierarchy.
#include "ui_fixture.h"
#include "ui/Layout.h"

namespace {

using engine::Vec3;

// Each test builds a small tree under `rootObject`, triggers the layout either by a direct call or
// by running a frame, and reads local positions back. UI y points up, so rows further down have
// smaller y.
class LayoutTest : public UiTest {
protected:
    // Returns the grid before any layout: the caller must call `reposition()` or run a frame
    // before reading positions. A `perLine` of 0 puts all items on one line.
    ui::Grid* grid(int count, ui::Grid::Arrangement arr, int perLine, ui::Pivot pivot = ui::Pivot::TopLeft) {
        engine::GameObject* g = engine::GameObject::create("grid", rootObject);
        auto* grid = g->addComponent<ui::Grid>();
        grid->arrangement = arr;
        grid->maxPerLine = perLine;
        grid->cellWidth = 100;
        grid->cellHeight = 50;
        grid->pivot = pivot;
        // Items are smaller than the 100 × 50 cells, so the spacing the tests see can only come
        // from the cell size.
        for (int i = 0; i < count; ++i) widget("item" + std::to_string(i), g, {}, 90, 40);
        return grid;
    }
    static Vec3 pos(ui::Grid* g, int child) { return g->transform().child(child)->localPosition(); }
};

TEST_F(LayoutTest, GridArrangementsAndPivot) {
    struct Case { ui::Grid::Arrangement arr; ui::Pivot pivot; int child; Vec3 expected; };
    // Item 4 with 3 per line is at column 1, row 1 whether the lines run across or down, so both
    // TopLeft cases expect 1 * 100 and -1 * 50. BottomRight then shifts it by the whole 200 × 50
    // block, to (-100, 0).
    const Case cases[] = {
        {ui::Grid::Arrangement::Horizontal, ui::Pivot::TopLeft, 4, {100, -50, 0}},
        {ui::Grid::Arrangement::Vertical, ui::Pivot::TopLeft, 4, {100, -50, 0}},
        // 5 items, 3 per line: the block spans x 0..200, y -50..0; centred on the origin.
        {ui::Grid::Arrangement::Horizontal, ui::Pivot::Center, 0, {-100, 25, 0}},
        {ui::Grid::Arrangement::Horizontal, ui::Pivot::BottomRight, 4, {100 - 200, -50 + 50, 0}},
    };
    for (const Case& c : cases) {
        ui::Grid* g = grid(5, c.arr, 3, c.pivot);
        g->reposition();
        const Vec3 p = pos(g, c.child);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << int(c.arr) << "/" << int(c.pivot);
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << int(c.arr) << "/" << int(c.pivot);
        engine::GameObject::destroy(&g->gameObject());
    }
}

TEST_F(LayoutTest, GridLeavesInactiveChildrenOutAndRepositionsOnRequest) {
    ui::Grid* g = grid(4, ui::Grid::Arrangement::Horizontal, 0);
    frames(1);  // started: laid out
    EXPECT_FLOAT_EQ(pos(g, 3).x, 300);
    // `pos` indexes the transform's children, inactive ones included, so child 3 is still the same
    // item. In the layout it moves from slot 3 to slot 2, hence x 200 after the next update.
    g->transform().child(1)->gameObject().setActive(false);
    EXPECT_EQ(g->getChildList().size(), 3u);
    g->repositionNow = true;
    EXPECT_FLOAT_EQ(pos(g, 3).x, 300) << "not before its next update";
    frames(1);
    EXPECT_FLOAT_EQ(pos(g, 3).x, 200);
    EXPECT_FALSE(g->repositionNow);
}

TEST_F(LayoutTest, CellSnapSnapsToTheNearestCell) {
    ui::Grid* g = grid(1, ui::Grid::Arrangement::CellSnap, 0);
    // CellSnap takes the current position as its input: 140 / 100 = 1.4 rounds to column 1, and
    // -80 / 50 = -1.6 rounds to row -2, giving (100, -100).
    g->transform().child(0)->setLocalPosition({140, -80, 0});
    g->reposition();
    EXPECT_FLOAT_EQ(pos(g, 0).x, 100);
    EXPECT_FLOAT_EQ(pos(g, 0).y, -100);
}

TEST_F(LayoutTest, TableSizesCellsByTheLargestWidgetOfEachColumnAndRow) {
    engine::GameObject* t = engine::GameObject::create("table", rootObject);
    auto* table = t->addComponent<ui::Table>();
    table->columns = 2;
    table->padding = {5, 5};
    ui::Quad* a = widget("a", t, {}, 100, 40);
    ui::Quad* b = widget("b", t, {}, 60, 80);
    ui::Quad* c = widget("c", t, {}, 30, 30);
    table->reposition();
    // Column 0 is 100 wide, row 0 is 80 tall; cells are padded by 5 on every side.
    EXPECT_FLOAT_EQ(a->transform().localPosition().x, 5 + 50);
    // The 10 is the right padding of column 0 plus the left padding of column 1; b then sits
    // against the left of its cell, its centre 30 in.
    EXPECT_FLOAT_EQ(b->transform().localPosition().x, 5 + 100 + 10 + 30);
    // a is 40 tall in a row of 80 and stays at the top of it, not at its middle.
    EXPECT_FLOAT_EQ(a->transform().localPosition().y, -5 - 20);
    EXPECT_FLOAT_EQ(c->transform().localPosition().y, -(80 + 10 + 5) - 15);
}

TEST_F(LayoutTest, AnchorsFollowTheirTargetAsItChanges) {
    ui::Quad* box = widget("box", nullptr, {0, 0, 0}, 400, 400);
    ui::Quad* inner = widget("inner", &box->gameObject(), {}, 10, 10);
    // The offsets are left, bottom, right, top, added to the matching sides of the target: 400 -
    // 10 - 10 = 380. The width is right at once, without a frame.
    inner->setAnchor(&box->gameObject(), 10, 10, -10, -10);
    EXPECT_FLOAT_EQ(inner->width(), 380);
    box->setSize(200, 100);
    box->transform().setLocalPosition({100, 0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(inner->width(), 180);
    EXPECT_FLOAT_EQ(inner->height(), 80);
    EXPECT_FLOAT_EQ(inner->transform().localPosition().x, 0) << "the parent's own move is not added twice";

    // One side only: the widget keeps its size and follows that side.
    ui::Quad* tag = widget("tag", nullptr, {}, 50, 20);
    // Relative 1 is the target's right side, x 540 on the 1080 wide root. The tag's right side
    // lands at 510 and its centre half its width further left, at 485.
    tag->rightAnchor.set(rootObject, 1, -30);
    tag->updateAnchors();
    EXPECT_FLOAT_EQ(tag->width(), 50);
    EXPECT_FLOAT_EQ(tag->transform().localPosition().x, 540 - 30 - 25);
}

TEST_F(LayoutTest, AlphaMultipliesDownTheHierarchy) {
    engine::GameObject* p = engine::GameObject::create("panel", rootObject);
    auto* panel = p->addComponent<ui::Panel>();
    panel->setAlpha(0.5f);
    ui::Quad* a = widget("a", p, {}, 10, 10);
    a->setAlpha(0.5f);
    // `plain` has neither panel nor widget, so b must find its alpha through it: 0.5 from the
    // panel times 0.5 from a.
    engine::GameObject* plain = engine::GameObject::create("plain", &a->gameObject());
    ui::Quad* b = widget("b", plain, {}, 10, 10);
    EXPECT_FLOAT_EQ(b->finalAlpha(), 0.25f) << "objects without a rectangle pass alpha through";
    root->setAlpha(0.5f);
    EXPECT_FLOAT_EQ(b->finalAlpha(), 0.125f);
}

}  // namespace
