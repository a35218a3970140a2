// One entry of a song list: the song's name (scrolling when too wide) with its artist under it
// (when the music's tags named one), its difficulty as a row
// of chillies, the player's best score there (saved with the game data, for the song's
// difficulty), and a play mark (unlocked) or a video mark (locked). Tapping the mark plays the
// song, tapping the entry previews it. The same entry serves the song list and the success
// page's suggestions; whoever fills it says what play and preview do.
//
//   SongSelect           the entry: fills itself from a profile, holds the two callbacks
//   SongButton           the play tap (on the mark)
//   SongPreview          the preview tap (on the entry's body)
//   SongRemoveButton     the remove control of a player's own song: the first tap asks
//                        ("tap again to remove"), a second tap within a few seconds removes
//   SongLabelAnimation   scrolls a name that does not fit: rest, out to the left, jump back
//                        to the right, slide in, rest again
#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "screens/SongProfile.h"
#include "ui/Input.h"

namespace ui {
class Label;
class Sprite;
}

class SongButton;
class SongPreview;
class SongRemoveButton;
class SongLabelAnimation;

class SongSelect : public engine::Behaviour {
public:
    using Callback = std::function<void(SongProfilePtr)>;

    engine::Handle<ui::Label> uiLabel_songName;
    // The artist's line, and the name's node, which moves up to make room for it.
    engine::Handle<ui::Label> uiLabel_artist;
    engine::Handle<engine::GameObject> go_name;
    // Where the name sits and how high it may be, alone and with an artist under it.
    float f_nameY = 0, f_nameYWithArtist = 0;
    float f_nameHeight = 0, f_nameHeightWithArtist = 0;
    engine::Handle<engine::GameObject> go_play;
    engine::Handle<engine::GameObject> go_video;
    engine::Handle<ui::Sprite> uis_difficulties;
    engine::Handle<ui::Label> uiLabel_best;  // "BEST 1234", empty before the song is finished
    engine::Handle<SongButton> button;
    engine::Handle<SongPreview> preview;
    engine::Handle<SongLabelAnimation> songLabelAnimation;
    // The player's own songs: the "yours" mark, the remove control and its question.
    engine::Handle<engine::GameObject> go_mine;
    engine::Handle<engine::GameObject> go_remove;
    engine::Handle<engine::GameObject> go_confirmRemove;
    engine::Handle<SongRemoveButton> removeButton;
    float confirmSeconds = 3.0f;  // how long the question waits for the second tap

    // removeButton (optional): the entry of a player's song shows its remove control and calls it
    // on a confirmed removal.
    void updateSongInfo(SongProfilePtr sp, Callback playButton, Callback previewButton, Callback removeButton = {});
    void clicked();
    void clickedPreview();
    // First tap: ask. A second tap while asking: remove.
    void clickedRemove();
    bool isAskingToRemove() const;

    const SongProfilePtr& profile() const { return _profile; }

private:
    Callback _onClickedPlay;
    Callback _onClickedPreview;
    Callback _onClickedRemove;
    SongProfilePtr _profile;
    float _askedAt = -1.0f;
};

class SongRemoveButton : public engine::Behaviour, public ui::PointerHandler {
public:
    void updateSongSelect(SongSelect* ss) { _ss.reset(ss); }
    void clicked() { if (_ss) _ss->clickedRemove(); }
    void onClick() override { clicked(); }

protected:
    void update() override;

private:
    engine::Handle<SongSelect> _ss;
};

class SongButton : public engine::Behaviour, public ui::PointerHandler {
public:
    void updateButton(SongSelect* ss) { _ss.reset(ss); }
    void clicked() { if (_ss) _ss->clicked(); }
    void onClick() override { clicked(); }

private:
    engine::Handle<SongSelect> _ss;
};

class SongPreview : public engine::Behaviour, public ui::PointerHandler {
public:
    void updateSongSelect(SongSelect* ss) { _ss.reset(ss); }
    void clicked() { if (_ss) _ss->clickedPreview(); }
    void onClick() override { clicked(); }

private:
    engine::Handle<SongSelect> _ss;
};

class SongLabelAnimation : public engine::Behaviour {
public:
    // Names at least this wide (label units) scroll; narrower ones rest.
    static constexpr float kScrollWidth = 500;
    // How far past the left edge the name's end goes before it jumps back, and where to.
    static constexpr float kOffLeft = -50;
    static constexpr float kReenterX = 520;

    engine::Handle<ui::Label> uiLabel_songName;
    int songNameOutSpeed = 80;   // units per second, scrolling out
    int songNameInSpeed = 300;   // units per second, sliding back in

    void checkingDoAnimation();
    void startRunningOffPanel();
    void runningToOffPanel();
    void runningInPanel();

    bool doAnimation() const { return _doAnimation; }
    bool isRunningToOffPanel() const { return _isRunningToOffPanel; }
    bool isRunningInPanel() const { return _isRunningInPanel; }

protected:
    void start() override;
    void update() override;

private:
    void moveLeft(float speed);

    bool _isRunningToOffPanel = false;
    bool _isRunningInPanel = false;
    bool _doAnimation = false;
    float _bufferTime = 1.3f;  // seconds of rest between runs
};
