// GameController: the timing model (engine frame clock mapped through the music position,
// less the player's audio offset), the hit judgment of every press and release (at the frame's
// time, or with press timestamps at the moment the press happened), hold ticks of slides,
// misses, and the order in which targets become current.
#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/ParticleSystem.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "progress/PlayerSettings.h"
#include "ui/Input.h"

using engine::Time;

// ---- timing model --------------------------------------------------------------------------

float GameController::getMusicDelay() const {
    // The audio offset counts from the count-down on, so that no target jumps when the music
    // starts (with the default offset of 0 the count-down's delay is 0).
    if (isInCountDown) return -PlayerSettings::audioOffset_sec();
    // How far the music runs ahead of the engine's time line that started at startStageTime.
    return musicPosition() - InitialMusicTime - (Time::time() - startStageTime);
}

float GameController::bestFireTimeOf(const Quillon::Data::NoteData& note) const {
    const float hitTime = note.timeAppear + startStageTime - InitialMusicTime;
    return hitTime - getMusicDelay();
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
    if (!current || hitType != current->hitType) return false;
    const float best = getBestFireTime(current);
    if (fireTime > best + fireTimeTolerance_late) return false;
    if (checkEarly) return fireTime >= best - fireTimeTolerance_early;
    if (fireTime < best - fireTimeTolerance_early) justMarginalHit = true;
    return true;
}

bool GameController::checkPerfect(float fireTime) const {
    // The band is [best - 0.33 × early, best + late / 3].
    const float best = getBestFireTime();
    return fireTime <= best + fireTimeTolerance_late / 3 &&
           fireTime >= best - fireTimeTolerance_early + 0.67f * fireTimeTolerance_early;
}

void GameController::update() {
    // Nothing is judged, recorded or ticked while the stage is paused, nor once it is left.
    if (_pause != PauseState::None || _leavingStage) return;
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
    // A press on the HUD's pause button works the button, not the play field.
    return ui::Camera::overControl(engine::Input::pointerPosition());
}

void GameController::judgeFrame() {
    const bool down = engine::Input::pointerDown();
    const int hitType = down ? 1 : (engine::Input::pointerUp() ? 2 : 0);
    if (hitType == _currentHitType && state == GameState::Playing && canFire() && !(down && pressOnControl())) {
        const float fireTime = inputTime(hitType == 1);
        // With press timestamps a press may come from before the frame: before its target
        // appeared it is ignored, as a press read then would have been.
        if (fireTime > getAppearTime(currentEnemy())) judgeInput(hitType, fireTime);
    }
    lateCheck();
}

void GameController::judgeInput(int hitType, float fireTime) {
    Enemy* current = currentEnemy();
    if (!current) return;
    bool marginal = false;
    // The early limit applies to every target except a slide's end.
    if (checkHit(fireTime, hitType, !current->waveEnd, marginal)) {
        const bool perfect = checkPerfect(fireTime);
        if (current->havePath) {
            // A slide's head stays on screen while its rings travel; no coin for it.
            _inPath = true;
            _nextPathSushiTime = fireTime + pathSushiInterval;
            _pathSushiType = current->type;
            current->followPath();
        } else {
            _inPath = false;
            // A replay being watched earns nothing.
            if (perfect && !_watching) addCoins(1, false);
            hitEnemy(current);
        }
        if (!marginal) {
            transferIngredient(current);
            playTargetHitVFX();
        }
        ++_combo;
        ++(perfect ? _runStats.perfect : _runStats.good);
        _runStats.longestRun = std::max(_runStats.longestRun, _combo);
        if (PlayerSettings::hitSounds()) playSound("hit");
        startRoutine(changeInfoText_action(perfect ? "PERFECT" : "GOOD", 0));
        score = std::max(0, score + (perfect ? 100 : 50));
        if (state == GameState::Playing) updateScoreUI();
        report(hitType, fireTime, perfect ? "PERFECT" : "GOOD", marginal);
        advanceStageProgress();
    } else {
        report(hitType, fireTime, "MISS", marginal);
        miss(true);
    }
}

void GameController::lateCheck() {
    // The late check looks at the target made current by any advance above.
    if (state == GameState::Playing) {
        if (const Enemy* current = currentEnemy()) {
            const float now = Time::time();
            const float best = getBestFireTime(current);
            if (now > best) _inPath = false;
            if (now > best + fireTimeTolerance_late) {
                report(_currentHitType, now, "MISS", false);
                miss(true);
            }
        }
    }
}

void GameController::holdTicks() {
    const float now = Time::time();
    if (!_inPath || now < _nextPathSushiTime) return;
    // Ingredients of a held slide leave from its travelling inner ring.
    engine::Vec3 from{};
    const Enemy* current = currentEnemy();
    const Enemy* head = current ? current->linkedPreviousEnemy.get() : nullptr;
    if (head && head->path && head->path->sr_targetIn)
        from = head->path->sr_targetIn->transform().position();
    else if (current)
        from = current->transform().position();
    transferIngredient(from, _pathSushiType);
    score = std::max(0, score + 20);
    _nextPathSushiTime += pathSushiInterval;
    if (state == GameState::Playing) updateScoreUI();
    report(0, now, "TICK", false);
}

void GameController::report(int hitType, float t, const char* grade, bool marginal) const {
    if (OnJudged.listenerCount() == 0) return;
    Judgment j;
    j.step = _enemyStep;
    j.t = t;
    j.best = getBestFireTime();
    j.hitType = hitType;
    j.grade = grade;
    j.marginal = marginal;
    OnJudged.raise(j);
}

void GameController::miss(bool missEffect) {
    _inPath = false;
    _combo = 0;
    // The HUD says so (the last grade would stay up otherwise), after any grade of this frame.
    startRoutine(changeInfoText_action("MISS", 0));
    playSound("miss");
    Enemy* current = currentEnemy();
    const engine::Vec3 where = current ? current->transform().position() : engine::Vec3{};
    if (current) destroyEnemy(current, true);
    if (missEffect && p_cross) {
        if (engine::GameObject* mark = engine::instantiate(p_cross)) {
            mark->transform().setPosition(where);
            if (auto* ps = mark->getComponentInChildren<engine::ParticleSystem>(true)) ps->play();
        }
    }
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

void GameController::playTargetHitVFX() {
    const Enemy* current = currentEnemy();
    if (!current || !p_sushiVFX) return;
    engine::GameObject* vfx = engine::instantiate(p_sushiVFX);
    if (!vfx) return;
    vfx->transform().setPosition(current->transform().position());
    if (auto* ps = vfx->getComponentInChildren<engine::ParticleSystem>(true)) {
        if (current->type >= 0 && current->type < static_cast<int>(sushiVFXs.size()))
            ps->sprite = sushiVFXs[current->type];
        ps->play();
    }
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
