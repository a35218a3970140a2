// The in-game HUD; see InGameViewController.h.
#include "screens/InGameViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "screens/DifficultyButton.h"
#include "screens/PauseOverlayController.h"
#include "screens/SettingsPageController.h"
#include "screens/SongProfile.h"
#include "ui/Label.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "uikit/TweenComponents.h"
#include "uikit/UITweenerAnimation.h"

void InGameViewController::awake() { _Instance.claim(this); }

void InGameViewController::onDestroy() { _Instance.release(this); }

float InGameViewController::playAnimation(const char* name) {
    // Without a root animation nothing plays and the result is 0, so the open and close methods
    // still run on a HUD that has none; their flags change either way.
    return uitweenerAnimation_root ? uitweenerAnimation_root->Play(name, true, true) : 0.0f;
}

void InGameViewController::openInGameUI() {
    if (uitweenerAnimation_root) uitweenerAnimation_root->EnableAndPlay("open", true, true);
    _isClosing = false;
}

void InGameViewController::closeInGameUI() {
    if (uitweenerAnimation_root) uitweenerAnimation_root->PlayAndDisable("close", true, true);
    // Set at once, not when the animation ends: from here on clicked() drops every button until
    // openInGameUI() clears the flag.
    _isClosing = true;
}

void InGameViewController::openHomeButton() {
    playAnimation("openHome");
    _isClosingHome = false;
}

void InGameViewController::closeHomeButton() {
    playAnimation("closeHome");
    // While this is set, clicked() ignores Home and Settings, which slide away together.
    // StartGame, Pause and Quit do not look at it.
    _isClosingHome = true;
}

void InGameViewController::openPauseButton() {
    playAnimation("openPause");
    // Lets update() accept the pause key. closePauseButton() clears it, so the key works only
    // while the button is meant to show.
    _pauseShown = true;
}

void InGameViewController::closePauseButton() {
    playAnimation("closePause");
    _pauseShown = false;
}

void InGameViewController::setGradeCovered(bool covered) { _gradeCovered = covered; }

engine::Vec2 InGameViewController::gradeAreaCenter() const {
    if (!go_gradeArea) return {0, 550};
    const engine::Vec3 p = go_gradeArea->transform().position();
    return {p.x, p.y};
}

void InGameViewController::showReplayMark(bool on) {
    if (uiLabel_replay) uiLabel_replay->gameObject().setActive(on);
}

void InGameViewController::update() {
    // The grade area eases toward its alpha on real time (a paused stage keeps its HUD live).
    const float target = _gradeCovered ? coveredAlpha : 1.0f;
    // An exact float comparison is enough here, because min and max below stop on the target
    // itself and never step past it.
    if (_gradeAlpha != target) {
        // With the default 6 per second, a frame of 1/60 s moves the alpha by 0.1. Fading from 1
        // to 0.15 takes nine such frames: eight reach 0.2, and the ninth would give 0.1 but is
        // held at 0.15.
        const float step = gradeFade_perSec * engine::Time::unscaledDeltaTime();
        _gradeAlpha = _gradeAlpha < target ? std::min(target, _gradeAlpha + step) : std::max(target, _gradeAlpha - step);
        // The alpha advances even with no grade area or panel to apply it to, so gradeAlpha()
        // reports the same fade.
        if (go_gradeArea)
            if (auto* panel = go_gradeArea->getComponent<ui::Panel>()) panel->setAlpha(_gradeAlpha);
    }
    updateTapToStartSong();
    if (_pauseShown && engine::Input::keyPressed(engine::Key::Pause)) {
        const PauseOverlayController* overlay = PauseOverlayController::GetInstance();
        // While the overlay is open the key must not ask for a second pause. Going through
        // clicked() also makes a closing HUD ignore the key, as it ignores a tap.
        if (!overlay || !overlay->isOpen()) clicked(InGameViewButtonType::Pause);
    }
    // The difficulty under the coins: set only when it changes (an idle frame does not allocate).
    const SongProfilePtr song = CurrentSong::get();
    // -1 stands for no song. It is also the starting value of _shownHudDifficulty, so the label is
    // left alone until a first song is chosen.
    const int difficulty = song ? static_cast<int>(song->difficulty) : -1;
    if (uiLabel_difficulty && difficulty != _shownHudDifficulty) {
        _shownHudDifficulty = difficulty;
        uiLabel_difficulty->setText(song ? difficultyCaption(song->difficulty) : std::string());
    }
}

void InGameViewController::updateTapToStartSong() {
    // Leaves before anything is recorded as shown, so a song chosen while the prompt is hidden is
    // still written on the first update after it appears.
    if (!uiLabel_tapToStartSong || !go_tapToStart || !go_tapToStart->activeInHierarchy()) return;
    const SongProfilePtr song = CurrentSong::get();
    const int difficulty = song ? static_cast<int>(song->difficulty) : -1;
    if (song.get() == _shownSong && difficulty == _shownDifficulty) return;
    // Kept as a bare address for comparison only; it is never dereferenced and does not keep the
    // song alive.
    _shownSong = song.get();
    _shownDifficulty = difficulty;
    uiLabel_tapToStartSong->setText(
        song ? song->name + "  \xC2\xB7  " + difficultyCaption(song->difficulty) : std::string());
}

void InGameViewController::openProgressBar() { playAnimation("openProgress"); }

void InGameViewController::closeProgressBar() { playAnimation("closeProgress"); }

void InGameViewController::placeCountDownAwayFrom(float y) {
    // A target at y = 200 sends the digit to -430. One at y = -200, or exactly in the middle,
    // sends it to 430.
    if (uiLabel_countDown) uiLabel_countDown->transform().setLocalPosition({0, y > 0 ? -kCountDownY : kCountDownY, 0});
}

void InGameViewController::updateCountDown(const std::string& s) {
    if (uiLabel_countDown) uiLabel_countDown->setText(s);
    playAnimation("countDown");
}

void InGameViewController::updateGrade(const std::string& s, int combo) {
    if (uiLabel_grade) {
        uiLabel_grade->setText(s);
        uiLabel_grade->setColor(s == "MISS" ? missColor : gradeColor);
    }
    playAnimation("getGrade");
    // A run shorter than kMinComboShown is not a combo yet: the label stays empty.
    const bool show = combo >= kMinComboShown;
    if (uiLabel_combo) uiLabel_combo->setText(show ? "x" + std::to_string(combo) : std::string());
    if (show) playAnimation("playCombo");
}

void InGameViewController::openTapToStart(bool b) {
    if (go_tapToStart) go_tapToStart->setActive(b);
}

void InGameViewController::updateScore(int score) { countLabel(uiLabel_score.get(), tl_score.get(), score); }

void InGameViewController::updateCoin(int coin) { countLabel(uiLabel_coin.get(), tl_coin.get(), coin); }

// Counts the label from the number it shows to value. The counters are the only writers of
// these labels, so their text is a plain integer; anything else is reported and counted from 0
// rather than stopping the count.
void InGameViewController::countLabel(ui::Label* label, TweenLabel* counter, int value) {
    // Both are needed: the label gives the starting number and the tween does the counting.
    if (!label || !counter) {
        engine::Log::error("InGameViewController: a counter label or its tween is missing from the HUD");
        return;
    }
    const std::string& text = label->text();
    int shown = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shown);
    // Parsing must succeed and use up the whole text. "12a" yields 12 but stops before the "a", so
    // it is refused, as are an empty label and a number too big for an int.
    if (ec != std::errc() || end != text.data() + text.size()) {
        engine::Log::error("InGameViewController: the counter label '" + label->gameObject().name() +
                           "' shows '" + text + "', not a whole number; counting from 0");
        shown = 0;
    }
    // Starting from the text on screen lets a new value arrive in the middle of a count: a label
    // that has reached 40 on its way to 100 goes from 40 to 150 without a jump.
    counter->from = static_cast<float>(shown);
    counter->to = static_cast<float>(value);
    counter->resetToBeginning();
    counter->playForward();
}

void InGameViewController::updateProgress(float f) {
    // Clamped before both uses, so the bar and the caption agree for values out of range.
    f = std::clamp(f, 0.0f, 1.0f);
    if (uis_progressBar) uis_progressBar->setFillAmount(f);
    // A hair below each whole percent so that float noise (0.3f is 0.300000012) does not
    // round a whole percent up to the next one.
    const int percent = static_cast<int>(std::ceil(static_cast<double>(f) * 100.0 - 1e-4));
    if (uiLabel_progressBar) uiLabel_progressBar->setText(std::to_string(percent) + "% COMPLETED");
}

void InGameViewController::clicked(InGameViewButtonType type) {
    if (_isClosing) return;
    // Only StartGame and Home leave the switch by break and go on to close the home buttons; the
    // other choices return and leave them as they are.
    switch (type) {
        case InGameViewButtonType::StartGame:
            OnClickedStartGame.raise();
            openTapToStart(false);
            break;
        case InGameViewButtonType::Home:
            if (_isClosingHome) return;
            OnClickedHome.raise();
            // Sets _isClosing, so a second tap on Home cannot raise the event again while the HUD
            // goes away.
            closeInGameUI();
            break;
        case InGameViewButtonType::Pause:
            OnClickedPause.raise();
            return;
        case InGameViewButtonType::Settings:
            if (_isClosingHome) return;
            if (auto* settings = SettingsPageController::GetInstance()) settings->openSettings();
            return;
        case InGameViewButtonType::Quit:
            engine::Log::info("QUIT on the title: quitting");
            engine::Engine::requestQuit();
            return;
        default:
            return;
    }
    closeHomeButton();
}

void InGameViewButton::clicked() {
    if (controller) controller->clicked(type);
    else engine::Log::warning("InGameViewButton '" + gameObject().name() + "' has no HUD to report to");
}
