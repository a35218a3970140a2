// Button colours: a button with no authored entries fading to the pressed blend and gamma and
// back, the values reaching its draw call's material, a state set twice, disabling while
// pressed, the disabled look, and a click while another button's callbacks run.
#include "../ui/ui_fixture.h"
#include "engine/render/RenderLook.h"
#include "ui/Tweeners.h"
#include "ui/UIRenderer.h"
#include "uikit/UIButtonColors.h"

namespace {

// A button here is a 200 by 100 quad with a caption child and a collider, so pointer events reach
// it and the effect on children can be seen.
class ButtonColorsTest : public UiTest {
protected:
    UIButtonColors* button(const std::string& name, engine::Vec3 at, engine::Color colour = engine::Color(0.9f, 0.4f, 0.2f)) {
        engine::ConstructionScope scope;
        ui::Quad* q = widget(name, nullptr, at, 200, 100);
        q->setColor(colour);
        widget("caption", &q->gameObject(), {}, 150, 40)->setColor(engine::Color::white());
        q->gameObject().addComponent<ui::Collider>();
        return q->gameObject().addComponent<UIButtonColors>();
    }
    static ui::Widget* body(UIButtonColors* b) { return b->gameObject().getComponent<ui::Widget>(); }
};

TEST_F(ButtonColorsTest, ANewButtonFadesToThePressedLookAndBack) {
    UIButtonColors* b = button("b", {0, 0, 0});
    // The default entry is there once a frame has run; the other tests let the same frame pass
    // before they change any state.
    frames(1);
    ASSERT_EQ(b->l_entries.size(), 1u);
    const UIButtonColors::Entry& e = b->l_entries[0];
    EXPECT_EQ(e.normal_color, engine::Color(0.9f, 0.4f, 0.2f)) << "its first widget's colour";
    // Both colours are equal, so the pressed look comes from blend and gamma alone.
    EXPECT_EQ(e.pressed_color, e.normal_color);
    ASSERT_EQ(e.l_targets.size(), 1u);
    EXPECT_TRUE(e.l_targets[0].b_includeChildren);

    pointerDown({0, 0});
    EXPECT_EQ(b->state(), UIButtonColors::State::Pressed);
    frames(2);  // 0.02 s
    // The caption is checked along with the body because the entry's target includes children.
    for (ui::Widget* w : {body(b), b->gameObject().children()[0]->getComponent<ui::Widget>()}) {
        EXPECT_NEAR(w->blend().a, 32 / 255.0f, 1e-4f);
        EXPECT_NEAR(w->gamma(), 1.064f, 1e-4f);
    }
    EXPECT_EQ(body(b)->color(), engine::Color(0.9f, 0.4f, 0.2f)) << "the colour itself stays";

    // The draw call carries them to the renderer, which applies them to the pixels.
    ui::DrawList d;
    ui::UIRenderer::build(d);
    ASSERT_FALSE(d.batches.empty());
    const engine::Material& m = *d.batches[0].material;
    EXPECT_NEAR(m.getColor(engine::MaterialIds::blend()).a, 32 / 255.0f, 1e-4f);
    EXPECT_NEAR(m.getFloat(engine::MaterialIds::gamma()), 1.064f, 1e-4f);

    pointerUp({0, 0});
    EXPECT_EQ(b->state(), UIButtonColors::State::Normal);
    // At 1/60 s, 6 frames are half of the release, so gamma lies between 1.064 and 1; 14 frames
    // are 0.23 s, past its end.
    frames(6);  // 0.1 s of the 0.2 s release
    EXPECT_GT(body(b)->gamma(), 1.0f);
    EXPECT_LT(body(b)->gamma(), 1.064f);
    frames(8);
    EXPECT_NEAR(body(b)->gamma(), 1, 1e-4f);
    EXPECT_NEAR(body(b)->blend().a, 0, 1e-4f);
}

TEST_F(ButtonColorsTest, TheSameStateTwiceDoesNothing) {
    UIButtonColors* b = button("b", {0, 0, 0});
    frames(1);
    b->SetState(UIButtonColors::State::Pressed, true);
    // A gamma of 3 is a marker: applying the pressed look again would overwrite it.
    body(b)->setGamma(3);  // someone else's change
    b->SetState(UIButtonColors::State::Pressed, true);
    EXPECT_FLOAT_EQ(body(b)->gamma(), 3);
}

TEST_F(ButtonColorsTest, DisablingWhilePressedComesBackNormalAtOnce) {
    UIButtonColors* b = button("b", {0, 0, 0});
    frames(1);
    pointerDown({0, 0});
    frames(3);
    ASSERT_GT(body(b)->gamma(), 1.0f);
    // No frame runs between this and the checks, so the normal look has to be applied in one step
    // and not by a fade.
    b->gameObject().setActive(false);
    EXPECT_FLOAT_EQ(body(b)->gamma(), 1);
    EXPECT_FLOAT_EQ(body(b)->blend().a, 0);
    EXPECT_EQ(b->state(), UIButtonColors::State::Normal);
}

TEST_F(ButtonColorsTest, TheDisabledLookAndNoClicks) {
    UIButtonColors* b = button("b", {0, 0, 0});
    int clicks = 0;
    b->SetCallback([&] { ++clicks; });
    frames(1);
    b->setEnabled(false);
    // The look is asked for separately, at once and without a fade, after the component is off;
    // the press and release below must leave it standing.
    b->SetState(UIButtonColors::State::Disabled, true);
    EXPECT_FLOAT_EQ(body(b)->blend().a, 0.5f);
    EXPECT_EQ(body(b)->blend().r, 0);
    pointerDown({0, 0});
    pointerUp({0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->state(), UIButtonColors::State::Disabled) << "presses do not reach it";
}

TEST_F(ButtonColorsTest, AClickWhileAnotherButtonsCallbacksRunIsIgnored) {
    UIButtonColors* a = button("a", {0, 0, 0});
    // Placed 300 units away from the pointer at the origin, so b's clicks come from the direct
    // OnClick calls alone.
    UIButtonColors* b = button("b", {0, 300, 0});
    int aClicks = 0, bClicks = 0;
    b->SetCallback([&] { ++bClicks; });
    a->SetCallback([&] {
        ++aClicks;
        EXPECT_EQ(UIButtonColors::current, a);
        // current still names a, so this click is dropped and not queued: bClicks is 0 afterwards,
        // and the same call counts once current is null again.
        b->OnClick();  // arrives while a's callbacks run
    });
    frames(1);
    pointerDown({0, 0});
    pointerUp({0, 0});
    EXPECT_EQ(aClicks, 1);
    EXPECT_EQ(bClicks, 0);
    EXPECT_EQ(UIButtonColors::current, nullptr);
    b->OnClick();
    EXPECT_EQ(bClicks, 1);
}

}  // namespace
