// The screens' scene data: the boot screen for the boot scene, and the HUD, the game-over and
// success pages and the song list for the main scene, laid out for the 1080 × 1920 portrait
// screen, with their named animations, buttons bound to their types, and the game-over page's
// count-down tween wired to updateCounter and countDownFinish.
//
// Call them inside a scene's builder. Each whole-scene builder makes its own UI root (with the
// pointer camera), so the boot scene and the main scene work alone or loaded together.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

class InitViewController;
class InGameViewController;
class GameOverPageController;
class SuccessPageController;
class SelectSongController;
class DifficultyButton;
class SaveNotice;
class SongRouletteController;
namespace ui {
class Panel;
}
class PauseOverlayController;
class FirstRunHintController;
class SettingsPageController;
class CalibrationController;
class MessageToast;

namespace scenes::screens {

// A UI root (the 1080 × 1920 panel at the centre of UI space) with the UI camera that routes
// the pointer to its widgets.
engine::GameObject* buildUiRoot(const std::string& name);

// The boot scene's screen: a warm curtain with the title, covering everything until
// fadeOutInit. loads `sceneToLoad` ("main") after the first-boot or later-boot wait.
InitViewController* buildBootScreen(const std::string& sceneToLoad = "main");

struct MainScreens {
    engine::GameObject* uiRoot = nullptr;
    InGameViewController* hud = nullptr;
    GameOverPageController* gameOver = nullptr;
    SuccessPageController* success = nullptr;
    SelectSongController* songList = nullptr;
    SaveNotice* saveNotice = nullptr;
    PauseOverlayController* pause = nullptr;
    SettingsPageController* settings = nullptr;
    CalibrationController* calibration = nullptr;
    MessageToast* toast = nullptr;
    FirstRunHintController* firstRunHint = nullptr;
    // The title's two difficulty buttons (Easy, Advanced) under the tap-to-start prompt;
    // GameController's button_easy and button_difficult are their objects.
    DifficultyButton* easyButton = nullptr;
    DifficultyButton* hardButton = nullptr;
};
// Every screen of the main scene under a new UI root.
MainScreens buildMainScreens();

// The parts, each under a UI root.
InGameViewController* buildHud(engine::GameObject* uiRoot, MainScreens* difficultyOut = nullptr);
GameOverPageController* buildGameOverPage(engine::GameObject* uiRoot);
SuccessPageController* buildSuccessPage(engine::GameObject* uiRoot);
SelectSongController* buildSongList(engine::GameObject* uiRoot);
// The strip that says the progress cannot be saved, over every screen of the main scene.
SaveNotice* buildSaveNotice(engine::GameObject* uiRoot);
// The song roulette over the song list (its panel kept above `above`), opened by `opener`.
SongRouletteController* buildSongRoulette(engine::GameObject* uiRoot, ui::Panel* above, engine::GameObject* opener);
PauseOverlayController* buildPauseOverlay(engine::GameObject* uiRoot);
SettingsPageController* buildSettingsPage(engine::GameObject* uiRoot);
CalibrationController* buildCalibration(engine::GameObject* uiRoot);
FirstRunHintController* buildFirstRunHint(engine::GameObject* uiRoot);
// A short message over every screen (a locked song that stays locked, ...).
MessageToast* buildMessageToast(engine::GameObject* uiRoot);
// One song entry (SongSelect with its button, preview and name scrolling), width units wide,
// its name panel drawn at nameDepth. scrolls: the entry passes drags to a scroll view above.
engine::Template songEntryTemplate(float width, int nameDepth);

// Registers "screens-demo": the boot screen, then the title, the song list, the game-over
// page and the success page in turn, driven through their operations (no gameplay needed).
// `beat-kitchen --scene screens-demo`; headless with --screenshot for stills.
void registerScreensDemo();

}  // namespace scenes::screens
