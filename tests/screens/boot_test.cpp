// The boot screen: 3 s before the main scene loads on the first boot of the process, 1 s on
// every later one; the fade that uncovers the main scene.
#include "screens_fixture.h"
#include "engine/core/Scene.h"
#include "screens/InitViewController.h"
#include "ui/Panel.h"

namespace {

class BootTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        InitViewController::ResetInited();
        engine::SceneManager::registerScene("boot-test", -1, [](engine::Scene&) {
            scenes::screens::buildBootScreen("boot-test-main");
        });
        engine::SceneManager::registerScene("boot-test-main", -1, [](engine::Scene&) {
            engine::GameObject::create("Main marker");
        });
    }
    void TearDown() override {
        InitViewController::ResetInited();
        ScreensTest::TearDown();
    }
    static bool mainLoaded() { return engine::SceneManager::isLoaded("boot-test-main"); }
    // Seconds from the boot scene's load until the main scene is there.
    static double secondsUntilMain() {
        const double start = engine::Time::timeAsDouble();
        for (int i = 0; i < 600 && !mainLoaded(); ++i) frames(1);
        return engine::Time::timeAsDouble() - start;
    }
};

TEST_F(BootTest, FirstBootWaitsThreeSecondsLaterBootsOne) {
    engine::SceneManager::loadSceneNow("boot-test");
    EXPECT_NEAR(secondsUntilMain(), 3.0, 0.05);
    EXPECT_TRUE(engine::SceneManager::isLoaded("boot-test"));  // the boot scene stays under it
    EXPECT_TRUE(InitViewController::Inited());

    engine::SceneManager::loadSceneNow("boot-test");  // the game returns to the boot scene
    EXPECT_FALSE(mainLoaded());
    EXPECT_NEAR(secondsUntilMain(), 1.0, 0.05);
}

TEST_F(BootTest, FadeOutUncoversTheMainScene) {
    engine::SceneManager::loadSceneNow("boot-test");
    frames(2);
    InitViewController* boot = InitViewController::GetInstance();
    ASSERT_NE(boot, nullptr);
    auto* panel = boot->ta_root->gameObject().getComponent<ui::Panel>();
    EXPECT_FLOAT_EQ(panel->alpha(), 1);
    seconds(2);
    EXPECT_FLOAT_EQ(panel->alpha(), 1);  // visible until told
    boot->fadeOutInit();
    seconds(1);
    EXPECT_FLOAT_EQ(panel->alpha(), 0);
}

}  // namespace
