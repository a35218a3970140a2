// The small scene behaviours: scaling for the screen's shape (640 × 960 against 1080 × 1920
// and 1536 × 2048, a resize heard one frame later), rotation, following, moving to a tag,
// panel depth coupling, objects kept across scene loads and a single UI camera.
#include "../ui/ui_fixture.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "uikit/SceneBehaviours.h"

namespace {

// Checks the scene behaviours by putting each component on an object, stepping frames and reading
// back the transform, panel or camera it acts on. screen() starts a headless renderer of a given
// size, and make() builds an object with one component inside a construction scope. Tests whose
// components need their fields set before that scope closes open a scope of their own. The screen
// size lives in the renderer, not in the fixture, so TearDown shuts the renderer down after every
// test.
class SceneBehavioursTest : public UiTest {
protected:
    // Runs after each test, including those that never call screen(). The renderer goes first,
    // then the base fixture.
    void TearDown() override {
        engine::Renderer::shutdown();
        UiTest::TearDown();
    }
    // May be called again within a test to change the size, with no shutdown in between. A failed
    // ASSERT_TRUE returns from this helper only, so the calling test would carry on.
    static void screen(int w, int h) {
        engine::RendererConfig c;
        c.headless = true;
        c.offscreenWidth = w;
        c.offscreenHeight = h;
        ASSERT_TRUE(engine::Renderer::init(c));
    }
    // The scope closes before the pointer is returned, so fields a caller sets on the result are
    // set after construction has finished.
    template <class T>
    T* make(const std::string& name = "o") {
        engine::ConstructionScope scope;
        return engine::GameObject::create(name)->addComponent<T>();
    }
};

TEST_F(SceneBehavioursTest, ScalesForTheScreensShapeNeverAboveOne) {
    struct Case { int w, h; float scale; };
    // The scale is the screen's width / height over 640 / 960, capped at 1. For 1080 × 1920 that
    // is 0.5625 / 0.6667 = 0.84375; for 1536 × 2048 it is 0.75 / 0.6667 = 1.125, cut to 1.
    for (const Case c : {Case{1080, 1920, 0.84375f}, Case{1536, 2048, 1}, Case{640, 960, 1}, Case{900, 2000, 0.675f}}) {
        screen(c.w, c.h);
        auto* s = make<ScaleWithResolution>();
        // No frame has run, so the scale must already be set when make() returns.
        EXPECT_NEAR(s->transform().localScale().x, c.scale, 1e-5f) << c.w << " x " << c.h;
        EXPECT_EQ(s->v2_screen, (engine::Vec2{static_cast<float>(c.w), static_cast<float>(c.h)}));
    }
}

TEST_F(SceneBehavioursTest, AResizeScalesThatFrameAndTheUiHearsItTheNext) {
    screen(1536, 2048);
    auto* s = make<ScaleWithResolution>();
    int heard = 0;
    auto sub = ui::Root::onScreenResize.subscribe([&] { ++heard; });
    // Settles the first size. The count is still 0 after the resize below, so this frame raises no
    // event either.
    frames(1);
    screen(1080, 1920);  // the device turned
    frames(1);
    EXPECT_NEAR(s->transform().localScale().x, 0.84375f, 1e-5f);
    // The flag bridges the two frames: the one that rescales sets it, and the next raises the
    // event and clears it.
    EXPECT_TRUE(s->b_resized);
    EXPECT_EQ(heard, 0);
    frames(1);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(s->b_resized);
}

TEST_F(SceneBehavioursTest, RotationFollowingAndTags) {
    auto* spin = make<AutoRotate>("spin");
    spin->rotateSpeed = 90;
    frames(30);
    EXPECT_FLOAT_EQ(spin->transform().localEulerAngles().z, 0) << "not active until asked";
    spin->activeLoading(true);
    frames(30);
    // 90 degrees a second for 30 frames of 1/60 s is 45. The 30 frames before activeLoading(true)
    // add nothing.
    EXPECT_NEAR(spin->transform().localEulerAngles().z, 45, 1e-3f);

    // Unlike AutoRotate it needs no activation: after 60 frames, one second, it has turned by the
    // whole of euler.
    auto* by = make<RotateBy>("by");
    by->euler = {0, 0, -60};
    frames(60);
    EXPECT_NEAR(by->transform().localEulerAngles().z, -60, 1e-3f);

    engine::GameObject* target = engine::GameObject::create("target");
    target->transform().setPosition({10, 20, 0});
    auto* f = make<Follow>("follower");
    f->trans.reset(target);
    frames(1);
    // Moved again after the first frame, so a follower that copied the position only once would
    // fail.
    target->transform().setPosition({-5, 3, 0});
    frames(1);
    EXPECT_EQ(f->transform().position(), (engine::Vec3{-5, 3, 0}));

    target->setTag("Goal");
    MoveToTag* m = nullptr;
    MoveToTag* lost = nullptr;
    {
        // The tag is set on the target before this block, and each s_tag before the scope closes,
        // so both are ready when the movers look for it.
        engine::ConstructionScope scope;
        m = engine::GameObject::create("mover")->addComponent<MoveToTag>();
        m->s_tag = "Goal";
        lost = engine::GameObject::create("lost")->addComponent<MoveToTag>();
        lost->s_tag = "Nowhere";
        // Away from the origin, so that staying put can be told from being reset to zero.
        lost->transform().setPosition({7, 7, 0});
    }
    frames(1);
    EXPECT_EQ(m->transform().position(), (engine::Vec3{-5, 3, 0}));
    EXPECT_EQ(lost->transform().position(), (engine::Vec3{7, 7, 0})) << "no object with that tag: it stays";
}

TEST_F(SceneBehavioursTest, APanelFollowsAnotherPanelsDepth) {
    engine::GameObject* a = engine::GameObject::create("a", rootObject);
    auto* target = a->addComponent<ui::Panel>();
    target->setDepth(10);
    PanelOffset* off = nullptr;
    {
        engine::ConstructionScope scope;
        engine::GameObject* b = engine::GameObject::create("b", rootObject);
        // Added before PanelOffset: the test never assigns off->panel, so the component has to
        // find the panel on its own object.
        b->addComponent<ui::Panel>();
        off = b->addComponent<PanelOffset>();
        off->targetPanel.reset(target);
        off->i_offset = 3;
    }
    frames(1);
    // 10 + 3, and below 40 + 3: the offset is added to the target's current depth, not to the
    // panel's previous one.
    EXPECT_EQ(off->panel->depth(), 13);
    target->setDepth(40);
    frames(1);
    EXPECT_EQ(off->panel->depth(), 43) << "later changes are followed";
}

TEST_F(SceneBehavioursTest, KeptAcrossLoadsAndOneUiCamera) {
    // The object made here is not marked to be kept, so its absence later shows that the load
    // really cleared the old scene.
    engine::SceneManager::registerScene("empty-a", -1, [](engine::Scene&) { engine::GameObject::create("a"); });
    engine::SceneManager::registerScene("empty-b", -1, [](engine::Scene&) {
        engine::GameObject* ui = engine::GameObject::create("second UI");
        ui->addComponent<ui::Camera>();
        ui->addComponent<DisableCameraIfNotFirstCamera>();
    });
    engine::SceneManager::loadSceneNow("empty-a");
    {
        engine::ConstructionScope scope;
        // Created after the first load and before the second, so its camera already exists when
        // the second scene brings another.
        engine::GameObject* kept = engine::GameObject::create("kept");  // the first UI camera
        kept->addComponent<DontDestoryObj>();
        kept->addComponent<ui::Camera>();
    }
    engine::SceneManager::loadSceneNow("empty-b");
    frames(1);
    EXPECT_NE(engine::GameObject::find("kept"), nullptr);
    EXPECT_EQ(engine::GameObject::find("a"), nullptr);
    engine::GameObject* second = engine::GameObject::find("second UI");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->getComponent<ui::Camera>()->enabled()) << "the first camera routes the pointer";
}

}  // namespace
