// The song list screen: a scrolling grid with one entry per song, the name of the song being
// previewed above it, and two static events: play a song, preview a song.
//
// Each openSongList rebuilds every entry from the profiles it is given (so a song unlocked
// since shows its play mark). A play tap closes the list; further taps while it closes are
// ignored. Preview taps keep it open. Named animations of uiTweenerAnimation_root: "open",
// "close".
//
// The player's own songs: a music file dropped onto the window while the list is open is
// imported on a worker (SongImportJob) with a progress bar; when it is done OnSongImported says
// which song was added (GameController rebuilds the list and selects it), and a failure is shown
// with its reason. A player's song's entry has a remove control; its second tap raises
// OnClickedRemoveSong.
//
// The back control (and the back key) raises OnClickedBack while the list is open.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "screens/SongProfile.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

namespace ui {
class Grid;
class Label;
class ScrollView;
class Sprite;
class Tweener;
}
class UITweenerAnimation;
class SongImportJob;

class SelectSongController : public engine::Behaviour {
public:
    static inline engine::Event<SongProfilePtr> OnClickedPlaySong;
    static inline engine::Event<SongProfilePtr> OnClickedPreviewSong;
    // A player's song was added (its fileName) or is to be removed.
    static inline engine::Event<const std::string&> OnSongImported;
    static inline engine::Event<SongProfilePtr> OnClickedRemoveSong;
    // Raised with the songs each time the entries have been built (the song roulette listens).
    static inline engine::Event<const SongProfileList&> OnListBuilt;
    static inline engine::Event<> OnClickedBack;

    engine::Template go_songSelect;  // builds one entry (an object carrying a SongSelect)
    engine::Handle<ui::Grid> uigrid_songList;
    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Label> uiLabel_currentSong;
    engine::Handle<ui::Label> uiLabel_nowPlaying;  // "NOW PLAYING · EASY": the difficulty chosen
    engine::Handle<ui::Tweener> ts_currentSong;  // pops the name label when it changes
    engine::Handle<ui::ScrollView> uiScrollView_songSelect;
    // Shown instead of the entries when there is no song to list.
    engine::Handle<engine::GameObject> go_noSongs;
    // The import panel: its stage or message text and its progress bar (a filled sprite).
    engine::Handle<engine::GameObject> go_import;
    engine::Handle<ui::Label> uiLabel_import;
    engine::Handle<ui::Sprite> uis_importProgress;
    engine::Handle<engine::GameObject> go_importBar;  // the bar's object: hidden while a message shows
    float messageSeconds = 6.0f;  // how long a message (added, failed) stays

    static SelectSongController* GetInstance() { return _Instance.get(); }

    void openSongList(const SongProfileList& l_s);
    void closeSongList();
    void genList(const SongProfileList& l_sp);
    void updateCurrentSongName(const std::string& name);
    // Scrolls the list so that the entry at index shows (as far as the list's ends allow).
    void scrollToEntry(size_t index);
    void clickedPlaySong(SongProfilePtr sp);
    void clickedPreviewSong(SongProfilePtr sp);
    void clickedRemoveSong(SongProfilePtr sp);

    // Imports a music file into the player's songs, showing the progress. Ignored (with a message)
    // while another import runs or the list is not open.
    void importMusicFile(const std::string& path);
    bool isImporting() const { return static_cast<bool>(_import); }
    // A line on the import panel for messageSeconds: what was added, or what went wrong.
    void showMessage(const std::string& text, bool isError);
    void clickedBack();

    bool isClosing() const { return _isClosing; }
    bool isOpen() const;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;

private:
    void onImportDone(const SongImportJob& job);
    void startNextImport();
    void showProgress(float fraction, const std::string& text);
    std::string batchPrefix() const;

    bool _isClosing = false;
    std::shared_ptr<SongImportJob> _import;
    // Dropped files (a folder gives all its music files) wait here and are imported one by one;
    // the batch counts them for the progress line ("2 of 5") and the summary at its end.
    std::deque<std::string> _importQueue;
    struct ImportBatch {
        int total = 0, finished = 0, added = 0, known = 0, failed = 0;
    } _batch;
    float _messageUntil = -1.0f;
    int _shownPercent = -1;
    int _shownDifficulty = -2;  // what uiLabel_nowPlaying shows (-1: no song)
    std::string _shownStage;
    engine::Subscription _dropSubscription;
    engine::Subscription _backStep;
    static inline Quillon::Utils::InstanceSlot<SelectSongController> _Instance;
};

// The song list's back control.
class SongListBackButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<SelectSongController> controller;
    void onClick() override {
        if (controller) controller->clickedBack();
    }
};

// Destroys every child of parent now from the layout's point of view: they are deactivated
// (so a grid repositioned at once leaves them out) and removed at the end of the frame.
void clearChildren(engine::GameObject& parent);
