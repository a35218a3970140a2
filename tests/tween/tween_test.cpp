// The tween engine: timelines (delay, loops, yoyo), callbacks, clocks, sequences, complete and
// kill, links to objects, and the eases and curves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tween/Tween.h"

using engine::Vec3;
using tween::Ease;
using tween::LoopType;

namespace {

// Most tests build a tween on the fixture's x, step the clock by hand in frames of a sixtieth of a
// second, and compare x and callback counts with values worked out from the elapsed time. A tween
// made between updates spends its first one at time zero, which is why updates(1) or an extra
// frame comes before the counted ones. gotoTime and complete move a timeline without waiting for
// frames. The tween list, world and clock are global, so the fixture resets them around each test;
// the ease and curve tests are plain calculations and need none of it.
constexpr float kFrame = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Tweens from tweenX capture the fixture, so clearing them at teardown stops a later test from
    // writing into an x that no longer exists.
    static void reset() {
        tween::Tweens::clear();
        engine::World::reset();
        engine::Time::reset();
        engine::Time::setTimeScale(1);
    }
    // The first update after a tween is made advances it by zero: it was made this frame.
    static void updates(int n, float dt = kFrame, float unscaled_dt = -1) {
        // A negative unscaled_dt means the same step for both clocks; zero could not serve as the
        // marker because it is a real step.
        for (int i = 0; i < n; ++i) tween::Tweens::update(dt, unscaled_dt < 0 ? dt : unscaled_dt);
    }
    float x = 0;
    // The tween reaches x only through these two functions, so a test can change x directly and
    // see when the start value is read.
    std::shared_ptr<tween::ValueTween<float>> tweenX(float to, float duration) {
        return tween::to<float>([this] { return x; }, [this](float v) { x = v; }, to, duration);
    }
};

TEST_F(TweenTest, FloatTweenRunsLinearlyAndCompletesOnce) {
    int completes = 0, kills = 0;
    auto t = tweenX(10, 1.0f);
    t->onComplete([&] { ++completes; }).onKill([&] { ++kills; });
    updates(1);
    EXPECT_FLOAT_EQ(x, 0) << "the frame it is made in does not count";
    updates(30);
    EXPECT_NEAR(x, 5, 1e-3);
    updates(30);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_EQ(completes, 1);
    // Reaching the end also kills the tween, so onKill runs although kill() was not called.
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t->isActive());
    updates(5);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(tween::Tweens::activeCount(), 0u);
}

TEST_F(TweenTest, DelayTakesStartValueWhenItEnds) {
    int starts = 0;
    auto t = tweenX(10, 0.5f);
    t->setDelay(0.5f).onStart([&] { ++starts; });
    updates(1);
    x = 4;  // changed during the delay: the tween starts from here
    // These 29 frames stop one short of the 0.5 s delay, so neither the start callback nor a write
    // to x may have happened.
    updates(29);
    EXPECT_EQ(starts, 0);
    EXPECT_FLOAT_EQ(x, 4);
    updates(1);
    EXPECT_EQ(starts, 1);
    // A further 0.25 s is half of the duration, and half-way from 4 to 10 is 7.
    updates(15);
    EXPECT_NEAR(x, 7, 1e-3);
    updates(15);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, FromAndRelative) {
    x = 100;
    auto t = tweenX(5, 1.0f);
    t->from(20).setRelative();
    EXPECT_FLOAT_EQ(x, 20) << "from() applies the start value at once";
    // One zero-length update and 60 frames make the full second. The relative target adds 5 to the
    // start of 20, giving 25; the earlier 100 plays no part.
    updates(61);
    EXPECT_FLOAT_EQ(x, 25);
}

TEST_F(TweenTest, RestartAndYoyoLoops) {
    struct Case { LoopType type; float at_sec; float expected; };
    // With runs of 0.5 s, Yoyo at 0.625 s is a quarter of the way back from 10, hence 7.5. At 1.5
    // s the third run has just ended, and as it goes forward both types finish at 10.
    const Case cases[] = {
        {LoopType::Restart, 0.25f, 5},  {LoopType::Restart, 0.75f, 5}, {LoopType::Restart, 1.5f, 10},
        {LoopType::Yoyo, 0.25f, 5},     {LoopType::Yoyo, 0.625f, 7.5f}, {LoopType::Yoyo, 1.5f, 10},
    };
    for (const Case& c : cases) {
        // Some cases stop before completion, and their tween would otherwise still be updated and
        // write x during the next case.
        tween::Tweens::clear();
        x = 0;
        int steps = 0, completes = 0;
        auto t = tweenX(10, 0.5f);
        t->setLoops(3, c.type).onStepComplete([&] { ++steps; }).onComplete([&] { ++completes; });
        updates(1);
        t->gotoTime(c.at_sec);
        EXPECT_NEAR(x, c.expected, 1e-4) << "type " << int(c.type) << " at " << c.at_sec;
        EXPECT_EQ(completes, c.at_sec >= 1.5f ? 1 : 0);
        // The small addition keeps a quotient that rounds just below a whole number from losing a
        // step; 0.75 s gives 1 and 1.5 s gives 3.
        EXPECT_EQ(steps, std::min(3, int(c.at_sec / 0.5f + 1e-4f)));
    }
}

TEST_F(TweenTest, OneLongFrameCrossesSeveralLoopsAndReportsEach) {
    int steps = 0;
    auto t = tweenX(10, 0.1f);
    t->setLoops(-1).onStepComplete([&] { ++steps; });
    updates(1);
    // 0.35 s holds three whole runs of 0.1 s and leaves 0.05 s, half of the fourth, so x is 5.
    updates(1, 0.35f);
    EXPECT_EQ(steps, 3);
    EXPECT_NEAR(x, 5, 1e-3);
    EXPECT_TRUE(t->isPlaying());
    EXPECT_EQ(t->totalDuration(), tween::Tween::kInfinity);
}

TEST_F(TweenTest, ScaledAndUnscaledClocks) {
    float y = 0;
    auto scaled = tweenX(1, 1.0f);
    auto real = tween::to<float>([&] { return y; }, [&](float v) { y = v; }, 1, 1.0f);
    // Only this tween follows the second argument of update, so 30 frames take y to 0.5 while x
    // gets no time at all.
    real->setUnscaledTime();
    updates(1);
    updates(30, 0.0f, kFrame);  // time scale 0: the scaled clock stands still
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_NEAR(y, 0.5f, 1e-3);
}

TEST_F(TweenTest, PauseAndPlay) {
    auto t = tweenX(10, 1.0f);
    updates(31);
    t->pause();
    updates(100);
    EXPECT_NEAR(x, 5, 1e-3);
    EXPECT_FALSE(t->isPlaying());
    // Resuming costs no zero-length frame: the 30 frames before the pause and the 30 after it add
    // up to the whole second.
    t->play();
    updates(30);
    EXPECT_FLOAT_EQ(x, 10);
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndRunsCompletionNow) {
    int completes = 0;
    auto t = tweenX(10, 1.0f);
    t->setDelay(2).onComplete([&] { ++completes; });
    // No update has run and the 2 s delay is still ahead, yet the end value and the callback both
    // arrive within the call.
    t->complete();
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t->isActive());
    t->complete();
    EXPECT_EQ(completes, 1);

    // Looping for ever: the current run ends.
    x = 0;
    int endless = 0;
    auto loop = tweenX(10, 1.0f);
    loop->setLoops(-1, LoopType::Yoyo).onComplete([&] { ++endless; });
    updates(1);
    // 1.5 s is half-way through the second run, the one heading back to 0.
    loop->gotoTime(1.5f);
    loop->complete();
    EXPECT_FLOAT_EQ(x, 0) << "a yoyo's second run ends at the start value";
    EXPECT_EQ(endless, 1);
}

TEST_F(TweenTest, KillStopsWithoutCompletionUnlessAsked) {
    int completes = 0, kills = 0;
    auto t = tweenX(10, 1.0f);
    t->onComplete([&] { ++completes; }).onKill([&] { ++kills; });
    updates(31);
    // A plain kill leaves x where it was, at the half-way 5 after 30 counted frames.
    t->kill();
    updates(60);
    EXPECT_NEAR(x, 5, 1e-3);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);

    auto u = tweenX(20, 1.0f);
    u->onComplete([&] { ++completes; });
    // Passing true jumps to the end value and runs onComplete before the tween dies; the count of
    // 1 is from this tween alone.
    u->kill(true);
    EXPECT_FLOAT_EQ(x, 20);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, TweenMadeInACallbackCountsFromTheNextFrame) {
    float y = 0;
    std::shared_ptr<tween::ValueTween<float>> second;
    auto first = tweenX(1, 0.1f);
    first->onComplete([&] {
        second = tween::to<float>([&] { return y; }, [&](float v) { y = v; }, 1, 0.5f);
    });
    updates(1 + 6);
    ASSERT_TRUE(second);
    EXPECT_FLOAT_EQ(y, 0);
    // The new tween was made during an update, so no zero-length one is spent on it: 15 frames are
    // 0.25 s of its 0.5 s.
    updates(15);
    EXPECT_NEAR(y, 0.5f, 1e-3) << "a full frame counts from the first update after the callback";
}

TEST_F(TweenTest, SequenceAppendJoinInsertIntervalAndCallbacks) {
    float y = 0;
    std::vector<std::string> log;
    auto seq = tween::sequence();
    seq->append(tweenX(10, 1.0f))                                                            // 0 .. 1
        .join(tween::to<float>([&] { return y; }, [&](float v) { y = v; }, 5, 0.5f))        // 0 .. 0.5
        .appendInterval(0.5f)                                                               // 1 .. 1.5
        .appendCallback([&] { log.push_back("at 1.5"); })
        .append(tweenX(0, 0.5f))                                                            // 1.5 .. 2
        .insertCallback(0.25f, [&] { log.push_back("at 0.25"); });
    seq->onComplete([&] { log.push_back("done"); });
    // Only the appended parts set the length here: 1 + 0.5 + 0.5. The joined tween and the
    // inserted callback lie inside that span.
    EXPECT_FLOAT_EQ(seq->duration(), 2.0f);
    updates(1);
    seq->gotoTime(0.5f);
    EXPECT_NEAR(x, 5, 1e-4);
    EXPECT_NEAR(y, 5, 1e-4);
    EXPECT_EQ(log, std::vector<std::string>{"at 0.25"});
    // Half-way through the last tween, which runs from 10 back to 0. The jump passes 1.5 s, so
    // that callback runs during it, and the one at 0.25 s does not run again.
    seq->gotoTime(1.75f);
    EXPECT_NEAR(x, 5, 1e-4) << "the last tween starts from where the first ended";
    EXPECT_EQ(log, (std::vector<std::string>{"at 0.25", "at 1.5"}));
    updates(20);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"at 0.25", "at 1.5", "done"}));
}

TEST_F(TweenTest, SequenceCompleteRunsTheRemainingCallbacksInOrder) {
    std::vector<int> order;
    auto seq = tween::sequence();
    seq->appendCallback([&] { order.push_back(1); })
        .appendInterval(1)
        .appendCallback([&] { order.push_back(2); })
        .append(tweenX(3, 1))
        .appendCallback([&] { order.push_back(3); });
    seq->onComplete([&] { order.push_back(4); });
    // Completing without any update still visits each item in time order, including the callback
    // at time zero, and leaves the sequence's own onComplete to the end.
    seq->complete();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(x, 3);
}

TEST_F(TweenTest, RestartingSequenceRewindsItsTweensAndRunsCallbacksEachLoop) {
    int calls = 0, steps = 0;
    auto seq = tween::sequence();
    seq->append(tweenX(10, 0.5f)).appendCallback([&] { ++calls; });
    seq->setLoops(3).onStepComplete([&] { ++steps; });
    updates(1);
    updates(45);  // 0.75 s: half-way through the second run
    EXPECT_EQ(calls, 1);
    // Half-way through the second run x is 5 again, so the loop has put the tween back to its
    // start of 0.
    EXPECT_NEAR(x, 5, 1e-3);
    // That makes 1.75 s, past the 1.5 s of three runs; the time left over must not start a fourth.
    updates(60);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(steps, 3);
    EXPECT_FLOAT_EQ(x, 10);
}

TEST_F(TweenTest, ZeroLengthSequenceRunsItsCallbackOnItsFirstFrame) {
    int calls = 0;
    auto seq = tween::sequence();
    seq->appendCallback([&] { ++calls; });
    // Even an update that advances by zero reaches the end of a sequence with no length, so it
    // completes at once.
    updates(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(seq->isActive());
}

TEST_F(TweenTest, SequenceRefusesItemsOnceStartedAndNestedTweensAreOwned) {
    engine::LogCapture log;
    auto inner = tweenX(1, 1);
    auto seq = tween::sequence();
    seq->append(inner);
    EXPECT_TRUE(inner->isNested());
    auto other = tween::sequence();
    other->append(inner);
    // The first sequence keeps the tween, and the second attempt adds nothing.
    EXPECT_EQ(other->itemCount(), 0u);
    inner->kill();
    EXPECT_TRUE(inner->isActive()) << "a nested tween dies with its sequence";
    // Two updates make sure the sequence has started, after which adding an item is refused with a
    // logged message.
    updates(2);
    seq->appendInterval(1);
    EXPECT_TRUE(log.contains("once the sequence has started"));
    seq->kill();
    EXPECT_FALSE(inner->isActive());
}

TEST_F(TweenTest, EngineFramesDriveTweensAndLinkedTweensDieWithTheirObject) {
    engine::GameObject* go = engine::GameObject::create("mover");
    auto t = tween::localMove(go->transform(), Vec3{100, 0, 0}, 1.0f);
    for (int i = 0; i < 31; ++i) engine::Engine::runFrame(kFrame);  // the first frame counts zero
    EXPECT_NEAR(go->transform().localPosition().x, 50, 0.5f);
    int kills = 0, completes = 0;
    // The callbacks are attached in mid-flight so that they record only how the tween ends:
    // killed, not completed.
    t->onKill([&] { ++kills; }).onComplete([&] { ++completes; });
    engine::GameObject::destroy(go);
    for (int i = 0; i < 3; ++i) engine::Engine::runFrame(kFrame);  // must not touch the dead transform
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, LinkedTweenInsideASequenceSkipsItsDeadObject) {
    engine::GameObject* go = engine::GameObject::create("mover");
    int calls = 0;
    auto seq = tween::sequence();
    seq->append(tween::localMove(go->transform(), Vec3{100, 0, 0}, 0.5f)).appendCallback([&] { ++calls; });
    engine::GameObject::destroy(go);
    // updates() drives the tweens alone, so the world's end of frame is run by hand after the
    // destroy.
    engine::World::get().endOfFrame();
    // Forty updates pass the 0.5 s the dead object's tween took up, so the callback after it comes
    // due.
    updates(40);
    EXPECT_EQ(calls, 1) << "the rest of the sequence still runs";
}

TEST(Ease, EndsAreFixedAndShapesAreRight) {
    // The loop takes InOutBounce as the last enumerator; an ease declared after it would not be
    // covered.
    for (int e = 0; e <= int(Ease::InOutBounce); ++e) {
        EXPECT_NEAR(tween::evaluate(Ease(e), 0), 0, 1e-5) << tween::easeName(Ease(e));
        EXPECT_NEAR(tween::evaluate(Ease(e), 1), 1, 1e-5) << tween::easeName(Ease(e));
    }
    struct Case { Ease ease; float t; float expected; };
    // The values follow from the usual formulas: InQuad is t squared, so 0.25 at 0.5, and
    // InOutQuad's first half is 2t², so 0.125 at 0.25.
    const Case cases[] = {
        {Ease::InQuad, 0.5f, 0.25f},   {Ease::OutQuad, 0.5f, 0.75f},  {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f}, {Ease::OutCubic, 0.5f, 0.875f}, {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutSine, 0.5f, 0.70710678f}, {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::Linear, 0.3f, 0.3f},
    };
    for (const Case& c : cases) EXPECT_NEAR(tween::evaluate(c.ease, c.t), c.expected, 1e-5) << tween::easeName(c.ease);
    EXPECT_GT(tween::evaluate(Ease::OutBack, 0.7f), 1.0f) << "back overshoots";
    EXPECT_LT(tween::evaluate(Ease::InBack, 0.2f), 0.0f);
    tween::Ease parsed;
    EXPECT_TRUE(tween::easeFromName("OutElastic", parsed));
    EXPECT_EQ(parsed, Ease::OutElastic);
    EXPECT_FALSE(tween::easeFromName("Sideways", parsed));
}

TEST(Curve, HermiteSegmentsHeldEndsAndSteps) {
    const tween::Curve line = tween::Curve::linear();
    EXPECT_NEAR(line.evaluate(0.3f), 0.3f, 1e-5);
    // Outside its keys a curve holds the nearest end value and does not extend the slope.
    EXPECT_FLOAT_EQ(line.evaluate(-1), 0);
    EXPECT_FLOAT_EQ(line.evaluate(2), 1);
    const tween::Curve smooth = tween::Curve::easeInOut();
    EXPECT_NEAR(smooth.evaluate(0.5f), 0.5f, 1e-5);
    // Flat tangents at both ends give 3t² - 2t³, which at 0.25 is 0.1875 - 0.03125.
    EXPECT_NEAR(smooth.evaluate(0.25f), 0.15625f, 1e-5);
    const float inf = tween::Curve::kStepTangent;
    // Step tangents on both sides of the segment hold the first key's value up to the second key,
    // so 0.99 still gives 0.
    const tween::Curve step{{0, 0, 0, inf}, {1, 1, inf, 0}};
    EXPECT_FLOAT_EQ(step.evaluate(0.99f), 0);
    EXPECT_FLOAT_EQ(tween::Curve().evaluate(0.42f), 0.42f) << "an empty curve is the identity";
}

TEST_F(TweenTest, TweenWithCurveEase) {
    auto t = tweenX(10, 1.0f);
    t->setEase(tween::Curve::easeInOut());
    updates(1);
    // The curve gives 0.15625 at a quarter of the time, and ten times that is 1.5625.
    t->gotoTime(0.25f);
    EXPECT_NEAR(x, 1.5625f, 1e-3);
}

}  // namespace
