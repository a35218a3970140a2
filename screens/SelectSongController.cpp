// The song list screen; see SelectSongController.h.
#include "screens/SelectSongController.h"

#include "engine/core/Log.h"
#include "screens/SongSelect.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Tweener.h"
#include "uikit/UITweenerAnimation.h"

void clearChildren(engine::GameObject& parent) {
    const std::vector<engine::GameObject*> children = parent.children();  // copy: destroy edits it
    for (engine::GameObject* child : children) {
        if (child->isDestroyed()) continue;
        child->setActive(false);
        engine::GameObject::destroy(child);
    }
}

void SelectSongController::awake() { _Instance.claim(this); }

void SelectSongController::onDestroy() { _Instance.release(this); }

void SelectSongController::openSongList(const SongProfileList& l_s) {
    // Opened first: a closed list is inactive, and its grid can neither lay out nor measure
    // entries it cannot see.
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    genList(l_s);
    const SongProfilePtr current = CurrentSong::get();
    updateCurrentSongName(current ? current->name : std::string());
    if (uiScrollView_songSelect) uiScrollView_songSelect->resetPosition();
    _isClosing = false;
}

void SelectSongController::closeSongList() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _isClosing = true;
}

void SelectSongController::genList(const SongProfileList& l_sp) {
    if (!uigrid_songList) {
        engine::Log::error("SelectSongController: the song list has no grid to fill");
        return;
    }
    engine::GameObject& grid = uigrid_songList->gameObject();
    clearChildren(grid);
    if (go_noSongs) go_noSongs->setActive(l_sp.empty());
    for (const SongProfilePtr& song : l_sp) {
        engine::GameObject* entry = go_songSelect ? engine::instantiate(go_songSelect, &grid) : nullptr;
        SongSelect* select = entry ? entry->getComponent<SongSelect>() : nullptr;
        if (!select) {
            engine::Log::error("SelectSongController: the entry template makes no SongSelect");
            if (entry) engine::GameObject::destroy(entry);
            break;
        }
        select->updateSongInfo(
            song, [this](SongProfilePtr sp) { clickedPlaySong(std::move(sp)); },
            [this](SongProfilePtr sp) { clickedPreviewSong(std::move(sp)); });
    }
    uigrid_songList->reposition();
}

void SelectSongController::updateCurrentSongName(const std::string& name) {
    if (uiLabel_currentSong) uiLabel_currentSong->setText(name);
    if (ts_currentSong) {
        ts_currentSong->resetToBeginning();
        ts_currentSong->playForward();
    }
}

void SelectSongController::clickedPlaySong(SongProfilePtr sp) {
    if (_isClosing) return;
    OnClickedPlaySong.raise(sp);
    closeSongList();
}

void SelectSongController::clickedPreviewSong(SongProfilePtr sp) {
    if (_isClosing) return;
    OnClickedPreviewSong.raise(sp);
    updateCurrentSongName(sp ? sp->name : std::string());
}
