// The in-game HUD: the tap-to-start prompt, the home button, the count-down, the score and
// coin counters, the grade of each hit with the combo run under it, and a progress bar.
//
// It holds no game state: GameController calls its operations and hears its two buttons
// through the static events OnClickedStartGame and OnClickedHome. Parts show and hide through
// the named animations of uitweenerAnimation_root:
//   "open" / "close"                  the whole HUD
//   "openHome" / "closeHome"          the home button
//   "openProgress" / "closeProgress"  the progress bar
//   "countDown"                       a count-down digit pops in
//   "getGrade", "playCombo"           a grade word and the combo run under it
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

namespace ui {
class Label;
class Sprite;
}
class TweenLabel;
class UITweenerAnimation;

enum class InGameViewButtonType : int32_t { Home = 0, StartGame = 1 };

class InGameViewController : public engine::Behaviour {
public:
    static inline engine::Event<> OnClickedHome;
    static inline engine::Event<> OnClickedStartGame;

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

    static InGameViewController* GetInstance() { return _Instance.get(); }

    void openInGameUI();
    void closeInGameUI();
    void openHomeButton();
    void closeHomeButton();
    void openProgressBar();
    void closeProgressBar();
    void updateCountDown(const std::string& s);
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

private:
    float playAnimation(const char* name);
    void countLabel(ui::Label* label, TweenLabel* counter, int value);

    bool _isClosing = false;
    bool _isClosingHome = false;
    static inline Quillon::Utils::InstanceSlot<InGameViewController> _Instance;
};

// One of the HUD's two buttons: a click calls clicked(), which hands its type to the HUD.
class InGameViewButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<InGameViewController> controller;
    InGameViewButtonType type = InGameViewButtonType::Home;

    void clicked();
    void onClick() override { clicked(); }
};
