// The UI tweener: factor, delay and started flag, styles, directions, reset, real time,
// the class-level begin, and the stock alpha, position (anchored) and scale tweeners.
#include <vector>

#include "ui_fixture.h"
#include "ui/Layout.h"
#include "ui/Tweeners.h"

namespace {

// Records every update it receives.
class Recorder : public ui::Tweener {
public:
    // `started` is stored at the moment of the update, because the flag may have changed by the
    // time a test looks at it.
    struct Call { float f; bool finished; bool started; };
    std::vector<Call> calls;
    // -1 lies outside the factor's 0..1, so a tweener that never updated cannot pass for one that
    // is at its start.
    float last() const { return calls.empty() ? -1 : calls.back().f; }

protected:
    void onTweenUpdate(float f, bool finished) override { calls.push_back({f, finished, started()}); }
};

// Frames last 1/60 s, so the tests turn seconds into frame counts: 30 frames are half a second.
// Where an end must be reached, many tests run a frame or more extra to absorb rounding.
class TweenerTest : public UiTest {
protected:
    Recorder* recorder(float delay, float duration) {
        engine::GameObject* o = engine::GameObject::create("tweened", rootObject);
        Recorder* r = o->addComponent<Recorder>();
        // Switched off until the test calls `play`, which enables it, so that no frame can advance
        // it with a delay or duration not yet set.
        r->setEnabled(false);
        r->delay = delay;
        r->duration = duration;
        return r;
    }
};

TEST_F(TweenerTest, OnceForwardReachesTheEndFinishesAndDisables) {
    Recorder* r = recorder(0, 0.5f);
    int finished = 0;
    auto sub = r->onFinished.subscribe([&] { ++finished; EXPECT_EQ(ui::Tweener::current, r); });
    r->play(true);
    ASSERT_EQ(r->calls.size(), 1u) << "play steps at once";
    EXPECT_FLOAT_EQ(r->last(), 0);
    // 15 frames are 0.25 s, half of the duration.
    frames(15);
    EXPECT_NEAR(r->tweenFactor(), 0.5f, 1e-4);
    frames(15);
    EXPECT_FLOAT_EQ(r->last(), 1);
    EXPECT_TRUE(r->calls.back().finished);
    EXPECT_FALSE(r->enabled());
    EXPECT_EQ(finished, 1);
    // The tweener has disabled itself, so further frames must not report the finish again.
    frames(5);
    EXPECT_EQ(finished, 1);
}

TEST_F(TweenerTest, DelayHoldsUpdatesAndStartsCountingWhenEnabled) {
    Recorder* r = recorder(0.2f, 0.3f);
    int started = 0;
    auto sub = r->onStarted.subscribe([&] { ++started; });
    r->play(true);
    // The flag is already set during the delay, so it does not mean that an update has been
    // delivered.
    EXPECT_TRUE(r->started());
    EXPECT_TRUE(r->calls.empty()) << "nothing reaches the tweener during its delay";
    // The delay of 0.2 s is 12 frames: after 11 nothing has arrived, and the twelfth brings the
    // first update.
    frames(11);
    EXPECT_TRUE(r->calls.empty());
    frames(1);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(r->calls.empty());
    // 12 + 18 = 30 frames, exactly delay plus duration.
    frames(18);
    EXPECT_TRUE(r->calls.back().finished) << "delay 0.2 + duration 0.3 ends after 0.5 s";
    EXPECT_FLOAT_EQ(r->totalDuration(), 0.5f);
}

TEST_F(TweenerTest, ResetToBeginningSamplesTheStartOfTheDirectionWithStartedClear) {
    Recorder* r = recorder(0, 1);
    int resets = 0;
    auto sub = r->onReset.subscribe([&] { ++resets; });
    r->play(true);
    frames(30);
    r->resetToBeginning();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(r->started());
    EXPECT_FLOAT_EQ(r->last(), 0);
    // The sample sent by the reset itself must already carry the cleared flag, so that a handler
    // can tell a reset from a running update.
    EXPECT_FALSE(r->calls.back().started);
    // The direction has to be turned before the reset, since it decides which end the reset goes
    // to.
    r->play(false);
    r->resetToBeginning();
    EXPECT_FLOAT_EQ(r->tweenFactor(), 1) << "playing backward starts from 1";
    EXPECT_FLOAT_EQ(r->last(), 1);
}

TEST_F(TweenerTest, ReverseHalfWayRunsBackToZero) {
    Recorder* r = recorder(0, 1);
    r->play(true);
    frames(30);
    r->play(false);
    // Half a second forward takes 30 frames to undo. Checking after 29 and after 31 leaves one
    // frame on each side for rounding.
    frames(29);
    EXPECT_TRUE(r->enabled());
    frames(2);
    EXPECT_FALSE(r->enabled());
    EXPECT_FLOAT_EQ(r->last(), 0);
    EXPECT_TRUE(r->calls.back().finished);
}

TEST_F(TweenerTest, LoopAndPingPongKeepRunning) {
    struct Case { ui::Tweener::Style style; int frames; float factor; ui::Tweener::Direction dir; };
    // 75 frames are 1.25 durations: Loop wraps to 0.25, while PingPong has turned at 1 and come
    // back to 0.75. 135 frames are 2.25 durations, so PingPong has turned again at 0 and is at
    // 0.25 going forward.
    const Case cases[] = {
        {ui::Tweener::Style::Loop, 75, 0.25f, ui::Tweener::Direction::Forward},
        {ui::Tweener::Style::PingPong, 75, 0.75f, ui::Tweener::Direction::Reverse},
        {ui::Tweener::Style::PingPong, 135, 0.25f, ui::Tweener::Direction::Forward},
    };
    for (const Case& c : cases) {
        Recorder* r = recorder(0, 1);
        r->style = c.style;
        r->play(true);
        frames(c.frames);
        EXPECT_NEAR(r->tweenFactor(), c.factor, 1e-3) << int(c.style) << " after " << c.frames;
        EXPECT_EQ(r->direction(), c.dir);
        EXPECT_TRUE(r->enabled());
        // The object stays in the world, so its tweener is stopped before the next case runs.
        r->setEnabled(false);
    }
}

TEST_F(TweenerTest, RealTimeFlagRunsWhileTheGameIsPaused) {
    Recorder* scaled = recorder(0, 1);
    Recorder* real = recorder(0, 1);
    real->ignoreTimeScale = true;
    scaled->play(true);
    real->play(true);
    // Both tweeners are already playing when the scale drops to 0; the fixture's `reset` puts it
    // back to 1 for the next test.
    engine::Time::setTimeScale(0);
    frames(30);
    EXPECT_FLOAT_EQ(scaled->tweenFactor(), 0);
    EXPECT_NEAR(real->tweenFactor(), 0.5f, 1e-3);
}

TEST_F(TweenerTest, AdvancesOnlyOnAnActiveObjectAndDisablingClearsStarted) {
    Recorder* r = recorder(0, 1);
    r->play(true);
    frames(10);
    const float at = r->tweenFactor();
    // Deactivating clears the flag at once but keeps the factor. Reactivating goes on from there
    // without another `play`.
    r->gameObject().setActive(false);
    EXPECT_FALSE(r->started());
    frames(10);
    EXPECT_FLOAT_EQ(r->tweenFactor(), at);
    r->gameObject().setActive(true);
    frames(10);
    EXPECT_GT(r->tweenFactor(), at);
}

TEST_F(TweenerTest, ZeroDurationJumpsToTheEndOfItsDirection) {
    Recorder* r = recorder(0, 0);
    // Set to the far end first, so that reaching 0 shows a real jump and not a factor that never
    // moved.
    r->setTweenFactor(1);
    r->play(false);
    frames(1);
    EXPECT_FLOAT_EQ(r->last(), 0) << "backward with no duration ends at 0";
    EXPECT_FALSE(r->enabled());
}

TEST_F(TweenerTest, BeginFindsOrAddsAndRestartsForward) {
    engine::GameObject* o = engine::GameObject::create("fader", rootObject);
    o->addComponent<ui::Quad>();
    ui::TweenAlpha* a = ui::TweenAlpha::begin(*o, 0.5f, 0.0f);
    EXPECT_EQ(o->getComponents<ui::TweenAlpha>().size(), 1u);
    frames(31);
    EXPECT_FLOAT_EQ(o->getComponent<ui::Quad>()->alpha(), 0);
    // The second call reuses the component and takes the quad's current alpha, 0, as the new
    // `from`. Its 0.2 s are 12 frames, plus one to spare.
    ui::TweenAlpha* again = ui::TweenAlpha::begin(*o, 0.2f, 1.0f);
    EXPECT_EQ(again, a);
    EXPECT_FLOAT_EQ(a->from, 0);
    EXPECT_FLOAT_EQ(a->duration, 0.2f);
    frames(13);
    EXPECT_FLOAT_EQ(o->getComponent<ui::Quad>()->alpha(), 1);
}

TEST_F(TweenerTest, PositionTweenMovesTheAnchorsOfAnAnchoredWidget) {
    ui::Quad* q = widget("anchored", nullptr, {}, 10, 10);
    // On the 1080 × 1920 root this gives a width of 1080 - 20 - 20 = 1040 and a height of 1920 -
    // 20 - 1800 = 100, with the centre 70 above the bottom side at -960.
    q->setAnchor(rootObject, 20, 20, -20, -1800);  // a strip along the bottom of the screen
    frames(1);
    EXPECT_FLOAT_EQ(q->width(), 1040);
    EXPECT_FLOAT_EQ(q->height(), 100);
    EXPECT_FLOAT_EQ(q->transform().localPosition().y, -960 + 20 + 50);
    auto* tp = q->gameObject().addComponent<ui::TweenPosition>();
    tp->from = q->transform().localPosition();
    tp->to = tp->from + engine::Vec3{0, 300, 0};
    tp->duration = 0.5f;
    tp->play(true);
    frames(31);
    EXPECT_NEAR(q->transform().localPosition().y, -960 + 20 + 50 + 300, 1e-3);
    // The bottom offset grows from 20 by the 300 travelled. Had only the transform moved, the next
    // anchor update would pull the widget back to its old place.
    EXPECT_NEAR(q->bottomAnchor.absolute, 320, 1e-3) << "the anchors moved, so they keep holding it there";
    EXPECT_FLOAT_EQ(q->height(), 100);
}

TEST_F(TweenerTest, ScaleTweenWithUpdateTableRepositionsTheTable) {
    engine::GameObject* table = engine::GameObject::create("table", rootObject);
    auto* t = table->addComponent<ui::Table>();
    t->columns = 1;
    ui::Quad* a = widget("a", table, {}, 100, 100);
    ui::Quad* b = widget("b", table, {}, 100, 100);
    frames(2);
    // Row 0 is 100 tall, so b's centre is at -(100 + 50). At scale 2 that row takes 200, and b
    // moves to -(200 + 50).
    EXPECT_FLOAT_EQ(b->transform().localPosition().y, -150);
    auto* ts = a->gameObject().addComponent<ui::TweenScale>();
    ts->to = {2, 2, 1};
    ts->updateTable = true;
    ts->duration = 0.1f;
    ts->play(true);
    // The tween takes 6 frames; the others give the table time to lay itself out at the final
    // scale.
    frames(10);
    EXPECT_FLOAT_EQ(b->transform().localPosition().y, -250) << "the first row is twice as tall now";
}

}  // namespace
