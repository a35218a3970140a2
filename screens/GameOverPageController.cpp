// The game-over page; see GameOverPageController.h.
#include "screens/GameOverPageController.h"

#include <algorithm>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "screens/BackStack.h"
#include "ui/Label.h"
#include "ui/Sprite.h"
#include "ui/Tweener.h"
#include "uikit/TweenComponents.h"
#include "uikit/UITweenerAnimation.h"

// Runs the continue offer, then the plain choices, and reports each accepted click as an event.
// openGameOver clears the flags and starts the tween whose value updateCounter draws;
// countDownFinish ends the offer. _isClosingCountDown then shuts off Continue and No, while
// _isClosingPage, set by closeGameover, shuts off Home, Retry and Watch. No choice closes the page
// by itself.
void GameOverPageController::awake() { _Instance.claim(this); }

void GameOverPageController::onDestroy() { _Instance.release(this); }

void GameOverPageController::openGameOver() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    if (tweenValue) {
        // Start value and duration are the same number, so on an even curve the tween's value is
        // the seconds left.
        tweenValue->from = countDownTime;
        tweenValue->to = 0;
        tweenValue->duration = countDownTime;
        tweenValue->resetToBeginning();
        tweenValue->playForward();
    } else {
        engine::Log::error("GameOverPageController: no count-down tween; the continue offer will not run out");
    }
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("openCounter", true, true);
    // Drops a call still pending from an earlier opening, which would show "No thanks" too soon.
    cancelInvoke(&GameOverPageController::openNoThanks);
    invoke(&GameOverPageController::openNoThanks, showNoThanksDelay);
    _countDownFinished = false;
    _isClosingCountDown = false;
    _isClosingPage = false;
    _backStep = BackStack::push([this] {
        // The flag is read when the key is pressed, not when the page opens, so one subscription
        // serves both phases.
        clicked(_isClosingCountDown ? GameOverPageButtonType::Home : GameOverPageButtonType::No);
    });
}

void GameOverPageController::setCanWatch(bool canWatch) {
    if (go_watch) go_watch->setActive(canWatch);
}

void GameOverPageController::updateCounter(float f) {
    if (uis_counter) uis_counter->setFillAmount(countDownTime > 0 ? f / countDownTime : 0.0f);
    // Rounded up, so 9.2 shows 10, 0.4 shows 1, and 0 appears only when the time is up.
    const std::string text = std::to_string(static_cast<int>(std::ceil(f)));
    if (!uiLabel_counter) return;
    // Must compare before setText below, or the texts would always match and the number would
    // never pulse.
    if (uiLabel_counter->text() != text && ts_counter) {
        ts_counter->resetToBeginning();
        ts_counter->playForward();
    }
    uiLabel_counter->setText(text);
}

void GameOverPageController::openNoThanks() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("openNo", true, true);
}

void GameOverPageController::countDownFinish() {
    // After "No" the tween may still run down to 0 and call this again; the guard keeps the
    // animations from playing twice.
    if (_countDownFinished) return;
    // The offer is over: a "No thanks" still waiting to appear has nothing left to decline.
    cancelInvoke(&GameOverPageController::openNoThanks);
    if (uiTweenerAnimation_root) {
        uiTweenerAnimation_root->Play("closeCounter", true, true);
        uiTweenerAnimation_root->Play("openGameOver", true, true);
    }
    _isClosingCountDown = true;
    _countDownFinished = true;
}

void GameOverPageController::closeGameover() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _isClosingPage = true;
    _backStep.reset();
}

void GameOverPageController::clicked(GameOverPageButtonType type) {
    switch (type) {
        case GameOverPageButtonType::Continue:
            if (_isClosingCountDown) return;
            OnClickedContinue.raise();
            break;
        case GameOverPageButtonType::No:
            if (_isClosingCountDown) return;
            // Raised before countDownFinish, so listeners still see isClosingCountDown() as false.
            OnClickedSkip.raise();
            countDownFinish();
            break;
        case GameOverPageButtonType::Home:
            if (_isClosingPage) return;
            OnClickedHome.raise();
            break;
        case GameOverPageButtonType::Retry:
            if (_isClosingPage) return;
            OnClickedRetry.raise();
            break;
        case GameOverPageButtonType::Watch:
            if (_isClosingPage) return;
            OnClickedWatch.raise();
            break;
    }
}

void GameOverPageButton::clicked() {
    if (controller) controller->clicked(type);
    else engine::Log::warning("GameOverPageButton '" + gameObject().name() + "' has no page to report to");
}

void GameOverPageController::showRun(const std::string& songAndDifficulty, int score, float progress, int best) {
    if (uiLabel_song) uiLabel_song->setText(songAndDifficulty);
    // Clamped, then cut to a whole number: 0.999 shows 99%, and 100% needs the full song.
    const int percent = static_cast<int>(std::clamp(progress, 0.0f, 1.0f) * 100.0f);
    std::string text = "SCORE " + std::to_string(score) + "  \xC2\xB7  " + std::to_string(percent) + "% OF THE SONG";
    text += best > 0 ? "  \xC2\xB7  BEST " + std::to_string(best) : std::string("  \xC2\xB7  NO BEST YET");
    if (uiLabel_result) uiLabel_result->setText(text);
}
