// GameController: the run's results. Every stage that starts at the first target records its
// presses and releases (a replay); a finished run takes its score, grade counts and longest
// run into the best scores, and keeps its replay as the last run (and as the best run when
// its score is a new best); a lost run keeps its replay as the last run. A replay can be
// watched from the end pages: the scene reloads and plays it as scripted input, lined up on
// the new stage, with the player's own pointer shut out until a pause.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "progress/BestScores.h"
#include "screens/DifficultyButton.h"
#include "screens/GameOverPageController.h"
#include "screens/InGameViewController.h"

using engine::Time;

namespace {

std::string difficultyText(const SongProfile& song) { return std::string(Quillon::Data::difficultyName(song.difficulty)); }

}  // namespace

void GameController::startRun() {
    // The start routine's first frame: startStageTime is when the song position
    // InitialMusicTime will be heard, so the song's start is heard at the origin.
    const double origin = static_cast<double>(startStageTime) - InitialMusicTime;
    _scorekeeper.startRun();
    _recording = {};
    _recording.origin_sec = origin;
    _stageFromStart = InitialEnemyStep < 0 && InitialMusicTime == 0;
    if (RunStartCoins < 0) RunStartCoins = coins();
    _watching = WatchReplay.has_value();
    _recordingOn = _stageFromStart && !_watching;
    _linedUpOn = origin;
    if (_watching) lineUpReplay(origin);
    else OnStageStarting.raise(origin);
    if (auto* hud = InGameViewController::GetInstance()) {
        hud->openPauseButton();
        hud->showReplayMark(_watching);
    }
}

void GameController::musicStarts() {
    // The origin as it is, now the music starts: the start routine's wait may end a frame after
    // the time it asked for. The replay being recorded counts from here; one being played moves
    // by as much.
    const double origin = static_cast<double>(startStageTime) - InitialMusicTime;
    _recording.origin_sec = origin;
    if (_watching && origin != _linedUpOn) engine::ScriptedInput::shiftPending(origin - _linedUpOn);
    if (!_watching) OnMusicStarting.raise(origin);
}

void GameController::lineUpReplay(double origin_sec) {
    Replay replay = std::move(*WatchReplay);
    WatchReplay.reset();
    // Scripted events wait on the unscaled clock, which runs ahead of the frame clock by the
    // length of every pause so far.
    const double shift = origin_sec + (Time::unscaledTimeAsDouble() - Time::timeAsDouble()) - replay.origin_sec;
    for (auto& e : replay.events) e.t_sec += shift;
    engine::ScriptedInput::load(std::move(replay.events));
    engine::Input::setAcceptedSources(static_cast<unsigned>(engine::PointerSource::Script));
    engine::Log::info("Watching a replay of " + (currentSongProfile ? currentSongProfile->name : std::string("?")));
}

void GameController::recordInput() {
    if (!_recordingOn || state != GameState::Playing) return;
    const bool down = engine::Input::pointerDown() && !pressOnControl();
    const bool up = engine::Input::pointerUp();
    if (!down && !up) return;
    // Both in one frame: a release then a press leaves the pointer held.
    const bool upFirst = down && up && engine::Input::pointerHeld();
    if (up && upFirst) _recording.events.push_back({inputTimeAsDouble(false), false, {}});
    if (down) _recording.events.push_back({inputTimeAsDouble(true), true, {}});
    if (up && !upFirst) _recording.events.push_back({inputTimeAsDouble(false), false, {}});
}

void GameController::keepRun(bool finished) {
    _recordingOn = false;
    if (auto* hud = InGameViewController::GetInstance()) hud->closePauseButton();
    engine::Input::setAcceptedSources(engine::Input::kAllSources);
    _runResult = {};
    const RunStats& stats = _scorekeeper.stats();
    _runResult.perfect = stats.perfect;
    _runResult.good = stats.good;
    _runResult.longestRun = stats.longestRun;
    _runResult.replay = _watching;
    _runResult.continued = ContinuedRun;
    _runResult.coinsEarned = RunStartCoins >= 0 ? std::max(0, coins() - RunStartCoins) : 0;
    if (!currentSongProfile || _watching) return;
    const std::string& song = currentSongProfile->fileName;
    const std::string difficulty = difficultyText(*currentSongProfile);
    if (!_stageFromStart) {
        // A continued stage starts mid-song: its presses alone replay nothing.
        if (finished)
            if (const BestScore* best = BestScores::find(song, difficulty)) _runResult.bestScore = best->score;
        return;
    }
    Replays::save(song, difficulty, Replays::Kind::Last, _recording);
    if (!finished) return;
    const BestUpdate update = BestScores::record({song, difficulty, score, stats.perfect, stats.good,
                                                  stats.longestRun});
    _runResult.newBest = update.newBest;
    _runResult.bestScore = update.best.score;
    if (update.newBest) Replays::save(song, difficulty, Replays::Kind::Best, _recording);
}

bool GameController::canWatchLastRun() const {
    return currentSongProfile &&
           Replays::exists(currentSongProfile->fileName, difficultyText(*currentSongProfile), Replays::Kind::Last);
}

void GameController::onClickedWatch() {
    if (!currentSongProfile) return;
    std::optional<Replay> replay =
        Replays::load(currentSongProfile->fileName, difficultyText(*currentSongProfile), Replays::Kind::Last);
    if (!replay) {
        engine::Log::warning("No replay of " + currentSongProfile->name + " to watch");
        return;
    }
    AutoStart = true;
    keepSongForReload();
    startNewRunAfterReload();
    InitialMusicTime = 0;
    InitialEnemyStep = -1;
    ContinueScore = -1;
    WatchReplay = std::move(*replay);
    startRoutine(toTitleAfterFinish(0));
}

void GameController::updateGradeArea() {
    auto* hud = InGameViewController::GetInstance();
    if (!hud) return;
    bool covered = false;
    if (state == GameState::Playing && mainCam) {
        // UI units per world unit: the UI is 1920 high, the camera shows 2 × its size.
        const float scale = 960.0f / mainCam->orthographicSize();
        const engine::Vec2 center = hud->gradeAreaCenter(), half = hud->gradeAreaSize() * 0.5f;
        // A shown target's outer ring reaches this far from its centre (world units).
        constexpr float kReach = 1.5f;
        constexpr int kAhead = 8;
        const float now = Time::time();
        const int first = std::max(_currentEnemyIndex, 0);
        const int last = std::min(static_cast<int>(enemies.size()), first + kAhead);
        for (int i = first; i < last && !covered; ++i) {
            const Enemy* e = enemies[i].get();
            if (!e || e->toBeRemoved() || now < e->showCheckTime()) continue;
            const engine::Vec3 p = e->transform().position();
            const float dx = std::fabs(p.x * scale - center.x) - half.x, dy = std::fabs(p.y * scale - center.y) - half.y;
            covered = dx < kReach * scale && dy < kReach * scale;
        }
    }
    hud->setGradeCovered(covered);
}

void GameController::showRunOnGameOverPage(GameOverPageController& page) const {
    if (!currentSongProfile) return;
    const std::string difficulty = difficultyText(*currentSongProfile);
    const BestScore* best = BestScores::find(currentSongProfile->fileName, difficulty);
    const float progress = enemies.empty() ? 0.0f
                                           : static_cast<float>(std::max(_enemyStep, 0)) / static_cast<float>(enemies.size());
    page.showRun(currentSongProfile->name + "  \xC2\xB7  " + difficultyCaption(currentSongProfile->difficulty), score, progress,
                 best ? best->score : 0);
}
