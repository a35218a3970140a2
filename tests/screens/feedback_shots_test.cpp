// What the player sees of the UI kit, by the pixels of headless screenshots (kept under the
// build folder, feedback-shots/, for a look): the song list flying in, a pressed button
// brightening, the success page's confetti clipped by its panel, the screens' atlas streamed
// in full resolution, and the song roulette spinning and landed.
#include <filesystem>

#include "screens_fixture.h"
#include "engine/core/Engine.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/store/SettingsStore.h"
#include "progress/GameSave.h"
#include "progress/ItemController.h"
#include "scenes/screens/UiBuild.h"
#include "screens/SelectSongController.h"
#include "screens/SongRouletteController.h"
#include "screens/SuccessPageController.h"
#include "tests/engine/store_fixtures.h"
#include "ui/Label.h"
#include "ui/Sprite.h"
#include "uikit/UIAtlasLoadStreamingAssetsTexture.h"
#include "uikit/UIButtonColors.h"

namespace {

namespace fs = std::filesystem;

class FeedbackShotsTest : public SavedScreensTest {
protected:
    void SetUp() override {
        SavedScreensTest::SetUp();
        pump = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
        engine::RendererConfig config;
        config.headless = true;
        ASSERT_TRUE(engine::Renderer::init(config));
        songs = readPackagedSongProfiles().songs;
        CurrentSong::provider = [this] { return songs.front(); };
        screens = build([] {
            engine::GameObject::create("ItemController")->addComponent<ItemController>();
            return scenes::screens::buildMainScreens();
        });
        frames(1);
    }
    void TearDown() override {
        engine::Engine::removeHook(pump);
        SavedScreensTest::TearDown();
        engine::Renderer::shutdown();
    }
    // Saves the next frame under the build folder; the pixels come back as a texture.
    engine::Texture* shoot(const std::string& name) {
        const fs::path dir = fs::path(BK_BINARY_DIR) / "feedback-shots";
        fs::create_directories(dir);
        const fs::path file = dir / name;
        fs::remove(file);
        engine::Renderer::requestScreenshot(file.string());
        frames(1);
        return engine::Textures::get(file.string());
    }
    // A pixel in UI space (origin at the screen's centre, y up).
    static engine::Color at(engine::Texture* shot, engine::Vec2 ui) {
        const engine::Vec2 s = ui::uiToScreen(ui);
        return shot->pixelAt(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    static float brightness(engine::Color c) { return c.r + c.g + c.b; }
    static bool amberish(engine::Color c) { return c.r > 0.85f && c.g > 0.35f && c.g < 0.8f && c.b < 0.45f; }

    int pump = 0;
    SongProfileList songs;
    scenes::screens::MainScreens screens;
};

TEST_F(FeedbackShotsTest, TheSongListFliesInOneEntryAfterAnother) {
    screens.songList->openSongList(songs);
    frames(9);  // 0.15 s
    engine::Texture* mid = shoot("song-list-fly-in.png");
    seconds(1.5);
    engine::Texture* rest = shoot("song-list-at-rest.png");
    // The left end of the fifth entry: still on its way in mid-flight, in place at rest.
    const engine::Vec2 fifthLeft{-420, -175 + 645 - 103 - 4 * 206};
    EXPECT_LT(brightness(at(mid, fifthLeft)), 1.0f) << "the plum background shows where it will be";
    EXPECT_GT(brightness(at(rest, fifthLeft)), 2.0f) << "the cream entry is there";
}

TEST_F(FeedbackShotsTest, APressedButtonBrightensAndReturns) {
    screens.success->openSuccessPage(songs[0], 1200, {songs[1]});
    seconds(1.5);
    engine::GameObject* home = find(&screens.success->gameObject(), "Root/Card/Bottom/Home");
    ASSERT_TRUE(home);
    const engine::Vec3 p = home->transform().position();
    const engine::Vec2 spot{p.x - 100, p.y + 20};
    engine::Texture* normal = shoot("button-normal.png");
    const engine::Vec2 screen = ui::uiToScreen({p.x, p.y});
    inputFrame([screen] { engine::Input::move(screen); });
    inputFrame([] { engine::Input::press(engine::PointerSource::Mouse); });
    frames(3);
    EXPECT_EQ(home->getComponent<UIButtonColors>()->state(), UIButtonColors::State::Pressed);
    engine::Texture* pressed = shoot("button-pressed.png");
    EXPECT_GT(brightness(at(pressed, spot)), brightness(at(normal, spot)) + 0.1f)
        << "brighter by the faint white blend and the raised gamma";
    inputFrame([] { engine::Input::release(engine::PointerSource::Mouse); });
}

TEST_F(FeedbackShotsTest, TheConfettiBurstsInsideTheCardClippedByItsPanel) {
    screens.success->openSuccessPage(songs[0], 1200, {});
    seconds(0.75);
    engine::Texture* shot = shoot("success-confetti.png");
    // The confetti panel clips 860 × 330 around (0, 340) (the card at 40, the area at 300).
    int inside = 0, above = 0;
    for (int y = 190; y < 500; y += 6)
        for (int x = -420; x < 420; x += 6) inside += amberish(at(shot, {float(x), float(y)})) ? 1 : 0;
    for (int y = 520; y < 600; y += 4)
        for (int x = -420; x < -250; x += 4) above += amberish(at(shot, {float(x), float(y)})) ? 1 : 0;
    EXPECT_GT(inside, 20) << "confetti in the card";
    EXPECT_EQ(above, 0) << "none above the panel's edge";
}

TEST_F(FeedbackShotsTest, TheScreensAtlasIsStreamedInFullResolution) {
    ui::Atlas* atlas = scenes::screens::build::atlas();
    ASSERT_TRUE(atlas->b_loadTextureDynamic);
    auto* loader = build([] {
        return engine::GameObject::create("loader")->addComponent<UIAtlasLoadStreamingAssetsTexture>();
    });
    loader->l_preloadAtlas = {atlas};
    loader->startRoutine(loader->PreloadImportantUIAtlas());
    EXPECT_LT(atlas->texture()->width(), 2048) << "the quick stand-in first";
    frames(3);
    ASSERT_TRUE(atlas->b_loadedTextureDynamic);
    EXPECT_EQ(atlas->texture()->width(), 2048);
    screens.songList->openSongList(songs);
    seconds(1.5);
    engine::Texture* shot = shoot("song-list-streamed-atlas.png");
    EXPECT_GT(brightness(at(shot, {-435, 367})), 2.0f) << "the first entry drawn from the streamed atlas";
    atlas->OnReleaseDynamicMaterial();  // the atlas is shared by every test of the process
}

TEST_F(FeedbackShotsTest, TheRouletteSpinsAndLands) {
    GameSave::CurrentGameData().coins = 400;
    screens.songList->openSongList(songs);
    seconds(1);
    SongRouletteController* roulette = SongRouletteController::GetInstance();
    ASSERT_TRUE(roulette);
    tap(*roulette->go_opener);
    seconds(0.8);
    ASSERT_TRUE(roulette->isOpen());
    tap(roulette->button_spin->gameObject());
    ASSERT_TRUE(roulette->isSpinning());
    seconds(0.6);
    engine::Texture* spinning = shoot("roulette-spinning.png");
    for (int i = 0; i < 60 * 8 && roulette->isSpinning(); ++i) frames(1);
    seconds(0.5);
    engine::Texture* landed = shoot("roulette-landed.png");
    EXPECT_EQ(roulette->uiLabel_status->text(), "New song: " + roulette->landed()->name);
    // The spin button is disabled (darkened) while spinning; the play button shows after.
    const engine::Vec2 button{-200, 30 - 330 + 30};
    EXPECT_LT(brightness(at(spinning, button)), brightness(at(landed, button)));
    EXPECT_TRUE(roulette->button_play->gameObject().activeSelf());
}

}  // namespace
