// The tween-based operations of Tessaly::Utils and the sequence extensions.
#include <vector>

#include "../ui/ui_fixture.h"
#include "ui/Controls.h"
#include "ui/Tweeners.h"
#include "utils/TweenUtils.h"

namespace {

using Tessaly::TweenSequenceExtensions;
namespace U = Tessaly::Utils;

// Checks the tween helpers against real widgets, panels and sequences. The reset tests switch
// their tweeners off first, so the values they read come from the helper and not from playback.
// The timed tests step frames of 1/60 s and check both sides of a moment: that nothing has
// happened just before it and that it has just after.
class TweenUtilsTest : public UiTest {};

TEST_F(TweenUtilsTest, ResetTweenRaisesResetSetsTheFactorAndSamplesFinished) {
    engine::GameObject* o = engine::GameObject::create("w", rootObject);
    auto* q = o->addComponent<ui::Quad>();
    auto* t = o->addComponent<ui::TweenAlpha>();
    t->setEnabled(false);
    t->from = 0.2f;
    t->to = 0.8f;
    int resets = 0;
    auto sub = t->onReset.subscribe([&] { ++resets; });
    // Halfway from 0.2 to 0.8 is 0.2 + 0.5 · 0.6 = 0.5, so the alpha happens to equal the factor.
    U::ResetTween(t, 0.5f);
    EXPECT_EQ(resets, 1);
    EXPECT_FLOAT_EQ(t->tweenFactor(), 0.5f);
    EXPECT_FLOAT_EQ(q->alpha(), 0.5f);
    // Playing backward starts at factor 1, which samples the end value 0.8, and leaves the tweener
    // enabled.
    U::ResetAndPlay(t, false);
    EXPECT_FLOAT_EQ(q->alpha(), 0.8f) << "backward starts from the end";
    EXPECT_TRUE(t->enabled());
    // The cast selects the overload, since ResetTween also takes a ui::PlayTween pointer. A null
    // tweener must be accepted.
    U::ResetTween(static_cast<ui::Tweener*>(nullptr), 1);  // nothing to do
}

TEST_F(TweenUtilsTest, ResetTweenOfATriggerTouchesOnlyItsGroup) {
    engine::GameObject* target = engine::GameObject::create("target", rootObject);
    target->addComponent<ui::Quad>();
    auto* inGroup = target->addComponent<ui::TweenScale>();
    inGroup->tweenGroup = 2;
    // The end scales differ, 3 here and 5 on the child, so the result shows which tweener was
    // sampled.
    inGroup->to = {3, 3, 1};
    engine::GameObject* child = engine::GameObject::create("child", target);
    auto* deeper = child->addComponent<ui::TweenScale>();
    deeper->tweenGroup = 2;
    deeper->to = {5, 5, 1};
    auto* other = target->addComponent<ui::TweenAlpha>();
    other->tweenGroup = 1;
    for (ui::Tweener* t : std::vector<ui::Tweener*>{inGroup, deeper, other}) t->setEnabled(false);
    auto* trigger = rootObject->addComponent<ui::PlayTween>();
    trigger->tweenTarget.reset(target);
    trigger->tweenGroup = 2;
    // Factor 1 puts the tweeners it reaches at their end values. The trigger sits on the root, so
    // it is tweenTarget that decides where the search starts.
    U::ResetTween(trigger, 1);
    EXPECT_EQ(target->transform().localScale(), (engine::Vec3{3, 3, 1}));
    EXPECT_EQ(child->transform().localScale(), (engine::Vec3{1, 1, 1})) << "children only when included";
    trigger->includeChildren = true;
    U::ResetTween(trigger, 1);
    EXPECT_EQ(child->transform().localScale(), (engine::Vec3{5, 5, 1}));
    // Group 1 is left alone by both resets, even the one that includes children.
    EXPECT_FLOAT_EQ(other->tweenFactor(), 0);
}

TEST_F(TweenUtilsTest, ScrollHelpersMoveThePanelAndItsClipOffsetTogether) {
    engine::GameObject* o = engine::GameObject::create("list", rootObject);
    auto* panel = o->addComponent<ui::Panel>();
    panel->setClipping(ui::Panel::Clipping::Clip);
    // The clip offset takes the opposite of the position, 300 against −300, so the visible window
    // stays where it is while the content moves.
    U::ScrollTo(panel, {0, 300}, true);
    EXPECT_EQ(o->transform().localPosition(), (engine::Vec3{0, 300, 0}));
    EXPECT_EQ(panel->clipOffset(), (engine::Vec2{0, -300}));

    // Without the instant flag a SpringPanel is added to the panel's object and does the moving.
    // It has to keep position and clip offset opposite on the way, which is checked after two
    // seconds.
    U::ScrollTo(panel, {0, 100}, false, 8);
    auto* spring = o->getComponent<ui::SpringPanel>();
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->target, (engine::Vec3{0, 100, 0}));
    frames(120);
    EXPECT_NEAR(o->transform().localPosition().y, 100, 1e-3);
    EXPECT_NEAR(panel->clipOffset().y, -100, 1e-3);

    // With an existing mover passed in, that one is reused: it is enabled and takes the new
    // strength.
    U::ScrollTo(panel, {0, 50}, false, 4, spring);
    EXPECT_TRUE(spring->enabled());
    EXPECT_FLOAT_EQ(spring->strength, 4);

    U::ResetScroll(panel);
    // The offset is cleared at once, but the mover's removal is checked only after a frame has
    // passed.
    EXPECT_EQ(panel->clipOffset(), (engine::Vec2{0, 0}));
    frames(1);
    EXPECT_EQ(o->getComponent<ui::SpringPanel>(), nullptr) << "the mover is removed";
}

TEST_F(TweenUtilsTest, ResetScrollNextFrameWaitsAFrame) {
    engine::GameObject* o = engine::GameObject::create("list", rootObject);
    auto* panel = o->addComponent<ui::Panel>();
    panel->setClipOffset({0, -40});
    // The helper is a routine and needs a component to run it; the root's camera serves here.
    // Starting it changes nothing yet, as the next check shows.
    rootObject->getComponent<ui::Camera>()->startRoutine(U::ResetScrollNextFrame(panel));
    EXPECT_EQ(panel->clipOffset(), (engine::Vec2{0, -40}));
    frames(1);
    EXPECT_EQ(panel->clipOffset(), (engine::Vec2{0, 0}));
    // The reset moves the panel by the offset it cancels: the offset goes from −40 to 0 and y from
    // 0 to −40, so their sum stays the same.
    EXPECT_FLOAT_EQ(o->transform().localPosition().y, -40);
}

TEST_F(TweenUtilsTest, SafeSequencesStartTwoFramesLater) {
    frames(1);
    int calls = 0;
    tween::SequencePtr s = U::ImmediateSequence();
    // Appended after the sequence was created. The two-frame delay is what lets such late
    // additions still be played.
    s->appendCallback([&] { ++calls; });
    frames(1);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1) << "played in the second frame";
}

TEST_F(TweenUtilsTest, WaitForUITweenEnablesTheTweenerWhenItsTurnComes) {
    engine::GameObject* o = engine::GameObject::create("w", rootObject);
    o->addComponent<ui::Quad>();
    auto* t = o->addComponent<ui::TweenAlpha>();
    // Set before the tweener is appended, because the sequence's length is checked against it.
    t->duration = 0.4f;
    std::vector<std::string> order;
    auto s = tween::sequence();
    // Timeline: interval to 0.5 s, tweener to 0.9 s, action to 1.0 s. Appending the tweener also
    // disables it at once, so it cannot play before its turn.
    s->appendInterval(0.5f)
        .append(U::WaitForUITween(s, t))
        .append(U::ActionTween([&] { order.push_back("action"); }, 0.1f))
        .appendCallback([&] { order.push_back("end"); });
    EXPECT_FALSE(t->enabled()) << "disabled until its turn";
    EXPECT_FLOAT_EQ(s->duration(), 0.5f + 0.4f + 0.1f);
    // 30 frames end right at 0.5 s, where the tweener is still off; two more carry the sequence
    // past the boundary. The last 30 make 62 in all, beyond the 60 the sequence needs.
    frames(30);
    EXPECT_FALSE(t->enabled());
    frames(2);
    EXPECT_TRUE(t->enabled());
    frames(30);
    EXPECT_EQ(order, (std::vector<std::string>{"action", "end"}));
}

TEST_F(TweenUtilsTest, SequenceExtensionsPadZeroLengthItems) {
    const float step = TweenSequenceExtensions::FixedTimeStep();
    auto s = tween::sequence();
    TweenSequenceExtensions::AppendCallback2(*s, [] {});
    EXPECT_FLOAT_EQ(s->duration(), step) << "a callback first in an empty sequence waits a step";
    auto instant = tween::sequence();
    instant->appendCallback([] {});
    // The sequence holds only a callback and so has no length. Append pads it to one step, which
    // keeps it from sharing a moment with the item before it.
    TweenSequenceExtensions::Append(*s, instant);
    EXPECT_FLOAT_EQ(s->duration(), 2 * step);
    auto timed = tween::value(0, 1, 0.5f, [](float) {});
    TweenSequenceExtensions::Append(*s, timed);
    EXPECT_FLOAT_EQ(s->duration(), 2 * step + 0.5f);
    // The sequence is no longer empty, so this callback adds no time.
    TweenSequenceExtensions::AppendCallback2(*s, [] {});
    EXPECT_FLOAT_EQ(s->duration(), 2 * step + 0.5f);
}

TEST_F(TweenUtilsTest, WidthByAspect) {
    auto* s = widget<ui::Sprite>("s", nullptr, {}, 10, 50);
    ui::Atlas* atlas = testAtlas();
    atlas->add({"wide", 0, 32, 60, 20, 0, 0, 0, 0, 2, 0, 2, 4});  // 64 × 24 with its padding
    s->setAtlas(atlas);
    s->setSpriteName("wide");
    U::SetSpriteWidthByAspect(s);
    // The padded size counts, not the trimmed 60 × 20: 50 · 64 / 24 = 133.3, rounded to 133.
    EXPECT_FLOAT_EQ(s->width(), std::round(50 * 64.0f / 24.0f));
    auto* tex = widget<ui::Texture>("t", nullptr, {}, 10, 30);
    tex->setTexture(atlas->texturePath(), 64, 64);
    U::SetTextureWidthByAspect(tex);
    // A 64 × 64 texture has aspect 1, so the width becomes the height, 30.
    EXPECT_FLOAT_EQ(tex->width(), 30);
}

}  // namespace
