// Pointer routing: the top-most collider gets the press, click, drag over and drag out; clicks
// need a release over the pressed object without a long drag; clipped parts do not catch.
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "ui/Controls.h"

namespace {

// Simulated pointer events are sent at small widget scenes, and the handlers they reach are
// recorded as text such as "low:press". Each listener appends to one log owned by the test
// fixture, so a single comparison checks who was called, for what and in which order. Scenes are
// built first, a frame is run, and only then is the pointer moved. The fade test asks the camera's
// raycast directly, and the button test counts callbacks instead of using the log.
class Listener : public engine::Behaviour, public ui::PointerHandler {
public:
    std::vector<std::string>* log = nullptr;
    void onPress(bool p) override { add(p ? "press" : "release"); }
    void onClick() override { add("click"); }
    void onDragOver() override { add("over"); }
    void onDragOut() override { add("out"); }

private:
    void add(const char* what) { log->push_back(gameObject().name() + ":" + what); }
};

class InputTest : public UiTest {
protected:
    std::vector<std::string> log;
    // Positions are widget centres, so a target at x 50 covers -50 to 150. The log must be set
    // before any event, as the listener uses it unchecked.
    ui::Quad* target(const std::string& name, engine::GameObject* parent, engine::Vec3 pos, int depth) {
        ui::Quad* q = widget(name, parent, pos, 200, 200, depth);
        q->gameObject().addComponent<ui::Collider>();
        q->gameObject().addComponent<Listener>()->log = &log;
        return q;
    }
};

TEST_F(InputTest, TopMostWidgetGetsPressAndClick) {
    target("low", nullptr, {0, 0, 0}, 1);
    target("high", nullptr, {50, 0, 0}, 5);
    frames(1);
    // Both widgets cover this point, so the greater depth, 5 over 1, decides.
    pointerDown({60, 10});
    pointerUp({60, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"high:press", "high:release", "high:click"}));
    log.clear();
    pointerDown({-90, 0});  // only the low one is there
    pointerUp({-90, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"low:press", "low:release", "low:click"}));
}

TEST_F(InputTest, PanelDepthComesBeforeWidgetDepth) {
    engine::GameObject* front = engine::GameObject::create("front", rootObject);
    front->addComponent<ui::Panel>()->setDepth(10);
    // Its widget depth of 100 loses to a widget of depth 0, because that one's panel has depth 10.
    target("deepWidget", nullptr, {0, 0, 0}, 100);
    target("frontPanel", front, {0, 0, 0}, 0);
    frames(1);
    pointerDown({0, 0});
    pointerUp({0, 0});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "frontPanel:press");
}

TEST_F(InputTest, DragOutAndBackOverThenReleaseElsewhereDoesNotClick) {
    target("a", nullptr, {-300, 0, 0}, 0);
    target("b", nullptr, {300, 0, 0}, 0);
    frames(1);
    pointerDown({-300, 0});
    // The point 0 lies between the two targets, so a gets its out with no over elsewhere. Later b
    // hears the drag over it, but the release still goes to a, which was pressed.
    pointerMove({0, 0});
    pointerMove({-300, 0});
    pointerMove({300, 0});
    pointerUp({300, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"a:press", "a:out", "a:over", "a:out", "b:over", "a:release"}));
}

TEST_F(InputTest, LongDragOverThePressedObjectIsNotAClick) {
    target("wide", nullptr, {0, 0, 0}, 0)->setWidth(1000);
    frames(1);
    pointerDown({-300, 0});
    // The widget reaches from -500 to 500, so the pointer never leaves it; the 600 units travelled
    // are what rule out the click.
    pointerMove({300, 0});
    pointerUp({300, 0});
    EXPECT_EQ(log, (std::vector<std::string>{"wide:press", "wide:release"}));
}

TEST_F(InputTest, ClippedAwayPartOfAWidgetDoesNotCatchThePointer) {
    engine::GameObject* p = engine::GameObject::create("clip", rootObject);
    auto* panel = p->addComponent<ui::Panel>();
    panel->setClipping(ui::Panel::Clipping::Clip);
    panel->setBaseClipRegion({0, 0, 200, 200});
    target("inside", p, {0, 150, 0}, 0);  // spans y 50..250; the clip ends at 100
    frames(1);
    pointerDown({0, 200});
    pointerUp({0, 200});
    EXPECT_TRUE(log.empty());
    // This point is inside both the widget and the clip, so press, release and click arrive.
    pointerDown({0, 80});
    pointerUp({0, 80});
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(InputTest, FadedOrCollapsedWidgetsDoNotCatchThePointer) {
    ui::Quad* front = target("front", nullptr, {0, 0, 0}, 5);
    target("back", nullptr, {0, 0, 0}, 1);
    frames(1);
    // No frame runs between a change and its raycast, so alpha and scale must count at once.
    front->setAlpha(0);
    EXPECT_EQ(ui::Camera::raycast({0, 0})->name(), "back");
    front->setAlpha(1);
    front->transform().setLocalScale({0, 0, 1});
    EXPECT_EQ(ui::Camera::raycast({0, 0})->name(), "back");
    // With alpha and scale restored the front widget catches again, which shows nothing else was
    // hiding it.
    front->transform().setLocalScale({1, 1, 1});
    EXPECT_EQ(ui::Camera::raycast({0, 0})->name(), "front");
}

TEST_F(InputTest, ButtonRunsItsCallbacksOnceAndNotWhenDisabled) {
    ui::Quad* q = widget("button", nullptr, {}, 200, 100);
    q->gameObject().addComponent<ui::Collider>();
    auto* b = q->gameObject().addComponent<ui::Button>();
    int clicks = 0;
    b->clickCallbacks.push_back([&] { ++clicks; });
    frames(1);
    pointerDown({0, 0});
    pointerUp({0, 0});
    EXPECT_EQ(clicks, 1);
    b->setIsEnabled(false);
    pointerDown({0, 0});
    pointerUp({0, 0});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
