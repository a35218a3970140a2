// The boot scene. Every reload (continue, retry, home, a suggested song) comes back here, so
// what must live once per run (the app audio controller, the keeper of the saved progress)
// is made only the first time.
#include "scenes/BootScene.h"

#include "audio/AppAudioController.h"
#include "audio/AudioAssets.h"
#include "progress/GameSaveKeeper.h"
#include "scenes/Scenes.h"
#include "scenes/screens/ScreenBuilders.h"

namespace scenes {

void buildBootScene(engine::Scene&) {
    if (!AppAudioController::Instance()) AudioAssets::createAppAudioController();
    GameSaveKeeper::ensure();
    screens::buildBootScreen(kMainScene);
}

}  // namespace scenes
