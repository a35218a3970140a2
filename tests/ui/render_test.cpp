// What the UI draws and where: a scrolled grid in a clipping panel (culling, the clip
// rectangle, hits, drag to scroll, spring back), batching per atlas and panel, sprite
// geometry (sliced, filled) and label layout.
#include <algorithm>
#include <cmath>

#include "ui_fixture.h"
#include "engine/render/Font.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/UIRenderer.h"

namespace {

// Sums half the absolute cross product of each triangle, so winding does not matter, but
// overlapping triangles count twice. Comparing `i + 2` with the size gives 0 for empty geometry,
// where `size() - 2` would wrap around.
float area(const ui::Geometry& g) {
    float a = 0;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        const engine::Vec2 p = g.vertices[g.indices[i]].position, q = g.vertices[g.indices[i + 1]].position,
                           r = g.vertices[g.indices[i + 2]].position;
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}

// Scrolling tests start from `buildList()`, and the list members stay null in tests that do not
// call it. Tests of batches and culling read a `DrawList`; tests of sprite shapes call `fill`
// directly and measure the triangles.
class RenderTest : public UiTest {
protected:
    // A panel clipping 400 × 300 at the screen centre with a vertical list of 10 rows 90 tall
    // every 100, the first row's top at the clip's top.
    void buildList() {
        listObject = engine::GameObject::create("list", rootObject);
        list = listObject->addComponent<ui::Panel>();
        list->setClipping(ui::Panel::Clipping::Clip);
        list->setBaseClipRegion({0, 0, 400, 300});
        list->setDepth(1);
        scroll = listObject->addComponent<ui::ScrollView>();
        engine::GameObject* g = engine::GameObject::create("grid", listObject);
        // The clip spans y -150..150. Row 0 is centred on the grid's origin, so 105 puts its top
        // at 105 + 45 = 150. Row i spans 60 - 100i to 150 - 100i, which makes row 3 end exactly at
        // -150.
        g->transform().setLocalPosition({0, 105, 0});
        grid = g->addComponent<ui::Grid>();
        grid->arrangement = ui::Grid::Arrangement::Vertical;
        grid->cellWidth = 400;
        grid->cellHeight = 100;
        for (int i = 0; i < 10; ++i) {
            auto* s = widget<ui::Sprite>("row" + std::to_string(i), g, {}, 380, 90);
            s->setAtlas(testAtlas());
            s->setSpriteName("green");
            // The collider lets the pointer hit the row, and the drag component passes the drag on
            // to the scroll view; the drag test presses on a row, not on the list itself.
            s->gameObject().addComponent<ui::Collider>();
            s->gameObject().addComponent<ui::DragScrollView>();
        }
        // Laid out here so that the rows are already in place when the first frame runs.
        grid->reposition();
    }
    engine::GameObject* listObject = nullptr;
    ui::Panel* list = nullptr;
    ui::ScrollView* scroll = nullptr;
    ui::Grid* grid = nullptr;
};

TEST_F(RenderTest, ScrolledGridIsClippedToThePanel) {
    buildList();
    frames(1);
    ui::DrawList d;
    ui::UIRenderer::build(d);
    EXPECT_EQ(d.widgetsDrawn, 3) << "rows 0..2; row 3 only touches the clip's bottom edge";
    ASSERT_EQ(d.batches.size(), 1u) << "one atlas, one panel: one geometry call";
    EXPECT_TRUE(d.batches[0].clipped);
    // The clip is in screen pixels: the centre (540, 960) less half of 400 × 300 gives the corner
    // (340, 810).
    EXPECT_EQ(d.batches[0].clip, (engine::Rect{340, 810, 400, 300}));

    scroll->moveRelative({0, 450, 0});  // the content goes up four and a half rows
    // The panel's own transform moves up with its content, so the clip offset must move down by
    // the same amount to keep the window where it was.
    EXPECT_EQ(list->clipOffset(), (engine::Vec2{0, -450}));
    ui::UIRenderer::build(d);
    EXPECT_EQ(d.batches[0].clip, (engine::Rect{340, 810, 400, 300})) << "the clip stays put on screen";
    // Row i now spans 510 - 100i to 600 - 100i: row 3 starts at 210, above the clip, and row 8
    // ends at -200, below it.
    EXPECT_EQ(d.widgetsDrawn, 4) << "rows 4..7, the outer two in part";
    EXPECT_EQ(d.widgetsCulled, 6);

    // Row 4 now spans y 110..200: only its part inside the clip catches the pointer.
    EXPECT_EQ(ui::Camera::raycast({0, 140}), &grid->transform().child(4)->gameObject());
    // y 180 is inside row 4 but above the clip's top at 150.
    EXPECT_EQ(ui::Camera::raycast({0, 180}), nullptr);
}

TEST_F(RenderTest, DraggingScrollsAndOverDraggingSpringsBack) {
    buildList();
    frames(1);
    // The origin lies on row 1, which spans y -40..50, so the press has a collider to land on.
    pointerDown({0, 0});
    pointerMove({0, 50});
    pointerMove({0, 100});
    EXPECT_FLOAT_EQ(listObject->transform().localPosition().y, 100);
    EXPECT_FLOAT_EQ(list->clipOffset().y, -100);
    pointerUp({0, 100});
    // Two seconds without input, in which only momentum can move the list beyond the 100 it was
    // dragged.
    frames(120);
    const float glided = listObject->transform().localPosition().y;
    EXPECT_GT(glided, 100) << "momentum carries it on";
    EXPECT_FLOAT_EQ(list->clipOffset().y, -glided);

    // Back to the top, then past it: the content follows at half pace and springs back.
    scroll->resetPosition();
    EXPECT_FLOAT_EQ(listObject->transform().localPosition().y, 0);
    pointerDown({0, 0});
    pointerMove({0, -100});
    pointerMove({0, -200});
    // The pointer went down 200: the first 100 moved the list in full, the second, made when it
    // was already past its top, only 50.
    EXPECT_FLOAT_EQ(listObject->transform().localPosition().y, -150);
    pointerUp({0, -200});
    // The spring gets 1.5 seconds; the checks after it allow a small remainder instead of asking
    // for exactly 0.
    frames(90);
    EXPECT_NEAR(listObject->transform().localPosition().y, 0, 1e-3);
    EXPECT_NEAR(list->clipOffset().y, 0, 1e-3);
}

TEST_F(RenderTest, BatchesBreakOnTextureAndPanel) {
    ui::Atlas* atlas = testAtlas();
    for (int i = 0; i < 5; ++i) {
        auto* s = widget<ui::Sprite>("s" + std::to_string(i), nullptr, {float(i * 50), 0, 0}, 40, 40, 0);
        s->setAtlas(atlas);
        s->setSpriteName("red");
    }
    // At depth 1 the label, with its font texture, lies between sprites of the atlas. `top` at
    // depth 2 therefore cannot join the first batch although it uses the same texture, since that
    // would change the drawing order.
    auto* label = widget<ui::Label>("label", nullptr, {0, 200, 0}, 300, 60, 1);
    label->setText("Batch");
    auto* top = widget<ui::Sprite>("top", nullptr, {0, -200, 0}, 40, 40, 2);
    top->setAtlas(atlas);
    top->setSpriteName("green");
    engine::GameObject* second = engine::GameObject::create("second", rootObject);
    // `other` follows `top` with the same texture, so only the change of panel can separate
    // batches 2 and 3.
    second->addComponent<ui::Panel>()->setDepth(3);
    auto* other = widget<ui::Sprite>("other", second, {}, 40, 40);
    other->setAtlas(atlas);
    other->setSpriteName("green");
    frames(1);
    ui::DrawList d;
    ui::UIRenderer::build(d);
    ASSERT_EQ(d.batches.size(), 4u);
    EXPECT_EQ(d.batches[0].texture, atlas->texture());
    EXPECT_EQ(d.batches[0].indexCount, 5 * 6) << "the five sprites of depth 0 share one call";
    EXPECT_EQ(d.batches[1].texture, label->mainTexture());
    EXPECT_EQ(d.batches[2].texture, atlas->texture());
    EXPECT_EQ(d.batches[3].panel, second->getComponent<ui::Panel>());
    EXPECT_EQ(d.widgetsDrawn, 8);
}

TEST_F(RenderTest, InvisibleWidgetsAreSkipped) {
    auto* q = widget("gone", nullptr, {}, 40, 40);
    q->setAlpha(0);
    widget("hidden", nullptr, {}, 40, 40)->gameObject().setActive(false);
    ui::DrawList d;
    ui::UIRenderer::build(d);
    EXPECT_EQ(d.widgetsDrawn, 0);
}

TEST_F(RenderTest, SlicedSpriteHasNineQuadsOrEightWithoutItsMiddle) {
    auto* s = widget<ui::Sprite>("sliced", nullptr, {}, 200, 100);
    s->setAtlas(testAtlas());
    s->setSpriteName("red");
    s->type = ui::Sprite::Type::Sliced;
    ui::Geometry g;
    s->fill(g, engine::Color::white());
    EXPECT_EQ(g.indices.size(), 9u * 6);
    EXPECT_NEAR(area(g), 200 * 100, 1e-2);
    // Emptied so that the count and the area below belong to the second fill alone.
    g.clear();
    s->fillCenter = false;
    s->fill(g, engine::Color::white());
    EXPECT_EQ(g.indices.size(), 8u * 6);
    // The middle left out is 200 - 2 * 8 by 100 - 2 * 8, which leaves 20000 - 15456 = 4544.
    EXPECT_NEAR(area(g), 200 * 100 - 184 * 84, 1e-2) << "borders stay 8 pixels";
}

TEST_F(RenderTest, FilledSpriteCoversItsFillAmount) {
    auto* s = widget<ui::Sprite>("filled", nullptr, {}, 100, 100);
    s->setAtlas(testAtlas());
    s->setSpriteName("green");
    s->type = ui::Sprite::Type::Filled;
    struct Case { ui::Sprite::FillDirection dir; float amount; float area; };
    // Areas are shares of 100 × 100. An eighth of a full turn is the triangle from the centre to
    // the top edge and the corner, 50 * 50 / 2 = 1250. In a square, a sweep by angle matches its
    // share of the area only at multiples of an eighth turn, so a new Radial360 case at another
    // amount needs its area worked out.
    const Case cases[] = {
        {ui::Sprite::FillDirection::Radial360, 0.125f, 1250}, {ui::Sprite::FillDirection::Radial360, 0.25f, 2500},
        {ui::Sprite::FillDirection::Radial360, 0.5f, 5000},   {ui::Sprite::FillDirection::Radial360, 0.75f, 7500},
        {ui::Sprite::FillDirection::Radial360, 0.0f, 0},      {ui::Sprite::FillDirection::Radial360, 1.0f, 10000},
        {ui::Sprite::FillDirection::Radial180, 0.5f, 5000},   {ui::Sprite::FillDirection::Radial90, 0.5f, 5000},
        {ui::Sprite::FillDirection::Horizontal, 0.3f, 3000},  {ui::Sprite::FillDirection::Vertical, 0.6f, 6000},
    };
    for (const Case& c : cases) {
        s->fillDirection = c.dir;
        s->setFillAmount(c.amount);
        ui::Geometry g;
        s->fill(g, engine::Color::white());
        EXPECT_NEAR(area(g), c.area, 0.5f) << int(c.dir) << " at " << c.amount;
    }
    // A quarter of a radial fill starts at the top and runs clockwise: the top-right quadrant.
    s->fillDirection = ui::Sprite::FillDirection::Radial360;
    // Area cannot tell one quadrant from another, so this part checks the side of the centre each
    // vertex lies on.
    s->setFillAmount(0.25f);
    ui::Geometry g;
    s->fill(g, engine::Color::white());
    for (const auto& v : g.vertices) {
        EXPECT_GE(v.position.x, -1e-3f);
        EXPECT_GE(v.position.y, -1e-3f);
    }
}

TEST_F(RenderTest, FilledBarOfABorderedSpriteKeepsItsSlices) {
    auto* s = widget<ui::Sprite>("bar", nullptr, {}, 200, 40);
    s->setAtlas(testAtlas());
    s->setSpriteName("red");  // borders of 8
    s->type = ui::Sprite::Type::Filled;
    s->fillDirection = ui::Sprite::FillDirection::Horizontal;
    s->setFillAmount(0.5f);
    ui::Geometry g;
    s->fill(g, engine::Color::white());
    EXPECT_NEAR(area(g), 100 * 40, 1e-2);
    float maxX = -1e9f, capU = 0;
    for (const auto& v : g.vertices) maxX = std::max(maxX, v.position.x);
    EXPECT_NEAR(maxX, 0, 1e-3) << "cut at half of x -100..100";
    // Looks for the inner edge of the left cap, at -100 + 8 = -92. If no vertex lies there `capU`
    // stays 0 and the check fails. Stretching the whole sprite over the bar would give a u of only
    // 8 / 200 * 32 / 64 = 0.02 here.
    for (const auto& v : g.vertices)
        if (std::fabs(v.position.x - (-92)) < 1e-3f) capU = v.uv.x;
    EXPECT_NEAR(capU, 8.0f / 64, 1e-5) << "the left cap keeps its 8 pixels of texture";
    // Inverted, the fill keeps the opposite end: a quarter of 200 is 50 wide, so x runs from 50 to
    // 100.
    s->invert = true;
    s->setFillAmount(0.25f);
    g.clear();
    s->fill(g, engine::Color::white());
    EXPECT_NEAR(area(g), 50 * 40, 1e-2);
    for (const auto& v : g.vertices) EXPECT_GE(v.position.x, 50 - 1e-3f);
}

TEST_F(RenderTest, LabelsMeasureWrapShrinkAndClamp) {
    auto* l = widget<ui::Label>("label", nullptr, {}, 200, 100);
    l->setFontSize(40);
    l->setOverflow(ui::Label::Overflow::ResizeFreely);
    l->setText("Hello");
    const float hello = l->width();
    EXPECT_GT(hello, 40);
    l->setText("Hello, kitchen");
    EXPECT_GT(l->width(), hello) << "a freely sized label is as wide as its text";

    const std::string sentence = "the quick brown fox jumps over the lazy dog";
    l->setOverflow(ui::Label::Overflow::ResizeHeight);
    l->setWidth(300);
    l->setText(sentence);
    // Wrapping puts line breaks into the processed text, so the number of lines is the breaks plus
    // one.
    const int lines = 1 + static_cast<int>(std::count(l->processedText().begin(), l->processedText().end(), '\n'));
    EXPECT_GE(lines, 2);
    // The width stays fixed and the height follows the lines, rounded up to a whole pixel. The
    // expected value relies on the label using the default font at size 40.
    EXPECT_FLOAT_EQ(l->height(), std::ceil(lines * engine::Fonts::getDefault(40)->lineHeight()));
    EXPECT_LE(l->printedSize().x, 300.5f);

    l->setOverflow(ui::Label::Overflow::ShrinkContent);
    l->setSize(150, 50);
    // The sentence needed at least two lines at width 300, so 150 × 50 can hold it only at a
    // smaller scale. `printedSize` includes that scale; the extra half pixel allows for rounding.
    EXPECT_LT(l->printScale(), 1);
    EXPECT_LE(l->printedSize().x, 150.5f);
    EXPECT_LE(l->printedSize().y, 50.5f);

    l->setOverflow(ui::Label::Overflow::ClampContent);
    // The same width that wrapped the sentence before, but with height for a single line: the text
    // is cut there, and the scale returns to 1.
    l->setSize(300, 60);
    EXPECT_EQ(l->processedText().find('\n'), std::string::npos) << "one line fits in 60 pixels";
    EXPECT_FLOAT_EQ(l->printScale(), 1);
}

}  // namespace
