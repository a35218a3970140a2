// Song list entries and their name scrolling; see SongSelect.h.
#include "screens/SongSelect.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "progress/BestScores.h"
#include "ui/Label.h"
#include "ui/Sprite.h"

// Fills the entry anew, so it can be reused for another song: callbacks, profile and any pending
// remove question are replaced before the labels are set. The play, preview and remove buttons
// only point back here, and their taps reach the stored callbacks through clicked, clickedPreview
// and clickedRemove.
void SongSelect::updateSongInfo(SongProfilePtr sp, Callback playButton, Callback previewButton, Callback removeButton) {
    _onClickedPlay = std::move(playButton);
    _onClickedPreview = std::move(previewButton);
    _onClickedRemove = std::move(removeButton);
    _profile = std::move(sp);
    _askedAt = -1;
    if (button) button->updateButton(this);
    if (preview) preview->updateSongSelect(this);
    // The parameter of the same name hides the member, so this-> is needed to reach the button.
    if (this->removeButton) this->removeButton->updateSongSelect(this);
    const bool mine = _profile && _profile->isPlayerSong();
    if (go_mine) go_mine->setActive(mine);
    // Both are needed: a list that passes no remove callback shows no remove control, even for a
    // player's own song.
    if (go_remove) go_remove->setActive(mine && _onClickedRemove);
    if (go_confirmRemove) go_confirmRemove->setActive(false);
    if (!_profile) {
        engine::Log::error("SongSelect: an entry was filled without a song");
        return;
    }
    if (uiLabel_songName) uiLabel_songName->setText(_profile->name);
    const bool artist = !_profile->artist.empty();
    if (uiLabel_artist) {
        uiLabel_artist->setText(_profile->artist);
        uiLabel_artist->gameObject().setActive(artist);
    }
    if (go_name) {
        engine::Vec3 at = go_name->transform().localPosition();
        at.y = artist ? f_nameYWithArtist : f_nameY;
        go_name->transform().setLocalPosition(at);
    }
    // A height of 0, the default, leaves the label's own height alone.
    if (uiLabel_songName && f_nameHeight > 0) uiLabel_songName->setHeight(artist ? f_nameHeightWithArtist : f_nameHeight);
    if (go_play) go_play->setActive(_profile->canPlay);
    if (go_video) go_video->setActive(!_profile->canPlay);
    // The enum value is taken as fifths of the row, so a value of 2 fills 0.4 of it.
    if (uis_difficulties)
        uis_difficulties->setFillAmount(static_cast<float>(static_cast<int>(_profile->difficulty)) / 5.0f);
    if (uiLabel_best) {
        // Scores are looked up by fileName and difficulty name, not by stateID, which is only a
        // position in the list. No record and a score of 0 both give an empty text.
        const BestScore* best =
            BestScores::find(_profile->fileName, std::string(Quillon::Data::difficultyName(_profile->difficulty)));
        uiLabel_best->setText(best && best->score > 0 ? "BEST " + std::to_string(best->score) : std::string());
    }
    // Comes last because it measures the name's width, which depends on the text and height set
    // above.
    if (songLabelAnimation) songLabelAnimation->checkingDoAnimation();
}

// Locked songs come through here too; what a tap on one does is up to the callback.
void SongSelect::clicked() {
    if (_onClickedPlay) _onClickedPlay(_profile);
    else engine::Log::info("No Action of song select");
}

void SongSelect::clickedPreview() {
    if (_onClickedPreview) _onClickedPreview(_profile);
}

bool SongSelect::isAskingToRemove() const {
    // -1 means no question is open, as 0 is a valid time. Asked at 10 s with confirmSeconds 3, a
    // tap counts up to and including 13 s.
    return _askedAt >= 0 && engine::Time::time() - _askedAt <= confirmSeconds;
}

void SongSelect::clickedRemove() {
    if (!_onClickedRemove || !_profile || !_profile->isPlayerSong()) return;
    if (!isAskingToRemove()) {
        // Removing deletes the song's files: it takes a second tap.
        _askedAt = engine::Time::time();
        if (go_confirmRemove) go_confirmRemove->setActive(true);
        if (go_mine) go_mine->setActive(false);
        return;
    }
    // The question is put away before the callback, which runs last, so nothing here relies on the
    // entry afterwards.
    _askedAt = -1;
    if (go_confirmRemove) go_confirmRemove->setActive(false);
    _onClickedRemove(_profile);
}

void SongRemoveButton::update() {
    // The question goes away by itself when the second tap does not come.
    if (!_ss || !_ss->go_confirmRemove || !_ss->go_confirmRemove->activeSelf() || _ss->isAskingToRemove()) return;
    _ss->go_confirmRemove->setActive(false);
    // The first tap hid this mark to make way for the question, so it returns when the question
    // lapses.
    if (_ss->go_mine && _ss->profile()) _ss->go_mine->setActive(_ss->profile()->isPlayerSong());
}

void SongLabelAnimation::start() {
    _isRunningToOffPanel = false;
    _isRunningInPanel = false;
}

void SongLabelAnimation::checkingDoAnimation() {
    if (!uiLabel_songName) {
        _doAnimation = false;
        return;
    }
    if (uiLabel_songName->width() < kScrollWidth) {
        _doAnimation = false;
        return;
    }
    _doAnimation = true;
    // The name rests for _bufferTime first; the call then only sets a flag, and update does the
    // moving.
    invoke(&SongLabelAnimation::startRunningOffPanel, _bufferTime);
}

void SongLabelAnimation::startRunningOffPanel() { _isRunningToOffPanel = true; }

void SongLabelAnimation::update() {
    if (!_doAnimation || !uiLabel_songName) return;
    // At most one phase moves the name in a frame. During a rest both flags are false and it
    // stands still.
    if (_isRunningToOffPanel) runningToOffPanel();
    else if (_isRunningInPanel) runningInPanel();
}

void SongLabelAnimation::moveLeft(float speed) {
    engine::Transform& t = uiLabel_songName->transform();
    // y and z are set to 0 at each step, so the label's height in the entry must come from a
    // parent node.
    t.setLocalPosition({t.localPosition().x - engine::Time::deltaTime() * speed, 0, 0});
}

void SongLabelAnimation::runningToOffPanel() {
    moveLeft(static_cast<float>(songNameOutSpeed));
    engine::Transform& t = uiLabel_songName->transform();
    // A name 600 wide must pass x = -650, about 8 seconds at 80 units per second, before it jumps
    // to 520.
    if (t.localPosition().x + uiLabel_songName->width() < kOffLeft) {
        t.setLocalPosition({kReenterX, 0, 0});
        _isRunningToOffPanel = false;
        _isRunningInPanel = true;
    }
}

void SongLabelAnimation::runningInPanel() {
    moveLeft(static_cast<float>(songNameInSpeed));
    // The name stops at the first frame at or past 0 and is not snapped back, so it may rest up to
    // one step to the left.
    if (uiLabel_songName->transform().localPosition().x <= 0) {
        _isRunningInPanel = false;
        invoke(&SongLabelAnimation::startRunningOffPanel, _bufferTime);
    }
}
