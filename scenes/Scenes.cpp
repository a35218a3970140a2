// Registers the game's scenes. Each scene's objects are built in its own file.
#include "scenes/Scenes.h"

#include "engine/core/Scene.h"
#include "scenes/BootScene.h"

namespace scenes {

void registerScenes() {
    engine::SceneManager::registerScene(kBootScene, 0, buildBootScene);
}

}  // namespace scenes
