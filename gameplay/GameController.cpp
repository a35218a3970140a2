// GameController: the session flow. Registration, the screens' events, states, the start of a
// stage (count-down, loads, the start routine), the finish and the game over, the reloads
// through the boot scene, suggested songs, score and coins.
#include "gameplay/GameController.h"

#include "ads/AdHelper.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "content/MusicController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SystemClock.h"
#include "engine/core/Time.h"
#include "gameplay/Enemy.h"
#include "gameplay/Kitchen.h"
#include "gameplay/SpriteAnimator.h"
#include "audio/AppAudioController.h"
#include "progress/GameSave.h"
#include "progress/ItemController.h"
#include "progress/PlayerSettings.h"
#include "screens/BackStack.h"
#include "screens/FirstRunHintController.h"
#include "screens/GameOverPageController.h"
#include "screens/InGameViewController.h"
#include "screens/InitViewController.h"
#include "screens/PauseOverlayController.h"
#include "screens/SelectSongController.h"
#include "screens/SongRouletteController.h"
#include "screens/SuccessPageController.h"
#include "uikit/UITweenerAnimation.h"

using engine::Time;

namespace {

const char* const kCouldNotLoad = "This song could not be loaded";

// A float as the game's logs write it: shortest form, up to 7 significant digits.
std::string floatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

}  // namespace

const char* gameStateName(GameState state) {
    switch (state) {
        case GameState::AppStart: return "AppStart";
        case GameState::Title: return "Title";
        case GameState::Playing: return "Playing";
        case GameState::Menu: return "Menu";
        case GameState::Finish: return "Finish";
        case GameState::GameOver: return "GameOver";
    }
    return "AppStart";
}

GameController* GameController::Instance() { return s_instance.get(); }

// ---- saved data ----------------------------------------------------------------------------

int GameController::coins() const { return GameSave::CurrentGameData().coins; }
void GameController::setCoins(int value) { GameSave::CurrentGameData().coins = value; }
int GameController::stage() const { return GameSave::CurrentGameData().stage; }
void GameController::setStage(int value) {
    GameSave::CurrentGameData().stage = value;
    GameSave::SaveGameData(true);
}

// ---- life ----------------------------------------------------------------------------------

void GameController::awake() {
    if (s_instance) {
        engine::Log::error("Violate singleton.");
        return;
    }
    engine::Log::info("stage " + std::to_string(stage()));
    s_instance.reset(this);
    // A coin a hit earns reaches the game data at once.
    _scorekeeper.payCoinsTo([this](int amount) { addCoins(amount, false); });
    listenToJudgments();
    CurrentSong::provider = [] {
        const GameController* gc = Instance();
        return gc ? gc->currentSongProfile : nullptr;
    };
}

void GameController::onEnable() {
    _subscriptions += SelectSongController::OnClickedPlaySong.subscribe([this](auto song) { playSong(song); });
    _subscriptions += SelectSongController::OnClickedPreviewSong.subscribe([this](auto song) { previewSong(song); });
    _subscriptions += SuccessPageController::OnClickedHome.subscribe([this] { onClickedHome(); });
    _subscriptions += SuccessPageController::OnClickedRetry.subscribe([this] { onClickedRetry(); });
    _subscriptions += SuccessPageController::OnClickedSuggestedSong.subscribe(
        [this](auto song) { onClickPlaySongAfterFinish(song); });
    _subscriptions += SuccessPageController::OnClickedSuggestedSongPreview.subscribe(
        [this](auto song) { previewSong(song); });
    _subscriptions += GameOverPageController::OnClickedContinue.subscribe([this] { onClickedContinue(); });
    _subscriptions += GameOverPageController::OnClickedHome.subscribe([this] { onClickedHome(); });
    _subscriptions += GameOverPageController::OnClickedRetry.subscribe([this] { onClickedRetry(); });
    _subscriptions += InGameViewController::OnClickedStartGame.subscribe([this] { onClickedStartGame(); });
    _subscriptions += InGameViewController::OnClickedHome.subscribe([this] { onInGameClickedHome(); });
    _subscriptions += SelectSongController::OnSongImported.subscribe(
        [this](const std::string& fileName) { onPlayerSongImported(fileName); });
    _subscriptions += SelectSongController::OnClickedRemoveSong.subscribe([this](auto song) { removePlayerSong(song); });
    _subscriptions += InGameViewController::OnClickedPause.subscribe([this] { pauseGame(); });
    _subscriptions += PauseOverlayController::OnClickedResume.subscribe([this] { resumeGame(); });
    _subscriptions += PauseOverlayController::OnClickedRetry.subscribe([this] { onPauseRetry(); });
    _subscriptions += PauseOverlayController::OnClickedHome.subscribe([this] { onPauseHome(); });
    _subscriptions += SuccessPageController::OnClickedWatch.subscribe([this] { onClickedWatch(); });
    _subscriptions += GameOverPageController::OnClickedWatch.subscribe([this] { onClickedWatch(); });
    _subscriptions += SelectSongController::OnClickedBack.subscribe([this] { onSongListBack(); });
    _subscriptions += SongRouletteController::OnSpun.subscribe([this](int) { updateCoinsUI(); });
    _subscriptions += SongRouletteController::OnSongWon.subscribe(
        [this](const SongProfilePtr& song) { songUnlockedBy(song, "roulette"); });
}

void GameController::onDisable() { _subscriptions.reset(); }

void GameController::start() { init(); }

void GameController::onDestroy() {
    if (s_instance.get() == this) CurrentSong::provider = nullptr;
}

void GameController::onApplicationPause(bool paused) {
    if (state == GameState::AppStart || !musicController) return;
    // A running stage pauses the game: it waits, overlay open, until the player resumes it
    // (coming back to the window does not start it again by itself). A stage an advert paused
    // goes on by itself (after the resume count-down) once the advert has gone.
    if (state == GameState::Playing && !_leavingStage) {
        if (paused) {
            const bool byAdvert = engine::Engine::pausedFor(engine::PauseReason::Overlay) &&
                                  !engine::Engine::pausedFor(engine::PauseReason::Focus);
            const bool wasRunning = _pause == PauseState::None;
            pauseGame();
            _pausedByAdvert = byAdvert && wasRunning;
        } else if (_pausedByAdvert && _pause == PauseState::Paused) {
            _pausedByAdvert = false;
            resumeGame();
        }
        return;
    }
    if (paused)
        musicController->pauseMusic();
    else
        musicController->resumeMusic();
}

void GameController::init() {
    Time::setTargetFrameRate(60);
    prepareSongProfiles();
    _targetNumber = 0;
    score = ContinueScore == -1 ? 0 : ContinueScore;
    ContinueScore = -1;
    const int index = ContinueSongIndex == -1 ? 0 : ContinueSongIndex;
    if (index >= 0 && index < static_cast<int>(songProfiles.size())) {
        currentSongProfile = songProfiles[index];
    } else {
        engine::Log::error("GameController: no song at index " + std::to_string(index) + " of " +
                           std::to_string(songProfiles.size()));
        currentSongProfile = songProfiles.empty() ? nullptr : songProfiles.front();
    }
    if (ContinueDifficulty && currentSongProfile) currentSongProfile->difficulty = *ContinueDifficulty;
    OnSongsReady.raise(*this);
    _sushi.clear();
    updateCoinsUI();
    updateScoreUI();
    changeState(GameState::Title);
    if (AutoStart) {
        AutoStart = false;
        if (auto* hud = InGameViewController::GetInstance()) hud->openTapToStart(false);
        startStageFromTitle();
        return;
    }
    if (OpenSongList) {
        OpenSongList = false;
        openSongList();
    }
}

void GameController::changeState(GameState to) {
    engine::Log::info(std::string("Change state to ") + gameStateName(to));
    if (to == GameState::Title) {
        if (auto* hud = InGameViewController::GetInstance()) {
            hud->openInGameUI();
            hud->openTapToStart(true);
            hud->openHomeButton();
        }
        if (!AutoStart)
            if (auto* boot = InitViewController::GetInstance()) boot->fadeOutInit();
    } else if (to == GameState::GameOver) {
        InitialMusicTime = 0;
        keepRun(false);
        songEnded("failed", "miss");
        startRoutine(openGameOverUI(2));
    }
    state = to;
    // During play the back key pauses; the pages and lists push their own steps.
    if (to == GameState::Playing && !_backStep.active())
        _backStep = BackStack::push([this] { pauseGame(); });
    else if (to != GameState::Playing)
        _backStep.reset();
}

// ---- starting a stage ----------------------------------------------------------------------

void GameController::startStageFromTitle() {
    if (_loadingMusic) return;
    // The first song waits for the how-to-play card to be read.
    if (FirstRunHintController* hint = FirstRunHintController::GetInstance(); hint && FirstRunHintController::due()) {
        if (!hint->isOpen()) {
            engine::Handle<GameController> self(this);
            hint->openHint([self] {
                if (self && self->state == GameState::Title) self->startStageFromTitle();
            });
        }
        return;
    }
    if (button_easy) button_easy->setActive(false);
    if (button_difficult) button_difficult->setActive(false);
    generateStage();
    startStage(3);
}

void GameController::startStage(float delay) {
    moveSushis(3);
    _countDown = startRoutine(countDown());
    changeState(GameState::Playing);
    engine::Handle<GameController> self(this);
    loadMusicData([self, delay] {
        if (self) self->startRoutine(self->startStage_action(delay));
    });
}

void GameController::loadMusicData(std::function<void()> callback) {
    _loadingMusic = true;
    _awaitingStart = true;
    if (!musicController || !currentSongProfile) {
        songFailedToLoad("no music controller or song");
        return;
    }
    musicController->difficulty = currentSongProfile->difficulty;
    musicController->setFileName(currentSongProfile->fileName, currentSongProfile->location);
    engine::Handle<GameController> self(this);
    auto failed = [self](const std::string& message) {
        if (self) self->songFailedToLoad(message);
    };
    musicController->loadData(
        [self, callback, failed](std::vector<Quillon::Data::NoteData> notes) {
            if (!self) return;
            if (notes.empty()) {
                engine::Log::error("No NoteData");
                failed("the chart has no notes");
                return;
            }
            // Requests may finish out of order: the targets must exist before the start routine
            // activates them, so these notes build the stage if the stage's own load is late.
            if (!self->_stageBuilt) self->onNotesForStage(notes);
            self->_noteData = cleanNoteData(notes);
            if (self->_noteData.empty()) {
                failed("the chart has no notes on the target line");
                return;
            }
            self->_loadingMusic = false;
            self->musicController->loadMusic(
                [self, callback](int) {
                    if (!self) return;
                    self->_awaitingStart = false;
                    if (callback) callback();
                },
                failed);
        },
        failed);
}

void GameController::requestStageNotes() {
    if (!musicController) return;
    musicController->setFileName(currentSongProfile->fileName, currentSongProfile->location);
    engine::Handle<GameController> self(this);
    musicController->loadData(
        [self](std::vector<Quillon::Data::NoteData> notes) {
            if (self) self->onNotesForStage(std::move(notes));
        },
        // The stage's own load (for the same file) reports the failure to the player.
        [](const std::string&) {});
}

void GameController::songFailedToLoad(const std::string& message) {
    // Rather than wait in the count-down for a stage that can never start, say so and go back
    // to the song list; another song (or this one again) can be played from there.
    engine::Log::error(std::string(kCouldNotLoad) + ": " + message);
    if (state != GameState::Playing || !_awaitingStart) return;
    _awaitingStart = false;
    _loadingMusic = false;
    _countDown.stop();
    isInCountDown = false;
    _stageName.clear();
    _stageBuilt = false;
    destroyEnemies();
    if (auto* hud = InGameViewController::GetInstance()) {
        hud->updateCountDown("");
        hud->closeInGameUI();
    }
    if (auto* list = SelectSongController::GetInstance()) {
        list->openSongList(songProfiles);
        list->updateCurrentSongName(kCouldNotLoad);
    }
    if (text) text->setText(kCouldNotLoad);
    changeState(GameState::Menu);
    OnPageOpened.raise("songlist");
    OnSongFailedToLoad.raise(message);
}

engine::Routine GameController::countDown() {
    isInCountDown = true;
    // A stage that a reload started under an advert counts down once it has gone.
    co_await waitPlaySeconds(0);
    // An interstitial that has not shown by now would show over the stage: it is not asked for
    // any more (what has loaded stays for the next reload).
    if (auto* ads = Quillon::Utils::AdHelper::Live()) ads->EndInterstitialRequest();
    auto* hud = InGameViewController::GetInstance();
    if (hud) hud->updateCountDown("3");
    co_await waitPlaySeconds(1);
    if ((hud = InGameViewController::GetInstance())) hud->updateCountDown("2");
    co_await waitPlaySeconds(1);
    if ((hud = InGameViewController::GetInstance())) hud->updateCountDown("1");
    co_await waitPlaySeconds(1);
    // isInCountDown is cleared by the start routine, when the music starts.
}

engine::Routine GameController::startStage_action(float delay) {
    _enemyStep = InitialEnemyStep;
    _currentEnemyIndex = -1;
    startStageTime = Time::time() + delay;
    if (auto* hud = InGameViewController::GetInstance()) {
        hud->openInGameUI();
        hud->closeHomeButton();
    }
    activateEnemies();
    prepareNextEnemy();
    if (auto* hud = InGameViewController::GetInstance()) {
        // The count-down's digit clear of the first target to play (UI units per world unit:
        // the UI is 1920 high, the camera shows twice its size).
        const float scale = mainCam && mainCam->orthographicSize() > 0 ? 960.0f / mainCam->orthographicSize() : 0;
        const Enemy* next = currentEnemy();
        hud->placeCountDownAwayFrom(next ? next->transform().position().y * scale : 0);
    }
    // A continue resumes at the missed target: the ones before it go at once.
    for (int i = 0; i < _enemyStep && i < static_cast<int>(enemies.size()); ++i)
        if (Enemy* e = enemies[i].get()) e->destroy();
    if (auto* boot = InitViewController::GetInstance()) boot->fadeOutInit();
    startRun();
    songStarted();
    // startStageTime is when the music that plays reaches InitialMusicTime: the time an advert
    // covers the game before it puts it (and every target due by it) off by as much.
    co_await waitPlaySeconds(delay, &startStageTime);

    isInCountDown = false;
    startStageTime = Time::time();
    if (musicController) {
        musicController->playMusic();
        musicController->seekTo(InitialMusicTime);
    }
    engine::Log::info("The music starts at " + floatText(InitialMusicTime));
    musicStarts();
    InitialEnemyStep = -1;
    if (musicBox) musicBox->play("play");
}

// ---- the end of a stage --------------------------------------------------------------------

void GameController::finishStage() {
    changeState(GameState::Finish);
    InitialMusicTime = 0;
    keepRun(true);
    songEnded("finished", "finished");
    GameSave::SaveGameData(true);
    startRoutine(showSuccess(4));
}

engine::Routine GameController::openGameOverUI(float delay) {
    co_await engine::waitSeconds(delay);
    if (auto* hud = InGameViewController::GetInstance()) hud->closeInGameUI();
    if (auto* page = GameOverPageController::GetInstance()) {
        page->openGameOver();
        // A replay that ends in a miss has no run of the player's to continue: its page goes
        // straight to the plain choices.
        if (_watching) page->countDownFinish();
        page->setCanWatch(canWatchLastRun());
        showRunOnGameOverPage(*page);
    }
    OnPageOpened.raise("gameover");
}

engine::Routine GameController::showSuccess(float delay) {
    co_await engine::waitSeconds(delay);
    if (auto* hud = InGameViewController::GetInstance()) hud->closeInGameUI();
    _suggestions = getRandomSongProfiles(2, currentSongProfile);
    if (auto* page = SuccessPageController::GetInstance()) {
        page->openSuccessPage(currentSongProfile, score, _suggestions);
        _runResult.canWatch = canWatchLastRun();
        page->showRunResult(_runResult);
    }
    OnPageOpened.raise("success");
}

// ---- reloads -------------------------------------------------------------------------------

engine::Routine GameController::toTitleAfterFinish(float delay, std::function<void()> callback) {
    if (Time::time() > _InterstialTime || _InterstialTime == 0) showInterstial();
    co_await engine::waitSeconds(delay);
    destroyEnemies();
    if (musicController) musicController->stopMusic();
    engine::SceneManager::loadScene(0);
    if (musicBox) musicBox->play("idle");
    if (callback) callback();
}

void GameController::onClickedContinue() {
    AutoStart = true;
    ContinueScore = score;
    ContinuedRun = true;
    WatchReplay.reset();
    keepSongForReload();
    const int count = static_cast<int>(enemies.size());
    int missed = std::min(_enemyStep, count - 1);
    // A missed slide end resumes from its slide's head: a release cannot be asked for of a
    // hold that was never started (the head and its path went with the miss).
    if (missed > 0 && _enemyNotes[missed - 1].duration > 0) missed -= 1;
    // The step of the last target before the missed one.
    InitialEnemyStep = missed - 1;
    if (InitialEnemyStep < 0) {
        InitialMusicTime = 0;
    } else {
        const int index = std::min(InitialEnemyStep, count - 1);
        InitialMusicTime = std::max(0.0f, _enemyNotes[index].timeAppear - 2);
    }
    engine::Log::info("C " + floatText(InitialMusicTime) + " " + std::to_string(InitialEnemyStep));
    startRoutine(toTitleAfterFinish(0));
}

void GameController::onClickedRetry() {
    AutoStart = true;
    keepSongForReload();
    startNewRunAfterReload();
    startRoutine(toTitleAfterFinish(0));
}

void GameController::onClickedHome() {
    OpenSongList = true;
    keepSongForReload();
    startNewRunAfterReload();
    startRoutine(toTitleAfterFinish(0));
}

void GameController::playSuggestedSongAtFinish(const SongProfilePtr& song) {
    if (!song) return;
    AutoStart = true;
    ContinueSongIndex = song->stateID;
    ContinueDifficulty = song->difficulty;
    startNewRunAfterReload();
    startRoutine(toTitleAfterFinish(0));
}

void GameController::keepSongForReload() {
    if (!currentSongProfile) return;
    ContinueSongIndex = currentSongProfile->stateID;
    ContinueDifficulty = currentSongProfile->difficulty;
}

void GameController::startNewRunAfterReload() {
    ContinuedRun = false;
    RunStartCoins = -1;
    WatchReplay.reset();
}

void GameController::onClickPlaySongAfterFinish(const SongProfilePtr& song) {
    if (!song) return;
    if (!song->canPlay) {
        watchAd(WatchAdReason::UnlockSongAtFinish, song);
        return;
    }
    playSuggestedSongAtFinish(song);
}

// ---- title and song list -------------------------------------------------------------------

void GameController::onClickedStartGame() {
    if (state == GameState::Title) startStageFromTitle();
}

void GameController::onInGameClickedHome() { openSongList(); }

void GameController::openSongList() {
    // Songs another copy of the game added meanwhile (an "Open with" from the desktop) show now.
    if (playerSongListChangedSinceRead()) reloadSongProfiles(currentSongProfile ? currentSongProfile->fileName : std::string());
    previewSong(currentSongProfile);
    if (auto* hud = InGameViewController::GetInstance()) hud->closeInGameUI();
    if (auto* list = SelectSongController::GetInstance()) {
        list->openSongList(songProfiles);
        if (!songListErrors.empty()) list->showMessage(songListErrors.front(), true);
        songListErrors.clear();
    }
    if (text) text->setText("");
    changeState(GameState::Menu);
}

void GameController::onSongListBack() {
    // The list's back control (and the back key): the title again, with the song it shows.
    if (state != GameState::Menu) return;
    if (auto* list = SelectSongController::GetInstance()) list->closeSongList();
    changeState(GameState::Title);
}

void GameController::previewSong(const SongProfilePtr& song) {
    if (!song || !musicController) return;
    if (advertHoldsTheGame()) {
        startRoutine(previewAfterAdvert(song));
        return;
    }
    musicController->stopMusic();
    musicController->setFileName(song->fileName, song->location);
    musicController->playMusic();
    if (musicBox) musicBox->play("play");
}

void GameController::playSong(const SongProfilePtr& song) {
    if (!song) return;
    if (!song->canPlay) {
        watchAd(WatchAdReason::UnlockSong, song);
        return;
    }
    if (auto* hud = InGameViewController::GetInstance()) hud->openTapToStart(false);
    if (musicController) musicController->stopMusic();
    currentSongProfile = song;
    startStageFromTitle();
    if (musicBox) musicBox->play("idle");
}

SongProfileList GameController::getRandomSongProfiles(int amount, const SongProfilePtr& exception) {
    SongProfileList result;
    if (amount <= 0 || songProfiles.empty()) return result;
    // With fewer songs than asked for (plus the exception) give every other song there is,
    // instead of drawing for ever.
    SongProfileList others;
    for (const SongProfilePtr& s : songProfiles)
        if (s && s != exception && std::find(others.begin(), others.end(), s) == others.end()) others.push_back(s);
    const size_t wanted = std::min(static_cast<size_t>(amount), others.size());
    const int count = static_cast<int>(songProfiles.size());
    // Each draw reseeds from the tick count. A rejected draw also adds to the seed: with a
    // clock that has not moved (a headless run's virtual clock, a fast machine) the same seed
    // would draw the same song again for ever.
    int rejected = 0;
    while (result.size() < wanted) {
        const int64_t ticks_ms = engine::SystemClock::tickCount_ms();
        engine::Random::initState(static_cast<int32_t>(result.size() + static_cast<size_t>(ticks_ms) + rejected));
        const SongProfilePtr& pick = songProfiles[engine::Random::range(0, count)];
        if (pick && pick != exception && std::find(result.begin(), result.end(), pick) == result.end())
            result.push_back(pick);
        else
            ++rejected;
    }
    return result;
}

// ---- score and coins -----------------------------------------------------------------------

void GameController::addScore(int byAmount) {
    score = rules::addPoints(score, byAmount);
    if (state == GameState::Playing) updateScoreUI();
}

void GameController::addCoins(int amount, bool /*playVFX*/) {
    // The one way a coin reaches the game data (the rules' scorekeeper pays through here). The
    // save keeps a 32-bit count: a player at its top keeps the top rather than wrapping round to
    // a negative purse.
    const long long sum = static_cast<long long>(coins()) + amount;
    setCoins(static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    updateCoinsUI();
}

void GameController::updateScoreUI() {
    if (text_score) text_score->setText(std::to_string(score));
    if (auto* hud = InGameViewController::GetInstance()) hud->updateScore(score);
}

void GameController::playSound(const char* name) const {
    // Through the audio controller, so the sound switch governs it.
    if (AppAudioController* audio = AppAudioController::Instance()) audio->playSFX(name);
}

void GameController::updateCoinsUI() {
    const int c = coins();
    if (text_coins) text_coins->setText(std::to_string(c));
    if (auto* hud = InGameViewController::GetInstance()) hud->updateCoin(c);
}

// ---- seams ---------------------------------------------------------------------------------

float GameController::reportedMusicPosition() const {
    return musicController ? musicController->getCurrentTime() : 0.0f;
}

void GameController::showGrade(const std::string& grade) {
    if (auto* hud = InGameViewController::GetInstance()) hud->updateGrade(grade, combo());
}
