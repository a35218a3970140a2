// Every screen of the main scene under one UI root.
#include "scenes/screens/ScreenBuilders.h"

namespace scenes::screens {

MainScreens buildMainScreens() {
    MainScreens s;
    s.uiRoot = buildUiRoot("Main UI");
    s.hud = buildHud(s.uiRoot, &s);
    s.songList = buildSongList(s.uiRoot);
    s.gameOver = buildGameOverPage(s.uiRoot);
    s.success = buildSuccessPage(s.uiRoot);
    s.saveNotice = buildSaveNotice(s.uiRoot);
    return s;
}

}  // namespace scenes::screens
