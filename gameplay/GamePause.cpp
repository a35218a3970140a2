// GameController: pausing a running stage and going on with it. A pause stops the frame
// clock (time scale 0) and the music where they are, so the targets, the routines and the
// judgment all wait at the same moment; nothing is judged until play goes on. Resuming counts
// 3, 2, 1 on real time first. Retry and home from the overlay leave through the game's own
// reloads, after clearing the continue point a continued stage still holds.
#include "content/MusicController.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "screens/InGameViewController.h"
#include "screens/PauseOverlayController.h"

using engine::Time;

void GameController::pauseGame() {
    if (state != GameState::Playing || _leavingStage || _pause == PauseState::Paused) return;
    if (_pause == PauseState::Resuming) {
        // Paused again during the count-down: the stage never went on.
        _resumeRoutine.stop();
        if (auto* hud = InGameViewController::GetInstance()) hud->updateCountDown("");
    } else {
        _pausedAt_unscaled = Time::unscaledTimeAsDouble();
        _pausedAt = Time::timeAsDouble();
        Time::setTimeScale(0);
        if (musicController) musicController->pauseMusic();
        engine::Log::info("Paused at " + std::to_string(Time::time()));
    }
    _pause = PauseState::Paused;
    // The overlay is worked by the player, also while a replay plays.
    engine::Input::setAcceptedSources(engine::Input::kAllSources);
    if (auto* hud = InGameViewController::GetInstance()) hud->closePauseButton();
    if (auto* overlay = PauseOverlayController::GetInstance()) overlay->openPause();
}

void GameController::resumeGame() {
    if (_pause != PauseState::Paused || _leavingStage) return;
    if (auto* overlay = PauseOverlayController::GetInstance()) overlay->closePause();
    _pause = PauseState::Resuming;
    _resumeRoutine = startRoutine(resumeCountDown());
}

engine::Routine GameController::resumeCountDown() {
    for (const char* digit : {"3", "2", "1"}) {
        if (auto* hud = InGameViewController::GetInstance()) hud->updateCountDown(digit);
        co_await engine::waitRealSeconds(kResumeStep_sec);
    }
    if (auto* hud = InGameViewController::GetInstance()) hud->updateCountDown("");
    finishResume();
}

void GameController::finishResume() {
    _pause = PauseState::None;
    Time::setTimeScale(1);
    if (musicController) musicController->resumeMusic();
    if (_watching) {
        // The replay's events wait on real time: they move on by as long as the pause lasted.
        engine::ScriptedInput::shiftPending(Time::unscaledTimeAsDouble() - _pausedAt_unscaled);
        engine::Input::setAcceptedSources(static_cast<unsigned>(engine::PointerSource::Script));
    }
    _releaseCheckAfterPause = true;
    if (auto* hud = InGameViewController::GetInstance()) hud->openPauseButton();
    engine::Log::info("Resumed at " + std::to_string(Time::time()));
}

void GameController::releaseHeldSlideAfterPause() {
    if (!_releaseCheckAfterPause) return;
    _releaseCheckAfterPause = false;
    // A slide let go of during the pause is released where the stage stopped: judged now,
    // as the release it was, at the moment the frame clock stood still.
    if (state == GameState::Playing && _currentHitType == 2 && !engine::Input::pointerHeld() &&
        !engine::Input::pointerUp() && canFire()) {
        if (_recordingOn) _recording.events.push_back({_pausedAt, false, {}});
        judgeInput(2, static_cast<float>(_pausedAt));
    }
}

void GameController::leavePause() {
    _resumeRoutine.stop();
    _pause = PauseState::None;
    _leavingStage = true;
    Time::setTimeScale(1);
    engine::Input::setAcceptedSources(engine::Input::kAllSources);
    if (auto* hud = InGameViewController::GetInstance()) hud->updateCountDown("");
}

void GameController::onPauseRetry() {
    if (_pause == PauseState::None || _leavingStage) return;
    leavePause();
    songEnded("left", "retry");
    // A continued stage still holds its continue point; a retry starts the song over.
    InitialMusicTime = 0;
    InitialEnemyStep = -1;
    onClickedRetry();
}

void GameController::onPauseHome() {
    if (_pause == PauseState::None || _leavingStage) return;
    leavePause();
    songEnded("left", "home");
    InitialMusicTime = 0;
    InitialEnemyStep = -1;
    onClickedHome();
}
