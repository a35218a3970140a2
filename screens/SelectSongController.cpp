// The song list screen; see SelectSongController.h.
#include "screens/SelectSongController.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "screens/SongImportJob.h"
#include "screens/BackStack.h"
#include "screens/DifficultyButton.h"
#include "screens/SongSelect.h"
#include "ui/Sprite.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Tweener.h"
#include "uikit/UITweenerAnimation.h"

void clearChildren(engine::GameObject& parent) {
    const std::vector<engine::GameObject*> children = parent.children();  // copy: destroy edits it
    for (engine::GameObject* child : children) {
        if (child->isDestroyed()) continue;
        // A destroyed child can still be among the children, as the check above shows, so each one
        // is switched off first and does not stand among the new entries.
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
    // After genList(), so the view returns to the top of the new entries and not of the old ones.
    if (uiScrollView_songSelect) uiScrollView_songSelect->resetPosition();
    _isClosing = false;
    // The back step lasts as long as _backStep holds it; closeSongList() resets it, so the back
    // key reaches this list only while it is open.
    _backStep = BackStack::push([this] { clickedBack(); });
}

void SelectSongController::closeSongList() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _isClosing = true;
    _backStep.reset();
}

void SelectSongController::clickedBack() {
    if (_isClosing) return;
    // Only reports the wish to go back. The list stays open until closeSongList() is called.
    OnClickedBack.raise();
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
            // The same template serves every song, so the rest would fail too. The entries made so
            // far stay, and the layout and the event below still follow.
            break;
        }
        // Each entry gets its song and three callbacks that lead back to this controller, where
        // the closing check and the events are.
        select->updateSongInfo(
            song, [this](SongProfilePtr sp) { clickedPlaySong(std::move(sp)); },
            [this](SongProfilePtr sp) { clickedPreviewSong(std::move(sp)); },
            [this](SongProfilePtr sp) { clickedRemoveSong(std::move(sp)); });
    }
    // Laid out once, after the last entry is in place, and before OnListBuilt, so whoever hears
    // the event finds the entries in position.
    uigrid_songList->reposition();
    OnListBuilt.raise(l_sp);
}

void SelectSongController::scrollToEntry(size_t index) {
    if (!uiScrollView_songSelect || !uigrid_songList) return;
    // Starting from the top makes the move below an absolute one; without it the offset would add
    // to wherever the list was scrolled.
    uiScrollView_songSelect->resetPosition();
    // With cells 100 high, entry 3 moves the content by 300. Near the end of the list that can be
    // too far, and the next line brings the content back within its bounds.
    uiScrollView_songSelect->moveRelative({0, static_cast<float>(index) * uigrid_songList->cellHeight, 0});
    uiScrollView_songSelect->restrictWithinBounds(true);
}

void SelectSongController::updateCurrentSongName(const std::string& name) {
    if (uiLabel_currentSong) uiLabel_currentSong->setText(name);
    if (ts_currentSong) {
        // Rewound first so that the tween runs from its start each time, even if the last run has
        // not finished.
        ts_currentSong->resetToBeginning();
        ts_currentSong->playForward();
    }
}

void SelectSongController::clickedPlaySong(SongProfilePtr sp) {
    // Entries can still be tapped during the closing animation; this keeps a second tap from
    // starting another song.
    if (_isClosing) return;
    OnClickedPlaySong.raise(sp);
    closeSongList();
}

void SelectSongController::clickedPreviewSong(SongProfilePtr sp) {
    if (_isClosing) return;
    OnClickedPreviewSong.raise(sp);
    // Unlike a play tap, a preview leaves the list open and only changes the name shown as
    // current.
    updateCurrentSongName(sp ? sp->name : std::string());
}

void SelectSongController::clickedRemoveSong(SongProfilePtr sp) {
    if (_isClosing || !sp || !sp->isPlayerSong()) return;
    // The entry itself stays on the screen until genList() builds the list again.
    OnClickedRemoveSong.raise(sp);
}

// ---- the player's own songs ---------------------------------------------------------------------

namespace {

// The panel's line sits above the bar while the bar shows.
constexpr float kTextAboveBar = 24;
// The panel's text: one line over the bar, or a message of up to two lines on its own.
constexpr float kLineHeight = 48, kMessageHeight = 104;

const char* stageText(const std::string& stage) {
    if (stage == "read") return "Reading the music";
    if (stage == "analyse") return "Finding the beat";
    if (stage == "chart") return "Writing the chart";
    // Any stage other than the three above, an unknown one included, reads as packing.
    return "Packing the song";
}

std::string fileNameOf(const std::string& path) {
    // "/music/a.mp3" gives "a.mp3"; a path with no slash comes back whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool SelectSongController::isOpen() const {
    // The object stays active while the closing animation runs, so being active is not enough:
    // _isClosing rules that time out.
    return uiTweenerAnimation_root && uiTweenerAnimation_root->gameObject().activeInHierarchy() && !_isClosing;
}

void SelectSongController::onEnable() {
    // Held only while the component is enabled; onDisable() drops it, so the callback does not use
    // this controller after that.
    _dropSubscription = engine::Platform::OnFileDropped.subscribe([this](const std::string& path) {
        if (isOpen()) importMusicFile(path);
        else engine::Log::info("A file was dropped outside the song list: open the song list to import music");
    });
}

void SelectSongController::onDisable() { _dropSubscription.reset(); }

void SelectSongController::importMusicFile(const std::string& path) {
    // A folder stands for its music files; files dropped while others import wait their turn.
    std::vector<std::string> files;
    try {
        files = songimport::musicFilesFor(path);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("Import refused: ") + e.what());
        // A running import owns the panel, so a refusal then goes only to the log and does not
        // cover the progress.
        if (!_import) showMessage(e.what(), true);
        return;
    }
    if (files.empty()) {
        engine::Log::info("No music files in " + path);
        if (!_import) showMessage("No music files in " + fileNameOf(path) + " (MP3, OGG Vorbis, FLAC or WAV)", true);
        return;
    }
    for (std::string& f : files) _importQueue.push_back(std::move(f));
    // Files dropped during a batch join it: "1 of 2" becomes "1 of 5" when three more arrive.
    _batch.total += static_cast<int>(files.size());
    // If an import is running, onImportDone() takes the next file from the queue itself.
    if (!_import) startNextImport();
}

// The queue must not be empty, since front() is read without a check; both callers make sure of
// that.
void SelectSongController::startNextImport() {
    const std::string path = std::move(_importQueue.front());
    _importQueue.pop_front();
    engine::Log::info("Importing " + path +
                      (_batch.total > 1 ? " (" + std::to_string(_batch.finished + 1) + " of " + std::to_string(_batch.total) + ")"
                                        : std::string()));
    // The job may finish after this controller is gone, so the callback holds a handle and tests
    // it instead of capturing this.
    engine::Handle<SelectSongController> self(this);
    _import = SongImportJob::start(path, [self](const SongImportJob& job) {
        if (self) self->onImportDone(job);
    });
    _messageUntil = -1;
    // No percent shown is -1, so the next update() writes the label even at 0%.
    _shownPercent = -1;
    _shownStage.clear();
    showProgress(0, batchPrefix() + std::string(stageText("read")) + "...");
}

// "2 of 5  ·  " while a batch of several imports, else nothing.
std::string SelectSongController::batchPrefix() const {
    if (_batch.total <= 1) return {};
    // The finished count leaves out the running file, hence the 1: with two of five done, the
    // third reads "3 of 5".
    return std::to_string(_batch.finished + 1) + " of " + std::to_string(_batch.total) + "  \xC2\xB7  ";
}

void SelectSongController::onImportDone(const SongImportJob& job) {
    // Moving the job out empties _import, so the next import can take its place, while keep holds
    // the job alive until this method ends, because the job reference is used throughout.
    std::shared_ptr<SongImportJob> keep = std::move(_import);
    ++_batch.finished;
    const bool several = _batch.total > 1;
    if (!job.result()) {
        ++_batch.failed;
        engine::Log::error("Import failed: " + job.error());
        if (!several) {
            // The file's name is enough on the screen: the reason names it without its folders.
            const std::string name = fileNameOf(job.musicPath());
            std::string why = job.error();
            const std::string& path = job.musicPath();
            for (size_t at = path.empty() ? std::string::npos : why.find(path); at != std::string::npos; at = why.find(path, at))
                why.replace(at, path.size(), name);
            showMessage("Could not add " + name + ": " + why, true);
        }
    } else {
        const songimport::ImportResult& r = *job.result();
        if (!r.listWarning.empty()) engine::Log::error(r.listWarning);
        engine::Log::info((r.alreadyImported ? "Already in your songs: " : "Added to your songs: ") + r.song.name + " (" +
                          r.song.fileName + ")");
        ++(r.alreadyImported ? _batch.known : _batch.added);
        // In a batch the single results go only to the log; the player gets one summary at the
        // end.
        if (!several) showMessage((r.alreadyImported ? "Already in your songs: " : "Added: ") + r.song.name, false);
        // Raised for a song that was already there as well, not only for a new one.
        OnSongImported.raise(r.song.fileName);
    }
    if (!_importQueue.empty()) {
        startNextImport();
        // Returns before the reset below, so the counts carry on through the whole batch.
        return;
    }
    if (several) {
        // Five files with three new, one known and one failed read "Added 3  ·  already yours 1  ·
        // not added 1 (see the log)". The last two parts are left out when their count is zero.
        std::string summary = "Added " + std::to_string(_batch.added);
        if (_batch.known) summary += "  \xC2\xB7  already yours " + std::to_string(_batch.known);
        if (_batch.failed) summary += "  \xC2\xB7  not added " + std::to_string(_batch.failed) + " (see the log)";
        engine::Log::info("Import of " + std::to_string(_batch.total) + " files: " + summary);
        showMessage(summary, _batch.failed > 0);
    }
    // The next drop starts a new batch, counted from zero.
    _batch = {};
}

void SelectSongController::showProgress(float fraction, const std::string& text) {
    if (go_import) go_import->setActive(true);
    if (go_importBar) go_importBar->setActive(true);
    if (uis_importProgress) uis_importProgress->setFillAmount(fraction);
    if (uiLabel_import) {
        uiLabel_import->transform().setLocalPosition({0, kTextAboveBar, 0});
        uiLabel_import->setHeight(kLineHeight);
    }
    if (uiLabel_import) uiLabel_import->setText(text);
}

void SelectSongController::showMessage(const std::string& text, bool isError) {
    if (go_import) go_import->setActive(true);
    if (go_importBar) go_importBar->setActive(false);
    if (uiLabel_import) {
        uiLabel_import->transform().setLocalPosition({0, 0, 0});  // alone on the panel: centred
        uiLabel_import->setHeight(kMessageHeight);                 // two lines, before it shrinks
        uiLabel_import->setText(text);
        uiLabel_import->setColor(isError ? engine::Color::rgb(0xFF8A80) : engine::Color::rgb(0xFFF4DC));
    }
    // update() hides the panel once this time has passed, unless an import is running.
    _messageUntil = engine::Time::time() + messageSeconds;
}

void SelectSongController::update() {
    const SongProfilePtr current = CurrentSong::get();
    const int difficulty = current ? static_cast<int>(current->difficulty) : -1;
    if (uiLabel_nowPlaying && difficulty != _shownDifficulty) {  // only when it changes
        _shownDifficulty = difficulty;
        uiLabel_nowPlaying->setText(current ? "NOW PLAYING  \xC2\xB7  " + difficultyCaption(current->difficulty)
                                            : std::string("NOW PLAYING"));
    }
    if (_import) {
        // A window shows the worker's progress as it goes. A headless run shows the stage it started
        // with until the result lands: what a frame shows must not depend on how far a thread got.
        const float fraction = engine::Engine::headless() ? 0.0f : _import->progress();
        const std::string stage = engine::Engine::headless() ? "read" : _import->stage();
        if (uis_importProgress) uis_importProgress->setFillAmount(fraction);
        if (uiLabel_import) {
            // The label may still have the error colour of an earlier message, and showProgress()
            // does not set a colour.
            uiLabel_import->setColor(engine::Color::rgb(0xFFF4DC));
            // Cut, not rounded: 0.999 shows 99%, so 100% appears only when the fraction reaches 1.
            const int percent = static_cast<int>(fraction * 100.0f);
            // Set only when it changes: an idle frame does not allocate.
            if (percent != _shownPercent || stage != _shownStage) {
                _shownPercent = percent;
                _shownStage = stage;
                uiLabel_import->setText(batchPrefix() + stageText(stage) + "...  " + std::to_string(percent) + "%");
            }
        }
        // The message timer below is not looked at during an import, so it cannot hide the
        // progress.
        return;
    }
    // A negative _messageUntil means that no message is waiting to be hidden.
    if (_messageUntil >= 0 && engine::Time::time() >= _messageUntil) {
        _messageUntil = -1;
        if (go_import) go_import->setActive(false);
    }
}
