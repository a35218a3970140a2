// Named UI animations: playing sets forward and backward, resets, durations with the ignored
// flag, ResetDelay, PlayAndDisable (empty sets, looping tweeners, a paused game), lookups that
// fail, duplicated names, finishing order and the authoring operations.
#include <string>

#include "../ui/ui_fixture.h"
#include "uikit/UITweenerAnimation.h"
#include "ui/Tweeners.h"
#include "utils/DebugLog.h"

namespace {

// Each set under test sits on the one UITweenerAnimation on screen, and the widgets alpha() makes
// by default are screen's children. The tests author their sets first, then call init(), and look
// sets up by name after that.
class AnimationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        DebugLog::SetEnabled(true);  // the shipped build keeps DebugLog quiet
        screen = engine::GameObject::create("screen", rootObject);
        anim = screen->addComponent<UITweenerAnimation>();
    }
    void TearDown() override {
        // The switch is static and outlives the test; left on, it would carry over to later tests
        // in the same process.
        DebugLog::SetEnabled(false);
        UiTest::TearDown();
    }
    // An alpha tweener 0 → 1 on a new widget under the screen, disabled (authored for later).
    ui::TweenAlpha* alpha(UITweenerCollection* set, float delay, float duration, engine::GameObject* on = nullptr) {
        // Passing a widget lets two tweeners drive the same alpha, as the shared-property test
        // does. That object must already carry a Quad, since alphaOf() reads it.
        if (!on) {
            on = engine::GameObject::create("w", screen);
            on->addComponent<ui::Quad>();
        }
        auto* t = on->addComponent<ui::TweenAlpha>();
        t->setEnabled(false);
        t->from = 0;
        t->to = 1;
        t->delay = delay;
        t->duration = duration;
        if (set) anim->d_AddTweenByComponent(set, t);
        return t;
    }
    static float alphaOf(ui::Tweener* t) { return t->gameObject().getComponent<ui::Quad>()->alpha(); }

    engine::GameObject* screen = nullptr;
    UITweenerAnimation* anim = nullptr;
};

TEST_F(AnimationTest, EmptySetPlaysNothingAndPlayAndDisableHidesAfterTwoFrames) {
    frames(1);  // a frame has passed: the frame time is known
    UITweenerCollection* set = anim->d_New("empty");
    anim->init();
    EXPECT_FLOAT_EQ(anim->Play("empty"), 0);
    EXPECT_FALSE(set->IsPlaying());
    EXPECT_FLOAT_EQ(anim->PlayAndDisable("empty", true, true), 0);
    // The hide waits even with nothing to play. It is checked from both sides: still active after
    // two frames, hidden by the fourth.
    frames(2);
    EXPECT_TRUE(screen->activeSelf()) << "two frames' worth of time has not passed at the second frame's start";
    frames(2);
    EXPECT_FALSE(screen->activeSelf());
}

TEST_F(AnimationTest, PlayWithResetFromTheEndStartsOverHonouringTheDelay) {
    UITweenerCollection* set = anim->d_New("open");
    ui::TweenAlpha* a = alpha(set, 0.2f, 0.3f);
    anim->init();
    anim->Finish("open", true);
    EXPECT_FLOAT_EQ(alphaOf(a), 1);
    EXPECT_FALSE(a->enabled());
    EXPECT_FLOAT_EQ(anim->Play("open", true, true), 0.5f);
    EXPECT_FLOAT_EQ(alphaOf(a), 0) << "first put at its start values";
    // Frames are 1/60 s: 11 of them give 0.18 s, inside the 0.2 s delay; 21 give 0.35 s, half way
    // through the fade; 31 give 0.52 s, past the end at 0.5 s.
    frames(11);
    EXPECT_FLOAT_EQ(alphaOf(a), 0) << "still in its delay";
    frames(10);
    EXPECT_GT(alphaOf(a), 0.2f);
    frames(10);
    EXPECT_FLOAT_EQ(alphaOf(a), 1);
    EXPECT_FALSE(set->IsPlaying());
}

TEST_F(AnimationTest, PlayBackwardWithoutResetReversesFromWhereItStands) {
    UITweenerCollection* set = anim->d_New("pulse");
    ui::TweenAlpha* a = alpha(set, 0, 1);
    anim->init();
    anim->Play("pulse");
    frames(30);
    const float half = alphaOf(a);
    EXPECT_NEAR(half, 0.5f, 0.02f);
    // The second argument picks the direction and the third the rewind. Without a rewind the tween
    // turns round at 0.5, so 15 frames bring it to 0.25 and 15 more to 0; the 20 run below leave a
    // margin.
    anim->Play("pulse", false, false);
    EXPECT_NEAR(alphaOf(a), half, 0.02f) << "no jump";
    frames(15);
    EXPECT_NEAR(alphaOf(a), 0.25f, 0.02f);
    frames(20);
    EXPECT_FLOAT_EQ(alphaOf(a), 0);
    EXPECT_FALSE(set->IsPlaying());
}

TEST_F(AnimationTest, DurationsAndTheIgnoredFlag) {
    UITweenerCollection* set = anim->d_New("open");
    ui::TweenAlpha* first = alpha(set, 0.2f, 0.3f);
    alpha(set, 0, 0.4f);
    anim->init();
    // The length of a set is its latest end, not a sum: the first tweener ends at 0.2 + 0.3 = 0.5
    // and the second at 0.4, so 0.5 wins until the first is ignored.
    EXPECT_FLOAT_EQ(anim->Duration("open"), 0.5f);
    first->b_ignored = true;
    EXPECT_FLOAT_EQ(anim->Duration("open"), 0.4f);
    EXPECT_FLOAT_EQ(anim->Play("open"), 0.5f) << "ignored tweeners still count for Play";
}

TEST_F(AnimationTest, ResetDelayKeepsTheOffsetsAndStartsTheFirstAtOnce) {
    UITweenerCollection* set = anim->d_New("stagger");
    ui::TweenAlpha* a = alpha(set, 0.3f, 0.1f);
    ui::TweenAlpha* b = alpha(set, 0.5f, 0.1f);
    ui::TweenAlpha* c = alpha(set, 0.3f, 0.1f);
    anim->init();
    // The smallest delay in the set, 0.3, is taken off all three: 0.3, 0.5 and 0.3 become 0, 0.2
    // and 0. Two tweeners share the smallest, so both start at once.
    anim->Reset("stagger", true);
    EXPECT_FLOAT_EQ(a->delay, 0);
    EXPECT_FLOAT_EQ(b->delay, 0.2f);
    EXPECT_FLOAT_EQ(c->delay, 0);
    EXPECT_FLOAT_EQ(alphaOf(b), 0) << "Reset leaves the set at its start state";
}

TEST_F(AnimationTest, PlayAndDisableNeverHidesASetWithALoopingTweener) {
    UITweenerCollection* set = anim->d_New("glow");
    // The looping tweener comes first and a finite one follows, so a hide timed from the finite
    // one would show up here; 120 frames are 2 s, ten times the longer duration.
    alpha(set, 0, 0.2f)->style = ui::Tweener::Style::PingPong;
    alpha(set, 0, 0.1f);
    anim->init();
    anim->PlayAndDisable("glow", true, true);
    frames(120);
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_TRUE(set->IsPlaying());
}

TEST_F(AnimationTest, PausedGamePlaysOnRealTimeAndHidesOnlyWhenTimeRunsAgain) {
    UITweenerCollection* set = anim->d_New("close");
    ui::TweenAlpha* a = alpha(set, 0, 0.25f);
    anim->init();
    // Time is stopped before the play because the choice between real and scaled time is made when
    // the set starts.
    engine::Time::setTimeScale(0);
    anim->PlayAndDisable("close", true, true);
    EXPECT_TRUE(a->ignoreTimeScale);
    frames(30);
    EXPECT_FLOAT_EQ(alphaOf(a), 1) << "the tweener ran on real time";
    EXPECT_TRUE(screen->activeSelf()) << "the delayed hide follows the game's clock";
    engine::Time::setTimeScale(1);
    frames(20);
    EXPECT_FALSE(screen->activeSelf());
    anim->Play("close");
    EXPECT_FALSE(a->ignoreTimeScale) << "time scale 1 puts it back on scaled time";
}

TEST_F(AnimationTest, UnknownNamesAreReportedAndDoNothing) {
    engine::LogCapture log;
    anim->init();
    EXPECT_FLOAT_EQ(anim->Play("nope"), 0);
    EXPECT_FLOAT_EQ(anim->EnableAndPlay("nope"), 0);
    EXPECT_FLOAT_EQ(anim->Duration("nope"), 0);
    anim->Finish("nope");
    anim->Stop("nope");
    anim->Reset("nope", true);
    // Six calls give six reports, whether they return a length or nothing; a call that looked the
    // name up twice would break the count.
    EXPECT_EQ(log.count("Animation not found: nope"), 6);
}

TEST_F(AnimationTest, DuplicatedNameKeepsTheFirstSet) {
    engine::LogCapture log;
    UITweenerCollection* first = anim->d_New("open");
    // d_New accepts a name that is taken. The clash has been reported by the time init() has run,
    // and the later set cannot be reached by that name.
    anim->d_New("open");
    anim->init();
    EXPECT_TRUE(log.contains("Duplicated animation name: open"));
    EXPECT_EQ(anim->Get("open"), first);
}

TEST_F(AnimationTest, FinishLeavesTheRightTweenerOfASharedPropertyInCharge) {
    UITweenerCollection* set = anim->d_New("fade");
    engine::GameObject* w = engine::GameObject::create("w", screen);
    w->addComponent<ui::Quad>();
    ui::TweenAlpha* shortOne = alpha(set, 0, 0.2f, w);
    ui::TweenAlpha* longOne = alpha(set, 0, 0.6f, w);
    // Four different values let the final alpha tell which tweener wrote last and at which end.
    shortOne->from = 0.1f;
    shortOne->to = 0.4f;
    longOne->from = 0.2f;
    longOne->to = 0.9f;
    anim->init();
    // Both tweeners write the same alpha, so the last write wins. Going to the end, the 0.6 s one
    // must be applied after the 0.2 s one, giving 0.9; going to the start, the order turns round,
    // giving 0.1.
    anim->Finish("fade", true);
    EXPECT_FLOAT_EQ(w->getComponent<ui::Quad>()->alpha(), 0.9f) << "end state: the one that ends last";
    anim->Finish("fade", false);
    EXPECT_FLOAT_EQ(w->getComponent<ui::Quad>()->alpha(), 0.1f) << "start state: the one that ends first";
}

TEST_F(AnimationTest, EnableAndPlayActivatesTheObjectButNotItsParent) {
    anim->d_New("open");
    anim->init();
    screen->setActive(false);
    anim->EnableAndPlay("open");
    EXPECT_TRUE(screen->activeInHierarchy());
    screen->setActive(false);
    rootObject->setActive(false);
    anim->EnableAndPlay("open");
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_FALSE(screen->activeInHierarchy());
}

TEST_F(AnimationTest, DeletedTweenersAreSkipped) {
    UITweenerCollection* set = anim->d_New("open");
    // Its 5 s would dominate both lengths below if a destroyed tweener were still counted.
    ui::TweenAlpha* gone = alpha(set, 0, 5);
    ui::TweenAlpha* kept = alpha(set, 0, 0.3f);
    anim->init();
    engine::GameObject::destroy(&gone->gameObject());
    frames(1);
    EXPECT_FLOAT_EQ(anim->Play("open"), 0.3f);
    EXPECT_FLOAT_EQ(anim->Duration("open"), 0.3f);
    anim->Finish("open", true);
    EXPECT_FLOAT_EQ(alphaOf(kept), 1);
}

TEST_F(AnimationTest, AuthoringOperations) {
    engine::LogCapture log;
    UITweenerCollection* set = anim->d_New("grouped", 7);
    auto* made = anim->d_AddTweenByNewComponent<ui::TweenScale>(set, *screen);
    EXPECT_EQ(made->tweenGroup, 7);
    anim->d_AddTweenByComponent(set, made);
    EXPECT_TRUE(log.contains("Already contains comp"));
    anim->d_AddTweenByNewComponent<ui::Quad>(set, *screen);
    EXPECT_TRUE(log.contains("Fail add component: Quad"));
    engine::GameObject* child = engine::GameObject::create("child", screen);
    // Inactive on purpose: the search by group has to reach switched-off objects too.
    child->setActive(false);
    auto* inGroup = child->addComponent<ui::TweenAlpha>();
    inGroup->tweenGroup = 7;
    child->addComponent<ui::TweenColor>()->tweenGroup = 3;
    anim->d_AddTweensByGroup(set);
    // Two members: made, which neither the repeated add nor the group search entered again, and
    // inGroup. The colour tweener of group 3 stays out. The assertion stops the test here because
    // index 1 is read next.
    ASSERT_EQ(set->twns.size(), 2u);
    EXPECT_EQ(set->twns[1].get(), inGroup);
    set->SetGroup(4);
    EXPECT_EQ(inGroup->tweenGroup, 4);
    UITweenerAnimation::d_Rename(set, "renamed");
    anim->init();
    EXPECT_EQ(anim->Get("renamed"), set);
    anim->d_Remove(set);
    EXPECT_EQ(anim->Get("renamed"), nullptr);
}

}  // namespace
