// The play field's helpers on their own: frame animations, trails, slide paths, the belt, a
// flying ingredient, the environment effect, background colours, pixel-perfect quads.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/store_fixtures.h"
#include "progress/GameSave.h"

#include <unistd.h>
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "gameplay/Environment.h"
#include "gameplay/GameController.h"
#include "gameplay/Kitchen.h"
#include "gameplay/SpriteAnimator.h"
#include "gameplay/TargetPath.h"
#include "gameplay/TargetTrail.h"
#include "tween/Tween.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Fixture for helpers tested without a scene. Each test builds the few objects it needs, then
// steps the engine by hand, so every expected value follows from the number of frames run.
class HelperTest : public ::testing::Test {
protected:
    // Fixed step, so frame counts convert to seconds: 6 frames are 0.1 s, 30 are 0.5 s. Changing
    // it shifts the timing of every test below.
    static constexpr double kFrame = 1.0 / 60.0;
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        engine::SettingsStore::resetShared();  // closed before its folder goes
    }
    // A controller reads the saved game: never the player's own, and the folder goes with the test.
    bktest::TempDir _data;
    // Runs before and after each test, so no objects, tweens or clock time carry over. The data
    // folder is set first, so that settings or a save loaded after the two are dropped come from
    // the temporary folder.
    void reset() {
        engine::Paths::setDataDir(_data.path());
        engine::SettingsStore::resetShared();
        GameSave::Unload();
        engine::World::reset();
        tween::Tweens::clear();
        engine::Time::reset();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(kFrame);
    }
    // A frame's sprite is told apart by its rect's x.
    static engine::Sprite frameSprite(int i) {
        engine::Sprite s;
        s.texture = engine::Textures::white();
        s.rect = {static_cast<float>(i), 0, 1, 1};
        return s;
    }
    // Scene data is filled in before the engine wakes the objects, as the scene builders do.
    static SpriteAnimator* animator() {
        // The scope lasts until the return, so the renderer and both animations are in place
        // before the animator wakes. Callers run one frame before the first play().
        engine::ConstructionScope scope;
        GameObject* o = GameObject::create("Chef");
        auto* sr = o->addComponent<engine::SpriteRenderer>();
        auto* a = o->addComponent<SpriteAnimator>();
        a->spriteRenderer = sr;
        // The 9 lies outside the 0 to 3 used by "make", so a single number tells both which
        // animation is showing and which of its frames.
        a->animations.push_back({"idle", {frameSprite(9)}, 1});
        a->animations.push_back({"make", {frameSprite(0), frameSprite(1), frameSprite(2), frameSprite(3)}, 4});
        return a;
    }
    static int shown(SpriteAnimator* a) { return static_cast<int>(a->spriteRenderer->sprite().rect.x); }
};

TEST_F(HelperTest, SpriteAnimatorFramesRestartsAndOneFrameAnimations) {
    SpriteAnimator* a = animator();
    frames(1);
    a->play("idle");
    EXPECT_EQ(shown(a), 9);
    EXPECT_FALSE(a->isAnimating()) << "a one-frame animation starts no tween";
    a->play("make");
    frames(1);
    EXPECT_EQ(shown(a), 0);
    // 4 frames at 4 fps: the index runs 0 → 3 over 1 s, rounded halves-to-even.
    frames(21);  // 0.35 s: index 1.05
    EXPECT_EQ(shown(a), 1);
    a->play("make");  // already playing: keeps running
    // A restart here would put the index back to 0, so still seeing 1 shows that the repeated
    // play() left the running animation alone.
    frames(1);
    EXPECT_EQ(shown(a), 1);
    a->play("make", true);  // restarts from its first frame
    frames(1);
    EXPECT_EQ(shown(a), 0);
    // Sixty frames are 1 s, the length of one pass of "make", so an animation that played only
    // once would have stopped by now.
    frames(60);  // loops for ever
    EXPECT_TRUE(a->isAnimating());
    // The capture has to exist before the call that logs. An unknown name is reported and the
    // current animation stays as it was.
    engine::LogCapture log;
    a->play("dance");
    EXPECT_TRUE(log.contains("no animation named \"dance\""));
    EXPECT_EQ(a->currentName(), "make");
}

TEST_F(HelperTest, TrailGrowsFromTheFirstTargetAndRetractsTowardsTheNext) {
    GameObject* o = GameObject::create("Trail");
    auto* trail = o->addComponent<TargetTrail>();
    trail->lineRenderer = o->addComponent<engine::LineRenderer>();
    frames(1);
    trail->init({0, 0, 1}, {2, 0, 1}, engine::Color(1, 0, 0, 0), engine::Color(0, 0, 1, 0));
    ASSERT_EQ(trail->nodeCount(), 20);
    EXPECT_EQ(trail->linePositions().front(), Vec3(0, 0, 1));
    EXPECT_EQ(trail->linePositions().back(), Vec3(2, 0, 1));
    trail->show();
    frames(10);  // halfway through 0.3 s
    // The bounds are loose around 10, half of the 20 nodes, so the test does not depend on the
    // exact count at this frame.
    const int c = trail->lineRenderer->positionCount();
    EXPECT_GT(c, 5);
    EXPECT_LT(c, 15);
    EXPECT_EQ(trail->lineRenderer->position(0), Vec3(0, 0, 1));
    frames(10);
    EXPECT_EQ(trail->lineRenderer->positionCount(), 20);
    trail->show(false, true);
    frames(4);  // retracting over 0.1 s: what is left lies at the far end
    ASSERT_GT(trail->lineRenderer->positionCount(), 0);
    EXPECT_LT(trail->lineRenderer->positionCount(), 20);
    // The line shortens from its start: the last remaining point still lies on the second target
    // while the count falls.
    EXPECT_EQ(trail->lineRenderer->position(trail->lineRenderer->positionCount() - 1), Vec3(2, 0, 1));
    frames(4);
    EXPECT_EQ(trail->lineRenderer->positionCount(), 0);
    EXPECT_FALSE(o->isDestroyed()) << "a retracted trail stays until the scene goes";
}

TEST_F(HelperTest, SlerpRunsFromStartToEnd) {
    const Vec3 a{3, 0, 0}, b{0, 1, 0};
    EXPECT_NEAR(Vec3::distance(TargetPath::slerp(a, b, 0), a), 0, 1e-5);
    EXPECT_NEAR(Vec3::distance(TargetPath::slerp(a, b, 1), b), 0, 1e-5);
    // The lengths are 3 and 1, so halfway gives 2, at 45 degrees. A straight blend would give
    // (1.5, 0.5, 0), about 1.58 long and only 18 degrees round, and fail both checks.
    const Vec3 mid = TargetPath::slerp(a, b, 0.5f);
    EXPECT_NEAR(mid.length(), 2, 1e-4) << "the length changes linearly";
    EXPECT_NEAR(std::atan2(mid.y, mid.x), engine::kPi / 4, 1e-4) << "the direction turns along the arc";
}

TEST_F(HelperTest, PathDrawsItsCurveAndItsRingsTravelForTheSlideDuration) {
    GameObject* head = GameObject::create("Head");
    GameObject* end = GameObject::create("End");
    end->transform().setPosition({3, 2, 1});
    head->transform().setPosition({0, 0, 1});
    GameObject* po = GameObject::create("path", head);
    auto* path = po->addComponent<TargetPath>();
    path->lineRenderer = po->addComponent<engine::LineRenderer>();
    path->pt_start = &GameObject::create("pt_start", po)->transform();
    GameObject* targets = GameObject::create("targets", po);
    path->targets = &targets->transform();
    path->target_out = &GameObject::create("out", targets)->transform();
    path->target_in = &GameObject::create("in", targets)->transform();
    path->target_in->setLocalScale({0.4f, 0.4f, 1});
    frames(1);
    // Seeded before init() because the curve's centre is drawn at random there.
    engine::Random::initState(5);
    path->init(0.2f, &end->transform());
    EXPECT_EQ(path->linePositions().size(), 50u);
    // The curve runs at z 2 although the head and the end target stand at z 1; both of its ends
    // are checked at that depth.
    EXPECT_NEAR(Vec3::distance(path->getPathPosition(0), Vec3(0, 0, 2)), 0, 1e-4);
    EXPECT_NEAR(Vec3::distance(path->getPathPosition(1), Vec3(3, 2, 2)), 0, 1e-4);
    // The same seed gives the same centre.
    const Vec3 center = path->center;
    engine::Random::initState(5);
    // Matching the first centre requires init() to take no other random number before it draws the
    // centre; an extra draw there would break this check.
    path->determineCenter();
    EXPECT_EQ(path->center, center);

    path->showPath();
    frames(1);  // the first advance is by zero: no point yet, the end target stays put
    EXPECT_EQ(path->lineRenderer->positionCount(), 0);
    EXPECT_EQ(end->transform().position(), Vec3(3, 2, 1));
    frames(30);
    EXPECT_EQ(path->lineRenderer->positionCount(), 50);
    // Showing the path carries the end target along with it: it finishes on the curve's end, its z
    // moved from 1 to 2.
    EXPECT_NEAR(Vec3::distance(end->transform().position(), Vec3(3, 2, 2)), 0, 1e-4);

    path->followPath();
    frames(6);  // 0.1 s: halfway along a 0.2 s slide
    EXPECT_NEAR(Vec3::distance(targets->transform().position(), path->getPathPosition(0.5f)), 0, 0.05f);
    // Thirteen frames in all, about 0.217 s, just past the 0.2 s slide, so the rings must be
    // resting at the curve's end.
    frames(7);
    EXPECT_NEAR(Vec3::distance(targets->transform().position(), path->getPathPosition(1)), 0, 1e-4);
    EXPECT_NEAR(path->target_out->localScale().x, 1, 1e-5) << "the outer ring grows back within 1/6 s";
}

TEST_F(HelperTest, BeltStepsAreExactlyOneOffsetLong) {
    Runway* runway = nullptr;
    {
        engine::ConstructionScope scope;
        runway = GameObject::create("Belt")->addComponent<Runway>();
        // Set inside the scope so that the belt finds its material when it wakes; the starting
        // offset of 0.25 is then read from it.
        runway->material = std::make_shared<engine::Material>();
        runway->material->mainTextureOffset.x = 0.25f;
    }
    frames(1);
    EXPECT_FLOAT_EQ(runway->scrollOffset(), 0.25f);
    runway->move();
    frames(2);
    // Only two frames into the first step. Continuing from the partial offset would lose the rest
    // of that step; finishing it first gives 0.25 + 0.1 + 0.1 = 0.45.
    runway->move();  // the first step jumps to its end first
    frames(10);
    EXPECT_NEAR(runway->material->mainTextureOffset.x, 0.45f, 1e-6);
}

TEST_F(HelperTest, IngredientScalesOverItsFlight) {
    GameObject* o = nullptr;
    Ingredient* ingredient = nullptr;
    {
        engine::ConstructionScope scope;
        o = GameObject::create("Ingredient");
        o->transform().setLocalScale({2, 2, 1});
        ingredient = o->addComponent<Ingredient>();
        ingredient->endScale = {1, 1, 1};
    }
    frames(1);
    // The second argument is the arrival time on the engine's clock, not a duration.
    ingredient->start({1, 2, 1}, engine::Time::time() + 0.5f);
    EXPECT_EQ(o->transform().position(), Vec3(1, 2, 1));
    frames(15);
    // The scale is worked out from the clock when scale() is called. After 15 of the flight's 30
    // frames it is halfway from 2 to 1, so 1.5.
    ingredient->scale();
    EXPECT_NEAR(o->transform().localScale().x, 1.5f, 1e-3);
    frames(30);
    // Now 0.75 s after the start, past the arrival: the scale holds at endScale and does not
    // shrink further.
    ingredient->scale();
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 1);
}

TEST_F(HelperTest, EnvironmentEffectSettlesBackToOne) {
    GameObject* fx = GameObject::create("EnvEffect");
    auto* env = GameObject::create("Env")->addComponent<EnvEffectController>();
    env->envVFX.reset(fx);
    frames(1);
    env->setEnvVFXSize(4);
    EXPECT_EQ(fx->transform().localScale(), Vec3(4, 4, 4));
    frames(1);
    // One frame closes a fifth of the gap to 1: 4 - 3 * 0.2 = 3.4.
    EXPECT_NEAR(fx->transform().localScale().x, 4 - 3 * 0.2f, 1e-5);
    frames(60);
    EXPECT_NEAR(fx->transform().localScale().x, 1, 1e-3);
}

TEST_F(HelperTest, BackgroundColoursCycleTheirLowChannel) {
    GameObject* o = GameObject::create("GameController");
    auto* gc = o->addComponent<GameController>();
    gc->mainCam = GameObject::create("Camera")->addComponent<engine::Camera>();
    engine::Random::initState(3);
    int previousLow = -1;
    // Nine rounds take the low channel through red, green and blue three times, so the wrap from 2
    // back to 0 is covered.
    for (int i = 0; i < 9; ++i) {
        gc->setEnv();
        const engine::Color c = gc->mainCam->backgroundColor();
        const float ch[3] = {c.r, c.g, c.b};
        int low = -1, high = -1;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(ch[k] - 158 / 255.0f) < 1e-6f) low = k;
            // An exact match is enough: the remaining channel stops at 245/255, about 0.96, and
            // cannot be taken for the full one.
            if (ch[k] == 1) high = k;
        }
        ASSERT_NE(low, -1);
        ASSERT_NE(high, -1);
        EXPECT_NE(low, high);
        for (int k = 0; k < 3; ++k)
            if (k != low && k != high) {
                EXPECT_GE(ch[k], 158 / 255.0f);
                EXPECT_LE(ch[k], 245 / 255.0f);
            }
        // The first round has nothing to compare with, so the cycle may start on any channel.
        if (previousLow != -1) {
            EXPECT_EQ(low, (previousLow + 1) % 3);
        }
        previousLow = low;
        EXPECT_EQ(c.a, 1);
    }
}

TEST_F(HelperTest, QuadHelperMakesOneTexelOneScreenPixel) {
    GameObject* o = GameObject::create("Quad");
    auto* sr = o->addComponent<engine::SpriteRenderer>();
    sr->setSprite(engine::Sprite::fromTexture(engine::Textures::white()));
    // The z of 3 differs from the other axes to show that only the size on screen is fitted and
    // the depth scale is kept.
    o->transform().setLocalScale({1, 1, 3});
    auto* quad = o->addComponent<QuadHelper>();
    quad->SetToPixelPerfect();
    // Pixels per world unit on a screen 1920 high, as the orthographic size is half the visible
    // height. A size of 10, for example, would give 96, and a texture 4 wide a scale of 4/96.
    const float p = 1920 * 0.5f / QuadHelper::OrthographicSize;
    EXPECT_NEAR(o->transform().localScale().x, engine::Textures::white()->width() / p, 1e-7);
    EXPECT_EQ(o->transform().localScale().z, 3);
}

}  // namespace
