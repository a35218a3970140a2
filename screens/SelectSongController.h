// The song list screen: a scrolling grid with one entry per song, the name of the song being
// previewed above it, and two static events: play a song, preview a song.
//
// Each openSongList rebuilds every entry from the profiles it is given (so a song unlocked
// since shows its play mark). A play tap closes the list; further taps while it closes are
// ignored. Preview taps keep it open. Named animations of uiTweenerAnimation_root: "open",
// "close".
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "screens/SongProfile.h"
#include "utils/Singleton.h"

namespace ui {
class Grid;
class Label;
class ScrollView;
class Tweener;
}
class UITweenerAnimation;

class SelectSongController : public engine::Behaviour {
public:
    static inline engine::Event<SongProfilePtr> OnClickedPlaySong;
    static inline engine::Event<SongProfilePtr> OnClickedPreviewSong;

    engine::Template go_songSelect;  // builds one entry (an object carrying a SongSelect)
    engine::Handle<ui::Grid> uigrid_songList;
    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Label> uiLabel_currentSong;
    engine::Handle<ui::Tweener> ts_currentSong;  // pops the name label when it changes
    engine::Handle<ui::ScrollView> uiScrollView_songSelect;
    // Shown instead of the entries when there is no song to list.
    engine::Handle<engine::GameObject> go_noSongs;

    static SelectSongController* GetInstance() { return _Instance.get(); }

    void openSongList(const SongProfileList& l_s);
    void closeSongList();
    void genList(const SongProfileList& l_sp);
    void updateCurrentSongName(const std::string& name);
    void clickedPlaySong(SongProfilePtr sp);
    void clickedPreviewSong(SongProfilePtr sp);

    bool isClosing() const { return _isClosing; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    bool _isClosing = false;
    static inline Quillon::Utils::InstanceSlot<SelectSongController> _Instance;
};

// Destroys every child of parent now from the layout's point of view: they are deactivated
// (so a grid repositioned at once leaves them out) and removed at the end of the frame.
void clearChildren(engine::GameObject& parent);
