// The screens demo run headless from the boot screen to the success page, with a screenshot
// of each screen (saved under the build folder, screens-shots/, for a look).
#include <filesystem>

#include "screens_fixture.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "screens/GameOverPageController.h"
#include "screens/InGameViewController.h"
#include "screens/InitViewController.h"
#include "screens/SelectSongController.h"
#include "screens/SuccessPageController.h"
#include "ui/Label.h"
#include "ui/Layout.h"

namespace {

// Starts a headless renderer and registers the demo scene, then steps one long run and checks the
// screens at chosen moments. The checks share a single timeline: each seconds() call adds to the
// one before, so changing one wait shifts every later check. The screenshots follow their own
// absolute times on the same run and are only looked for at the end.
class ScreensDemoTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The flag is static and outlives the world reset, so it is cleared both before and after
        // the test.
        InitViewController::ResetInited();
        engine::RendererConfig config;
        config.headless = true;
        // A fatal failure in SetUp skips the test body, so the demo does not run without a
        // renderer.
        ASSERT_TRUE(engine::Renderer::init(config));
        scenes::screens::registerScreensDemo();
    }
    void TearDown() override {
        // The world is reset while the renderer is still up, and only then is the renderer shut
        // down.
        ScreensTest::TearDown();
        engine::Renderer::shutdown();
        InitViewController::ResetInited();
    }
};

TEST_F(ScreensDemoTest, WalksEveryScreenFromBootToSuccess) {
    engine::LogCapture log;
    const std::filesystem::path dir = std::filesystem::path(BK_BINARY_DIR) / "screens-shots";
    std::filesystem::create_directories(dir);
    const struct { double t; const char* file; } shots[] = {
        {1.5, "1-boot.png"},      {5.0, "2-title.png"},      {8.6, "3-song-list.png"},
        {14.0, "4-playing.png"},  {16.5, "5-game-over.png"}, {18.9, "6-no-thanks.png"},
        {21.0, "7-choices.png"},  {24.5, "8-success.png"},
    };
    // All requests are made before the scene loads, so the first one, at 1.5 seconds, is waiting
    // in time.
    for (const auto& s : shots) engine::Renderer::requestScreenshotAt(s.t, (dir / s.file).string());

    engine::SceneManager::loadSceneNow("screens-demo");
    seconds(2.9);
    // Not loaded at 2.9 seconds and loaded at 3.2, so the two checks pin the change of scene to
    // the 0.3 seconds between.
    EXPECT_FALSE(engine::SceneManager::isLoaded("screens-demo-main"));
    seconds(0.3);
    ASSERT_TRUE(engine::SceneManager::isLoaded("screens-demo-main"));
    InGameViewController* hud = InGameViewController::GetInstance();
    ASSERT_NE(hud, nullptr);
    seconds(2);
    EXPECT_FALSE(hud->isClosing());
    seconds(3.5);  // 8.7 s: the song list, a preview made
    ASSERT_NE(SelectSongController::GetInstance(), nullptr);
    EXPECT_EQ(SelectSongController::GetInstance()->uiLabel_currentSong->text(), "Twinkle, Twinkle, Little Star");
    seconds(6);  // 14.7 s: playing
    EXPECT_FALSE(hud->isClosing());
    seconds(4);  // 18.7 s: the offer runs
    EXPECT_EQ(hud->uiLabel_score->text(), "830");
    GameOverPageController* over = GameOverPageController::GetInstance();
    // Still counting at 18.7 seconds and finished at 20.2, which places the end of the countdown
    // between the two checks.
    EXPECT_FALSE(over->countDownFinished());
    seconds(1.5);  // 20.2 s: "No thanks" taken
    EXPECT_TRUE(over->countDownFinished());
    seconds(4.5);  // 24.7 s: the success page has counted
    SuccessPageController* success = SuccessPageController::GetInstance();
    EXPECT_EQ(success->uiLabel_score->text(), "2870");
    EXPECT_EQ(liveChildren(success->uiGrid_suggestion->gameObject()), 2);
    // The last shot is due at 24.5 seconds and the run has reached 24.7, so none may still be
    // waiting.
    EXPECT_FALSE(engine::Renderer::screenshotPending());
    for (const auto& s : shots) EXPECT_TRUE(std::filesystem::exists(dir / s.file)) << s.file;
    EXPECT_FALSE(log.contains("cannot")) << log.all();
    EXPECT_FALSE(log.contains("not found")) << log.all();
}

}  // namespace
