// Keyboard focus: the main control first, arrows and Tab move it, Enter and a play key press it
// (never the control under an idle mouse), a page on top takes it and gives it back, a key
// right after a page opens is not taken, a list scrolls the focused row into view, and the
// wheel scrolls the list under the mouse.
#include <string>
#include <vector>

#include "engine/input/Keys.h"
#include "ui/Controls.h"
#include "ui/Focus.h"
#include "ui/Layout.h"
#include "ui_fixture.h"

namespace {

class Clicks : public engine::Behaviour, public ui::PointerHandler {
public:
    std::vector<std::string>* log = nullptr;
    void onClick() override { log->push_back(gameObject().name()); }
};

constexpr int kSpace = 44, kReturn = 40, kTab = 43, kLeftShift = 225, kDown = 81, kUp = 82, kRight = 79, kQ = 20;

class FocusTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::Focus::reset();
        engine::Keys::reset();
    }
    void TearDown() override {
        ui::Focus::reset();
        engine::Keys::reset();
        UiTest::TearDown();
    }
    engine::GameObject* button(const std::string& name, engine::GameObject* parent, engine::Vec3 at) {
        ui::Quad* q = widget(name, parent, at, 200, 100, 1);
        q->gameObject().addComponent<ui::Collider>();
        q->gameObject().addComponent<Clicks>()->log = &clicks;
        return &q->gameObject();
    }
    static void key(int scancode) {
        inputFrame([scancode] { engine::Keys::keyDown(scancode); });
        inputFrame([scancode] { engine::Keys::keyUp(scancode); });
    }
    static std::string focused() {
        engine::GameObject* o = ui::Focus::current();
        return o ? o->name() : "none";
    }
    // Lets a page that just took the focus settle.
    static void settle() { frames(static_cast<int>(ui::Focus::kSettle_sec * 60) + 2); }

    // A 3 × 2 page: top row a b c, bottom row d e f, with e marked as the main control.
    void page() {
        const char* names[] = {"a", "b", "c", "d", "e", "f"};
        for (int i = 0; i < 6; ++i) button(names[i], nullptr, {-300.0f + 300.0f * (i % 3), i < 3 ? 200.0f : 0.0f, 0});
        engine::GameObject* e = engine::GameObject::find("e");
        e->addComponent<ui::FocusMark>();
        frames(1);
    }
    std::vector<std::string> clicks;
};

TEST_F(FocusTest, MainControlFirstThenArrowsAndTabMoveIt) {
    page();
    EXPECT_EQ(focused(), "e");
    struct Step { int key; const char* to; };
    const Step steps[] = {{kUp, "b"}, {kRight, "c"}, {kRight, "c"}, {kDown, "f"}, {kTab, "a"}, {kTab, "b"}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(focused(), s.to) << "after key " << s.key;
    }
    // Shift+Tab goes back, wrapping from the first to the last.
    inputFrame([] { engine::Keys::keyDown(kLeftShift); });
    key(kTab);
    key(kTab);
    inputFrame([] { engine::Keys::keyUp(kLeftShift); });
    EXPECT_EQ(focused(), "f");
    EXPECT_TRUE(clicks.empty());
}

TEST_F(FocusTest, EnterAndPlayKeysPressTheFocusedControlNotTheOneUnderTheMouse) {
    page();
    settle();
    pointerMove({-300, 200});  // the mouse rests on a
    key(kReturn);
    key(kSpace);
    EXPECT_EQ(clicks, (std::vector<std::string>{"e", "e"}));
    // A play key of the player's own is one too; Space, no longer one, presses nothing.
    engine::Keys::setPlayKeys({kQ, 29, 27});
    clicks.clear();
    key(kQ);
    key(kSpace);
    EXPECT_EQ(clicks, (std::vector<std::string>{"e"}));
    // Where the play keys play, only Enter presses.
    engine::GameObject::create("field", rootObject)->addComponent<ui::PlayKeysPlay>();
    clicks.clear();
    key(kQ);
    key(kReturn);
    EXPECT_EQ(clicks, (std::vector<std::string>{"e"}));
}

TEST_F(FocusTest, APageOnTopTakesTheFocusIgnoresAHastyKeyAndGivesItBack) {
    page();
    key(kUp);
    ASSERT_EQ(focused(), "b");
    engine::GameObject* over = engine::GameObject::create("over", rootObject);
    over->addComponent<ui::Panel>()->setDepth(5);
    ui::Quad* dim = widget("dim", over, {}, 1080, 1920, 0);
    dim->gameObject().addComponent<ui::Collider>();  // catches taps, takes no focus
    button("ok", over, {0, -400, 0});
    button("cancel", over, {0, -600, 0});
    frames(1);
    EXPECT_EQ(focused(), "ok");
    key(kReturn);  // meant for what was there before
    EXPECT_TRUE(clicks.empty());
    settle();
    key(kReturn);
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok"}));
    over->setActive(false);
    frames(1);
    EXPECT_EQ(focused(), "b");
}

TEST_F(FocusTest, SkippedAndHiddenControlsNeverHoldIt) {
    engine::GameObject* pause = button("pause", nullptr, {0, 600, 0});
    pause->addComponent<ui::FocusMark>()->role = ui::FocusMark::Role::Skip;
    frames(1);
    EXPECT_EQ(focused(), "none");
    key(kSpace);  // plays; presses nothing
    EXPECT_TRUE(clicks.empty());
    button("shown", nullptr, {0, 0, 0});
    engine::GameObject* gone = button("gone", nullptr, {0, -300, 0});
    gone->getComponent<ui::Quad>()->setAlpha(0);
    frames(1);
    key(kDown);
    EXPECT_EQ(focused(), "shown");
}

class FocusListTest : public FocusTest {
protected:
    // A list clipping 400 × 300 at the centre, 10 rows 100 apart, the first at the top.
    void list() {
        listObject = engine::GameObject::create("list", rootObject);
        auto* panel = listObject->addComponent<ui::Panel>();
        panel->setClipping(ui::Panel::Clipping::Clip);
        panel->setBaseClipRegion({0, 0, 400, 300});
        panel->setDepth(1);
        scroll = listObject->addComponent<ui::ScrollView>();
        engine::GameObject* g = engine::GameObject::create("grid", listObject);
        g->transform().setLocalPosition({0, 100, 0});
        auto* grid = g->addComponent<ui::Grid>();
        grid->arrangement = ui::Grid::Arrangement::Vertical;
        grid->cellWidth = 400;
        grid->cellHeight = 100;
        for (int i = 0; i < 10; ++i) {
            engine::GameObject* row = button("row" + std::to_string(i), g, {});
            row->addComponent<ui::DragScrollView>();
        }
        grid->reposition();
        frames(1);
    }
    float scrolled() const { return listObject->transform().localPosition().y; }
    engine::GameObject* listObject = nullptr;
    ui::ScrollView* scroll = nullptr;
};

TEST_F(FocusListTest, ArrowsWalkDownTheListScrollingEachRowIntoView) {
    list();
    EXPECT_EQ(focused(), "row0");
    for (int i = 1; i < 10; ++i) {
        key(kDown);
        ASSERT_EQ(focused(), "row" + std::to_string(i));
        const ui::Bounds b = ui::Focus::current()->getComponent<ui::Collider>()->worldBounds();
        EXPECT_LE(b.max.y, 150.5f) << "row " << i << " lies above the clip";
        EXPECT_GE(b.min.y, -150.5f) << "row " << i << " lies below the clip";
    }
    EXPECT_NEAR(scrolled(), 700, 1);  // the last row's bottom at the clip's bottom
}

TEST_F(FocusListTest, TheWheelScrollsTheListUnderTheMouseWithinItsEnds) {
    list();
    pointerMove({0, 0});
    inputFrame([] { engine::Input::addWheel({0, -2}); });  // two notches towards the player
    EXPECT_NEAR(scrolled(), 2 * rootObject->getComponent<ui::Camera>()->wheelStep, 1);
    inputFrame([] { engine::Input::addWheel({0, -40}); });
    EXPECT_NEAR(scrolled(), 700, 1);  // the end, not past it
    inputFrame([] { engine::Input::addWheel({0, 0.5f}); });  // a touchpad's half notch back
    EXPECT_NEAR(scrolled(), 700 - 0.5f * rootObject->getComponent<ui::Camera>()->wheelStep, 1);
    pointerMove({480, 800});  // off the list: it stays
    inputFrame([] { engine::Input::addWheel({0, 3}); });
    EXPECT_NEAR(scrolled(), 700 - 0.5f * rootObject->getComponent<ui::Camera>()->wheelStep, 1);
}

}  // namespace
