// The game-over page: after a miss it offers a continue for countDownTime seconds while a
// counter ring empties (one pulse of the number per whole second), shows the "No thanks"
// choice after showNoThanksDelay seconds, and when the offer ends (time up, or "No") swaps the
// counter for the plain choices, home and retry.
//
// Every choice is a static event; the page never acts on the game. The scene wires the
// count-down tween (tweenValue) to updateCounter while it runs and to countDownFinish at 0.
// Named animations of uiTweenerAnimation_root:
//   "open", "close"           the page
//   "openCounter"             the counter ring and the continue button come in
//   "openNo"                  the "No thanks" choice appears
//   "closeCounter"            the counter and the continue button leave
//   "openGameOver"            home and retry come in (and watch, when the run was kept)
// The back key declines the offer while it runs, and takes the home choice after. At the foot
// of the card, under both, showRun tells the run: the song and difficulty, the score, how far
// into the song it got and the best to beat.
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
class Tweener;
}
class TweenValue;
class UITweenerAnimation;

enum class GameOverPageButtonType : int32_t { Continue = 0, No = 1, Home = 2, Retry = 3, Watch = 4 };

class GameOverPageController : public engine::Behaviour {
public:
    static inline engine::Event<> OnClickedContinue;
    static inline engine::Event<> OnClickedSkip;
    static inline engine::Event<> OnClickedHome;
    static inline engine::Event<> OnClickedRetry;
    static inline engine::Event<> OnClickedWatch;

    engine::Handle<ui::Sprite> uis_counter;
    engine::Handle<ui::Label> uiLabel_counter;
    float countDownTime = 10;     // seconds of continue offer
    float showNoThanksDelay = 3;  // seconds before "No thanks" shows
    engine::Handle<TweenValue> tweenValue;
    engine::Handle<ui::Tweener> ts_counter;  // pulses the counter when its number changes
    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<engine::GameObject> go_watch;  // the watch choice: shown when there is a run to watch
    engine::Handle<ui::Label> uiLabel_song;    // "Greensleeves · HARD"
    engine::Handle<ui::Label> uiLabel_result;  // "SCORE 420 · 35% OF THE SONG · BEST 900"

    static GameOverPageController* GetInstance() { return _Instance.get(); }

    void openGameOver();
    // f: seconds left of the offer.
    void updateCounter(float f);
    void openNoThanks();
    void countDownFinish();
    void clickedSkip() { countDownFinish(); }
    void closeGameover();
    void setCanWatch(bool canWatch);
    // progress: 0..1 of the song's targets passed; best: the best score to beat (0: none yet).
    void showRun(const std::string& songAndDifficulty, int score, float progress, int best);
    void clicked(GameOverPageButtonType type);

    bool isClosingCountDown() const { return _isClosingCountDown; }
    bool isClosingPage() const { return _isClosingPage; }
    bool countDownFinished() const { return _countDownFinished; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    bool _isClosingCountDown = false;
    bool _isClosingPage = false;
    bool _countDownFinished = false;
    engine::Subscription _backStep;
    static inline Quillon::Utils::InstanceSlot<GameOverPageController> _Instance;
};

class GameOverPageButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<GameOverPageController> controller;
    GameOverPageButtonType type = GameOverPageButtonType::Continue;

    void clicked();
    void onClick() override { clicked(); }
};
