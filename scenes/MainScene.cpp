// The main scene: the play field (camera, targets, kitchen, GameController) under the screens
// (HUD, game-over and success pages, song list), with the title's difficulty buttons handed to
// the controller, and the banner layout that moves the screens' edges out of a banner's way.
#include "scenes/MainScene.h"

#include "ads/BannerViewController.h"
#include "gameplay/GameController.h"
#include "progress/GameSaveKeeper.h"
#include "progress/ItemController.h"
#include "scenes/adverts/Adverts.h"
#include "scenes/game/PlayField.h"
#include "scenes/screens/ScreenBuilders.h"
#include "screens/DifficultyButton.h"

namespace scenes {

void buildMainScene(engine::Scene&) {
    GameSaveKeeper::ensure();  // made by the boot scene; here too when the main scene opens alone
    engine::GameObject::create("ItemController")->addComponent<ItemController>();
    BannerViewController* banner = adverts::buildBannerController();
    game::PlayField field = game::buildPlayField();
    screens::MainScreens ui = screens::buildMainScreens();
    adverts::buildBannerLayout(*banner, ui);
    if (field.controller) {
        if (ui.easyButton) field.controller->button_easy = &ui.easyButton->gameObject();
        if (ui.hardButton) field.controller->button_difficult = &ui.hardButton->gameObject();
    }
}

}  // namespace scenes
