// GameController: the player's own songs on the song list. An import or a removal changes the
// list file; the song list is then read again (packaged songs first, stateID = position) and the
// entries rebuilt, keeping the selected song where it still exists.
#include "content/MusicController.h"
#include "engine/core/Log.h"
#include "gameplay/GameController.h"
#include "screens/SelectSongController.h"

void GameController::reloadSongProfiles(const std::string& selectFileName) {
    SongListReadResult read = readAllSongProfiles();
    songProfiles = std::move(read.songs);
    SongProfilePtr selected;
    size_t selectedIndex = 0;
    for (size_t i = 0; i < songProfiles.size(); ++i)
        if (songProfiles[i]->fileName == selectFileName) selected = songProfiles[i], selectedIndex = i;
    currentSongProfile = selected ? selected : songProfiles.empty() ? nullptr : songProfiles.front();
    if (auto* list = SelectSongController::GetInstance()) {
        list->genList(songProfiles);
        list->updateCurrentSongName(currentSongProfile ? currentSongProfile->name : std::string());
        if (selected) list->scrollToEntry(selectedIndex);
        if (!read.errors.empty()) list->showMessage(read.errors.front(), true);
    }
}

void GameController::onPlayerSongImported(const std::string& fileName) {
    reloadSongProfiles(fileName);
    if (currentSongProfile && currentSongProfile->fileName == fileName) previewSong(currentSongProfile);
}

void GameController::removePlayerSong(const SongProfilePtr& song) {
    if (!song || !song->isPlayerSong()) return;
    const bool wasSelected = currentSongProfile && currentSongProfile->fileName == song->fileName;
    // Its music may be playing as the preview: the file goes, so the player lets it go first.
    if (musicController && musicController->fileName_data == song->fileName) musicController->stopMusic();
    const std::string error = removePlayerSongFiles(*song);
    auto* list = SelectSongController::GetInstance();
    if (!error.empty()) {
        if (list) list->showMessage(error, true);
        return;
    }
    engine::Log::info("Removed from your songs: " + song->name + " (" + song->fileName + ")");
    reloadSongProfiles(wasSelected || !currentSongProfile ? std::string() : currentSongProfile->fileName);
    if (list) list->showMessage("Removed: " + song->name, false);
}
