// Registers the game's scenes and templates. Each scene's objects are built in its own file.
#include "scenes/Scenes.h"

#include "audio/AudioAssets.h"
#include "engine/core/Scene.h"
#include "scenes/BootScene.h"
#include "scenes/adverts/Adverts.h"
#include "scenes/MainScene.h"
#include "scenes/gallery/UiGallery.h"
#include "scenes/game/PlayField.h"
#include "scenes/screens/ScreenBuilders.h"

namespace scenes {
namespace {

std::optional<BannerSide> s_startBanner;

}  // namespace

void setStartBanner(std::optional<BannerSide> side) { s_startBanner = side; }
std::optional<BannerSide> startBanner() { return s_startBanner; }

void registerScenes() {
    AudioAssets::registerTemplates();
    engine::SceneManager::registerScene(kBootScene, 0, buildBootScene);
    engine::SceneManager::registerScene(kMainScene, 1, buildMainScene);
    // Developer scenes (--scene NAME).
    engine::SceneManager::registerScene("playfield", -1, game::buildPlayFieldScene);
    screens::registerScreensDemo();
    adverts::registerAdvertsDemo();
    gallery::registerUiGallery();
}

}  // namespace scenes
