// The in-game HUD: the tap-to-start prompt (naming the song it starts), the home and settings
// buttons of the title, the pause button of a running stage, the count-down, the score and
// coin counters, the grade of each hit (or MISS) with the combo run under it, and a progress
// bar. While targets stand under the grade, the grade fades so that it never hides them.
//
// It holds no game state: GameController calls its operations and hears its two buttons
// through the static events OnClickedStartGame and OnClickedHome. QUIT on the title ends the
// game as closing the window does; a pad's Start works the pause button while it shows. Parts show and hide through
// the named animations of uitweenerAnimation_root:
//   "open" / "close"                  the whole HUD
//   "openHome" / "closeHome"          the home and settings buttons
//   "openPause" / "closePause"        the pause button
//   "openProgress" / "closeProgress"  the progress bar
//   "countDown"                       a count-down digit pops in
//   "getGrade", "playCombo"           a grade word and the combo run under it
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

namespace ui {
class Label;
class Sprite;
}
class TweenLabel;
class UITweenerAnimation;

enum class InGameViewButtonType : int32_t { Home = 0, StartGame = 1, Pause = 2, Settings = 3, Quit = 4 };

class InGameViewController : public engine::Behaviour {
public:
    static inline engine::Event<> OnClickedHome;
    static inline engine::Event<> OnClickedStartGame;
    static inline engine::Event<> OnClickedPause;

    // The combo label shows runs of at least this many hits in a row.
    static constexpr int kMinComboShown = 2;

    engine::Handle<ui::Label> uiLabel_score, uiLabel_coin;
    engine::Handle<TweenLabel> tl_score, tl_coin;
    engine::Handle<engine::GameObject> go_tapToStart;
    engine::Handle<UITweenerAnimation> uitweenerAnimation_root;
    engine::Handle<ui::Sprite> uis_progressBar;
    engine::Handle<ui::Label> uiLabel_progressBar;
    engine::Handle<ui::Label> uiLabel_grade;
    engine::Handle<ui::Label> uiLabel_countDown;
    engine::Handle<ui::Label> uiLabel_combo;
    engine::Handle<ui::Label> uiLabel_tapToStartSong;  // the song (and difficulty) a tap starts
    engine::Handle<ui::Label> uiLabel_replay;          // shown while a replay plays
    engine::Handle<ui::Label> uiLabel_difficulty;      // the difficulty being played, under the coins
    engine::Handle<engine::GameObject> go_gradeArea;   // holds the grade and the combo
    // The grade's colours: hits and a miss.
    engine::Color gradeColor = engine::Color::rgb(0xFFB347);
    engine::Color missColor = engine::Color::rgb(0xE8412E);
    // The grade area's alpha while targets stand under it, and how fast it gets there.
    float coveredAlpha = 0.15f;
    float gradeFade_perSec = 6;

    static InGameViewController* GetInstance() { return _Instance.get(); }

    void openInGameUI();
    void closeInGameUI();
    void openHomeButton();
    void closeHomeButton();
    void openPauseButton();
    void closePauseButton();
    // Targets stand (or not) where the grade shows: it fades out of their way.
    void setGradeCovered(bool covered);
    bool gradeCovered() const { return _gradeCovered; }
    float gradeAlpha() const { return _gradeAlpha; }
    // The grade area on screen: centre and size in UI units (origin at the screen's centre).
    engine::Vec2 gradeAreaCenter() const;
    engine::Vec2 gradeAreaSize() const { return {760, 230}; }
    void showReplayMark(bool on);
    void openProgressBar();
    void closeProgressBar();
    void updateCountDown(const std::string& s);
    // Puts the count-down's digit in the half of the play field away from y (UI units from
    // the centre, up positive): the next target's place, which the digit must not cover.
    void placeCountDownAwayFrom(float y);
    static constexpr float kCountDownY = 430;
    // The grade word ("PERFECT", "GOOD") and the current run of hits in a row: "x12" under
    // the word from kMinComboShown on, nothing below it.
    void updateGrade(const std::string& s, int combo = 0);
    void openTapToStart(bool b);
    void updateScore(int score);
    void updateCoin(int coin);
    // f from 0 to 1: the bar's fill and "<ceil(f × 100)>% COMPLETED".
    void updateProgress(float f);
    void clicked(InGameViewButtonType type);

    bool isClosing() const { return _isClosing; }
    bool isClosingHome() const { return _isClosingHome; }

protected:
    void awake() override;
    void onDestroy() override;
    void update() override;

private:
    float playAnimation(const char* name);
    void updateTapToStartSong();
    void countLabel(ui::Label* label, TweenLabel* counter, int value);

    bool _isClosing = false;
    bool _isClosingHome = false;
    bool _gradeCovered = false;
    bool _pauseShown = false;
    float _gradeAlpha = 1;
    // What the tap-to-start label shows, to set it again only when it changes.
    const void* _shownSong = nullptr;
    int _shownDifficulty = -1;
    int _shownHudDifficulty = -1;  // what uiLabel_difficulty shows
    static inline Quillon::Utils::InstanceSlot<InGameViewController> _Instance;
};

// One of the HUD's buttons: a click calls clicked(), which hands its type to the HUD.
class InGameViewButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<InGameViewController> controller;
    InGameViewButtonType type = InGameViewButtonType::Home;

    void clicked();
    void onClick() override { clicked(); }
};
