// GameController: the timing model and the hit judgment, as the session sees them. The rules
// themselves (windows, grades, score, the stage clock) are plain code in rules/; here the
// frame's input is read (at the frame's time, or with press timestamps at the moment the press
// happened), the current target's times are handed to the rules, and what they answer moves the
// stage on: the slide held, the target gone, the next one current, the game over. What a
// judgment sets going besides (the kitchen, effects, sound, HUD) listens to `judged`.
#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "progress/PlayerSettings.h"
#include "ui/Input.h"

using engine::Time;

// ---- timing model --------------------------------------------------------------------------

rules::StageClock GameController::stageClock() const {
    return {startStageTime, InitialMusicTime, isInCountDown, PlayerSettings::audioOffset_sec()};
}

float GameController::getMusicDelay() const { return stageClock().musicDelay(Time::time(), reportedMusicPosition()); }

float GameController::bestFireTimeOf(const Quillon::Data::NoteData& note) const {
    return stageClock().bestFireTime(note.timeAppear, Time::time(), reportedMusicPosition());
}

float GameController::getBestFireTime(const Enemy* e) const {
    if (!e) e = currentEnemy();
    if (!e) return _currentEnemyIndex >= 0 && _currentEnemyIndex < static_cast<int>(_enemyNotes.size())
                       ? bestFireTimeOf(_enemyNotes[_currentEnemyIndex])
                       : 0.0f;
    return e->getHitTime() - getMusicDelay();
}

float GameController::getEarlyFireTime(const Enemy* e) const { return getBestFireTime(e) - fireTimeTolerance_early; }

float GameController::getLateFireTime(const Enemy* e) const { return getBestFireTime(e) + fireTimeTolerance_late; }

float GameController::getAppearTime(const Enemy* e) const {
    if (!e) e = currentEnemy();
    return e ? e->getAppearTime() : 0.0f;
}

// ---- judgment ------------------------------------------------------------------------------

bool GameController::canFire() const {
    const Enemy* current = currentEnemy();
    // A target can be neither hit nor missed by an early press before it has appeared.
    return state == GameState::Playing && current && Time::time() > getAppearTime(current);
}

bool GameController::checkHit(float fireTime, int hitType, bool checkEarly, bool& justMarginalHit) const {
    const Enemy* current = currentEnemy();
    return current && rules::checkHit(windows(), getBestFireTime(current), current->hitType, fireTime, hitType,
                                      checkEarly, justMarginalHit);
}

bool GameController::checkPerfect(float fireTime) const {
    return rules::checkPerfect(windows(), getBestFireTime(), fireTime);
}

void GameController::update() {
    // Nothing is judged, recorded or ticked while the stage is paused, nor once it is left, nor
    // while an advert covers the game.
    if (_pause != PauseState::None || _leavingStage || advertHoldsTheGame()) return;
    recordInput();
    releaseHeldSlideAfterPause();
    judgeFrame();
    holdTicks();
    updateGradeArea();
}

double GameController::inputTimeAsDouble(bool down) const {
    const double now = Time::timeAsDouble();
    if (!PlayerSettings::pressTimestamps()) return now;
    // The edge's age is on the unscaled clock; the stage runs at time scale 1. An edge never
    // counts from before the frame that read it began.
    const double age = down ? engine::Input::pointerDownAge_sec() : engine::Input::pointerUpAge_sec();
    return now - std::min(age * Time::timeScale(), static_cast<double>(Time::deltaTime()));
}

float GameController::inputTime(bool down) const { return static_cast<float>(inputTimeAsDouble(down)); }

bool GameController::pressOnControl() const {
    // A press on the HUD's pause button works the button, not the play field (a play key
    // always plays, wherever the mouse rests).
    return ui::Camera::pressOnControl();
}

void GameController::judgeFrame() {
    const bool down = engine::Input::pointerDown();
    const int hitType = down ? rules::kPress : (engine::Input::pointerUp() ? rules::kRelease : rules::kNoInput);
    if (hitType == _currentHitType && state == GameState::Playing && canFire() && !(down && pressOnControl())) {
        const float fireTime = inputTime(hitType == rules::kPress);
        // With press timestamps a press may come from before the frame: before its target
        // appeared it is ignored, as a press read then would have been.
        if (fireTime > getAppearTime(currentEnemy())) judgeInput(hitType, fireTime);
    }
    lateCheck();
}

void GameController::judgeInput(int hitType, float fireTime) {
    Enemy* current = currentEnemy();
    if (!current) return;
    const rules::Verdict verdict =
        rules::judge(windows(), {getBestFireTime(current), current->hitType, current->waveEnd}, fireTime, hitType);
    if (!verdict.hit()) {
        miss(true, hitType, fireTime);
        return;
    }
    const bool slideHead = current->havePath;
    if (slideHead) {
        // A slide's head stays on screen while its rings travel; no coin for it.
        _inPath = true;
        _nextPathSushiTime = rules::HoldTicks::firstTick(fireTime, pathSushiInterval);
        _pathSushiType = current->type;
        current->followPath();
    } else {
        _inPath = false;
    }
    _scorekeeper.hit(score, verdict.grade, rules::earnsCoin(verdict.grade, slideHead, _watching));
    if (!slideHead) hitEnemy(current);
    Judgment j;
    j.t = fireTime;
    j.hitType = hitType;
    j.grade = verdict.grade;
    j.marginal = verdict.marginal;
    announce(j);
    advanceStageProgress();
}

void GameController::lateCheck() {
    // The late check looks at the target made current by any advance above.
    if (state != GameState::Playing) return;
    const Enemy* current = currentEnemy();
    if (!current) return;
    const float now = Time::time();
    const float best = getBestFireTime(current);
    if (rules::HoldTicks::over(now, best)) _inPath = false;
    if (rules::missedLate(windows(), best, now)) miss(true);
}

void GameController::holdTicks() {
    const float now = Time::time();
    if (!rules::HoldTicks::due(_inPath, now, _nextPathSushiTime)) return;
    Judgment j;
    // Ingredients of a held slide leave from its travelling inner ring.
    const Enemy* current = currentEnemy();
    const Enemy* head = current ? current->linkedPreviousEnemy.get() : nullptr;
    if (head && head->path && head->path->sr_targetIn)
        j.where = head->path->sr_targetIn->transform().position();
    else if (current)
        j.where = current->transform().position();
    _scorekeeper.tick(score);
    _nextPathSushiTime += pathSushiInterval;
    j.t = now;
    j.hitType = rules::kNoInput;
    j.grade = rules::Grade::Tick;
    j.targetType = _pathSushiType;
    announce(j);
}

void GameController::announce(Judgment j) {
    j.step = _enemyStep;
    j.best = getBestFireTime();
    if (j.grade != rules::Grade::Tick) {
        if (const Enemy* current = currentEnemy()) {
            j.where = current->transform().position();
            j.targetType = current->type;
        }
    }
    judged.raise(j);
    OnJudged.raise(j);
}

void GameController::miss(bool missEffect) { miss(missEffect, _currentHitType, Time::time()); }

void GameController::miss(bool missEffect, int hitType, float t) {
    _inPath = false;
    _scorekeeper.miss();
    Judgment j;
    j.t = t;
    j.hitType = hitType;
    j.grade = rules::Grade::Miss;
    j.missEffect = missEffect;
    // Heard while the missed target is still there: the mark goes where it was.
    announce(j);
    if (Enemy* current = currentEnemy()) destroyEnemy(current, true);
    if (debugHit)
        advanceStageProgress();
    else
        changeState(GameState::GameOver);
}

void GameController::hitEnemy(Enemy* e) { destroyEnemy(e, false); }

void GameController::destroyEnemy(Enemy* e, bool immedaiate) {
    if (!e) return;
    // A slide's head is removed together with its end.
    if (Enemy* head = e->linkedPreviousEnemy.get()) destroyEnemy(head, immedaiate);
    if (immedaiate)
        e->destroy();
    else
        e->fadeOut();
}

// ---- the order of targets ------------------------------------------------------------------

void GameController::activateEnemies() {
    for (auto& h : enemies)
        if (Enemy* e = h.get()) e->setShowCheckTime(getAppearTime(e) - 0.8f);
}

bool GameController::hasNextEnemy() const { return _enemyStep < static_cast<int>(enemies.size()) - 1; }

int GameController::getEnemeyIndex(int enemyStep) const {
    return std::min(enemyStep, static_cast<int>(enemies.size()) - 1);
}

bool GameController::prepareNextEnemy() {
    if (!hasNextEnemy()) return false;
    _enemyStep += 1;
    _currentEnemyIndex = getEnemeyIndex(_enemyStep);
    _currentEnemy = enemies[_currentEnemyIndex];
    Enemy* current = _currentEnemy.get();
    if (!current) return false;
    current->toNextState();
    _currentHitType = current->hitType;
    return true;
}

Enemy* GameController::peekNextEnemy() const {
    return hasNextEnemy() ? enemies[getEnemeyIndex(_enemyStep + 1)].get() : nullptr;
}

Enemy* GameController::currentEnemy() const { return _currentEnemy.get(); }

void GameController::advanceStageProgress() {
    // The stage ends when its last target has been hit, not when the music ends.
    if (hasNextEnemy())
        prepareNextEnemy();
    else
        finishStage();
}

engine::Routine GameController::changeInfoText_action(std::string txt, float delay) {
    co_await engine::waitSeconds(delay);
    showGrade(txt);
}
