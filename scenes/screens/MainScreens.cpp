// Every screen of the main scene under one UI root, with the app's keys and tap sounds.
#include "scenes/screens/ScreenBuilders.h"
#include "screens/BackStack.h"

namespace scenes::screens {

MainScreens buildMainScreens() {
    MainScreens s;
    s.uiRoot = buildUiRoot("Main UI");
    s.hud = buildHud(s.uiRoot, &s);
    s.songList = buildSongList(s.uiRoot);
    s.gameOver = buildGameOverPage(s.uiRoot);
    s.success = buildSuccessPage(s.uiRoot);
    s.saveNotice = buildSaveNotice(s.uiRoot);
    s.pause = buildPauseOverlay(s.uiRoot);
    s.settings = buildSettingsPage(s.uiRoot);
    s.calibration = buildCalibration(s.uiRoot);
    s.firstRunHint = buildFirstRunHint(s.uiRoot);
    s.uiRoot->addComponent<AppControls>();
    s.toast = buildMessageToast(s.uiRoot);
    return s;
}

}  // namespace scenes::screens
