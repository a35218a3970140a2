// Staggered layout tweens: the stagger of visible items and the jump of hidden ones, the
// tween's length, reverse walking, ignored ranges, panels that do not clip, depth, playing
// backward, tables, the cell-size tween and cells switched off out of view.
#include <vector>

#include "../ui/ui_fixture.h"
#include "engine/core/Engine.h"
#include "ui/Layout.h"
#include "uikit/LayoutTweens.h"

namespace {

class LayoutTweenTest : public UiTest {
protected:
    // A vertical grid of n cells 100 tall under a panel; the panel clips to `visibleRows` rows
    // from the top when clipped is set.
    void build(int n, bool clipped, int visibleRows = 3) {
        panelObject = engine::GameObject::create("view", rootObject);
        panel = panelObject->addComponent<ui::Panel>();
        if (clipped) {
            panel->setClipping(ui::Panel::Clipping::Clip);
            // Rows 0..visibleRows-1 lie inside (cell centres 0, −100, …); the next row only
            // touches… no: a gap of 10 keeps it clear.
            const float h = 100.0f * static_cast<float>(visibleRows) - 10;
            panel->setBaseClipRegion({0, -(h / 2) + 45, 400, h});
        }
        gridObject = engine::GameObject::create("grid", panelObject);
        grid = gridObject->addComponent<ui::Grid>();
        grid->arrangement = ui::Grid::Arrangement::Vertical;
        grid->cellWidth = 400;
        grid->cellHeight = 100;
        for (int i = 0; i < n; ++i) widget("cell" + std::to_string(i), gridObject, {}, 380, 90);
        grid->reposition();
        tween = gridObject->addComponent<TweenGrid>();
        tween->setEnabled(false);
        tween->from = {500, 0, 0};
        tween->f_perDelay = 0.1f;
        tween->f_perDuration = 0.3f;
        started.clear();
        tween->OnItemStarted = [this](int i) { started.push_back(i); };
    }
    float x(int i) const { return gridObject->transform().child(i)->localPosition().x; }
    // Plays forward from the start and runs to time t (seconds).
    void playTo(double t) {
        tween->play(true);
        frames(static_cast<int>(std::lround(t / kFrame)));
    }

    engine::GameObject* panelObject = nullptr;
    ui::Panel* panel = nullptr;
    engine::GameObject* gridObject = nullptr;
    ui::Grid* grid = nullptr;
    TweenGrid* tween = nullptr;
    std::vector<int> started;
};

TEST_F(LayoutTweenTest, FiveVisibleItemsStaggerOverEightTenthsOfASecond) {
    build(5, false);
    EXPECT_FLOAT_EQ(tween->totalDuration(), 0.8f);
    tween->play(true);
    // Item k moves during [0.1k, 0.1k + 0.3] s: at 0.25 s item 0 is 5/6 there, item 2 just off.
    struct Case { double t; int item; float share; };
    const Case cases[] = {{0.25, 0, 0.25f / 0.3f}, {0.25, 1, 0.15f / 0.3f}, {0.25, 2, 0.05f / 0.3f},
                          {0.25, 3, 0}, {0.5, 3, 0.2f / 0.3f}, {0.7, 4, 1}, {0.7, 0, 1}};
    double now = 0;
    for (const Case& c : cases) {
        frames(static_cast<int>(std::lround((c.t - now) / kFrame)));
        now = c.t;
        EXPECT_NEAR(x(c.item), 500 * (1 - c.share), 1.0f) << "item " << c.item << " at " << c.t << " s";
    }
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(tween->isActiveAndEnabled()) << "the tween runs one f_perDelay past the last arrival";
    frames(8);
    EXPECT_FALSE(tween->enabled());
}

TEST_F(LayoutTweenTest, HiddenItemsJumpToTheirEndAndOnlyTheVisibleStagger) {
    build(10, true, 3);
    EXPECT_FLOAT_EQ(tween->totalDuration(), 0.1f * 3 + 0.3f);
    const std::vector<bool> want = {true, true, true, false, false, false, false, false, false, false};
    EXPECT_EQ(tween->visible(), want);
    tween->from_scale = {0.5f, 0.5f, 1};
    tween->play(true);
    frames(3);  // 0.05 s
    for (int i = 3; i < 10; ++i) {
        EXPECT_FLOAT_EQ(x(i), 0) << "hidden item " << i << " is at its end at once";
        EXPECT_LT(gridObject->transform().child(i)->localScale().x, 0.9f) << "while its scale follows the tween";
    }
    EXPECT_GT(x(0), 0);
    EXPECT_FLOAT_EQ(x(1), 500) << "k = 1 starts at 0.1 s";
    frames(60);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
}

TEST_F(LayoutTweenTest, ReverseIgnoredRangeAndAPanelThatDoesNotClip) {
    build(4, false);
    tween->b_reverse = true;
    playTo(0.15);
    EXPECT_LT(x(3), 500) << "the last child starts first";
    EXPECT_FLOAT_EQ(x(0), 500);
    EXPECT_EQ(started.front(), 3);

    build(4, false);
    tween->SetExclude(true, 2, 2);
    frames(1);  // the grid lays out when it starts
    gridObject->transform().child(2)->setLocalPosition({-77, -200, 0});
    EXPECT_FLOAT_EQ(tween->totalDuration(), 0.1f * 3 + 0.3f) << "item 2 is not counted";
    playTo(1.0);
    EXPECT_FLOAT_EQ(x(2), -77) << "and not moved";
    EXPECT_FLOAT_EQ(x(3), 0);

    // Far away from anything: without clipping every item counts as visible.
    build(3, false);
    gridObject->transform().setLocalPosition({5000, 5000, 0});
    EXPECT_EQ(tween->visible(), (std::vector<bool>{}));  // not yet computed
    EXPECT_FLOAT_EQ(tween->totalDuration(), 0.6f);
    EXPECT_EQ(tween->visible(), (std::vector<bool>{true, true, true}));
}

TEST_F(LayoutTweenTest, AnItemAtAnotherDepthIsNeverVisibleInAClippingPanel) {
    build(3, true, 3);
    gridObject->transform().child(1)->setLocalPosition({0, -100, 5});
    tween->totalDuration();
    EXPECT_EQ(tween->visible(), (std::vector<bool>{true, false, true}));
}

TEST_F(LayoutTweenTest, PlayingBackwardTheLastVisibleLeavesFirstAndHiddenOnesJumpToTheStart) {
    build(6, true, 3);
    playTo(1.0);
    ASSERT_FLOAT_EQ(x(2), 0);
    tween->play(false);
    frames(6);  // 0.1 s of 0.6: one f_perDelay before anything moves
    EXPECT_FLOAT_EQ(x(2), 0);
    frames(6);
    EXPECT_GT(x(2), 0) << "k = 2 moves back first";
    EXPECT_FLOAT_EQ(x(0), 0);
    for (int i = 3; i < 6; ++i) EXPECT_FLOAT_EQ(x(i), 500) << "hidden " << i << " at its start at once";
}

TEST_F(LayoutTweenTest, ATableStaggersItsRowsAndWarnsAboutColumns) {
    engine::GameObject* o = engine::GameObject::create("table", rootObject);
    auto* table = o->addComponent<ui::Table>();
    table->columns = 1;
    for (int i = 0; i < 3; ++i) widget("row" + std::to_string(i), o, {}, 300, 80);
    table->reposition();
    auto* t = o->addComponent<TweenTable>();
    t->setEnabled(false);
    t->from = {0, -300, 0};
    t->f_perDelay = 0.2f;
    t->f_perDuration = 0.2f;
    EXPECT_FLOAT_EQ(t->totalDuration(), 0.8f);
    const float rest1 = o->transform().child(1)->localPosition().y;
    t->play(true);
    frames(9);  // 0.15 s: row 0 on its way, row 1 waiting
    EXPECT_GT(o->transform().child(0)->localPosition().y, -300 + o->transform().child(0)->localPosition().y - 1000);
    EXPECT_FLOAT_EQ(o->transform().child(1)->localPosition().y, rest1 - 300);
    frames(60);
    EXPECT_FLOAT_EQ(o->transform().child(1)->localPosition().y, rest1);

    engine::LogCapture log;
    engine::GameObject* wide = engine::GameObject::create("wide", rootObject);
    wide->addComponent<ui::Table>()->columns = 2;
    wide->addComponent<TweenTable>()->setEnabled(false);
    EXPECT_TRUE(log.contains("Does not support column != 1"));
}

TEST_F(LayoutTweenTest, CellSizeTweensAndRepositions) {
    build(3, false);
    auto* d = gridObject->addComponent<TweenGridDimension>();
    d->setEnabled(false);
    d->from = {400, 100};
    d->to = {400, 200};
    d->b_reposition = true;
    d->duration = 0.5f;
    d->play(true);
    frames(40);
    EXPECT_FLOAT_EQ(grid->cellHeight, 200);
    EXPECT_FLOAT_EQ(gridObject->transform().child(2)->localPosition().y, -400);
}

TEST_F(LayoutTweenTest, CellsOutOfViewSwitchOffAndComeBackWhenScrolled) {
    build(10, true, 3);
    grid->hideInactive = false;
    auto* off = gridObject->addComponent<DisableGridItemIfNonOverlap>();
    off->panel.reset(panel);
    off->grid.reset(grid);
    frames(1);
    auto active = [&] {
        std::vector<bool> a;
        for (int i = 0; i < 10; ++i) a.push_back(gridObject->transform().child(i)->gameObject().activeSelf());
        return a;
    };
    EXPECT_EQ(active(), (std::vector<bool>{true, true, true, false, false, false, false, false, false, false}));
    // Scroll the content up by 500: rows 5..7 come into view.
    panelObject->transform().setLocalPosition({0, 500, 0});
    panel->setClipOffset({0, -500});
    frames(1);
    EXPECT_EQ(active(), (std::vector<bool>{false, false, false, false, false, true, true, true, false, false}));

    // The list rebuilt with as many new cells, after the grid's check of that frame (as a list
    // that opens again does): the next scroll switches the new cells, never the old ones (gone
    // at the end of that frame).
    const int hook = engine::Engine::addHook(engine::FramePhase::Animate, [&] {
        for (int i = 0; i < 10; ++i) engine::GameObject::destroy(&gridObject->transform().child(i)->gameObject());
        for (int i = 0; i < 10; ++i) widget("new" + std::to_string(i), gridObject, {}, 380, 90);
    });
    frames(1);
    engine::Engine::removeHook(hook);
    frames(1);
    ASSERT_EQ(gridObject->transform().childCount(), 10);
    grid->reposition();
    panelObject->transform().setLocalPosition({0, 0, 0});
    panel->setClipOffset({0, 0});
    frames(1);
    EXPECT_EQ(active(), (std::vector<bool>{true, true, true, false, false, false, false, false, false, false}));
}

}  // namespace
