// GameController: the behaviour at the heart of the main scene. It keeps the game's state,
// answers the screens' events, has the music controller load a song, generates the stage, runs
// the count-down, judges every press and release each frame, feeds the kitchen and ends the
// stage with a finished song or a game over.
//
// A finished or lost stage never returns to the title by itself: continue, retry, home and a
// suggested song reload the scenes from the boot scene, and the few values that must survive
// that reload are the static fields below.
//
// Sections (and the file that implements each):
//   session flow: states, start, count-down, finish, reloads, score   GameController.cpp
//   timing and hit judgment, the per-frame loop                       GameJudgment.cpp
//     (the rules themselves: windows, grades, score, the stage clock  rules/)
//   what a judgment sets going: effects, sound, the HUD               GameFeedback.cpp
//   stage generation (the walk itself is StageGenerator)              GameStage.cpp
//   kitchen and environment look                                      GameKitchen.cpp
//   pause, resume count-down, leaving a paused stage                  GamePause.cpp
//   the run's results: best scores, replays kept and watched          GameRun.cpp
//   locked songs, rewarded videos, the interstitial pacing                GameAdverts.cpp
//   what a stage tells the analytics (song_start, song_end ...)      GameAnalytics.cpp
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/NoteData.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextMesh.h"
#include "gameplay/StageGenerator.h"
#include "progress/Replays.h"
#include "rules/Judge.h"
#include "rules/Score.h"
#include "rules/StageClock.h"
#include "screens/SongProfile.h"
#include "screens/SuccessPageController.h"
#include "tween/Tween.h"

class Enemy;
class Sushi;
class Runway;
class SpriteAnimator;
class EnvEffectController;
class MusicController;
class GameOverPageController;

enum class GameState { AppStart = 0, Title = 1, Playing = 2, Menu = 3, Finish = 4, GameOver = 5 };
const char* gameStateName(GameState state);

class GameController : public engine::Behaviour, public StageGenerator {
public:
    enum class WatchAdReason { Continue = 0, UnlockSong = 1, UnlockSongAtFinish = 2 };

    // One judged input, late miss or hold tick: what the kitchen, the effects, the sound, the
    // HUD and the reports hear.
    struct Judgment {
        int step = -1;          // _enemyStep
        float t = 0;            // fire time (or now, for late misses and ticks)
        float best = 0;         // the current target's best fire time
        int hitType = 0;        // the input judged (a late miss: the one expected; a tick: 0)
        rules::Grade grade = rules::Grade::Miss;
        bool marginal = false;  // a slide's end let go long before its time: no ingredient, no effect
        bool missEffect = true; // a miss shows its mark
        engine::Vec3 where{};   // the target's position (a tick: the travelling ring's)
        int targetType = 0;     // the target's type (a tick: the held slide's)
        float offset_sec() const { return t - best; }
        const char* gradeText() const { return rules::gradeName(grade); }
    };

    // ---- statics kept across the scene reloads ----
    static GameController* Instance();
    static inline float InitialMusicTime = 0;    // song position the next stage starts its music at
    static inline int InitialEnemyStep = -1;     // the step before the first target of the next stage
    static inline bool AutoStart = false;        // after the reload, start the stage at once
    static inline bool OpenSongList = false;     // after the reload, open the song list
    static inline int ContinueSongIndex = -1;    // after the reload, the song to select (-1: the first)
    static inline int ContinueScore = -1;        // after the reload, the score to resume with (-1: 0)
    static inline float _InterstialTime = 0;     // no interstitial is asked for before this time
    // After the reload, the difficulty of the selected song (the title's choice survives a
    // retry, home or continue; none: the song list's own).
    static inline std::optional<Quillon::Data::Difficulty> ContinueDifficulty;
    static inline bool ContinuedRun = false;     // the run on its way went through a continue
    static inline int RunStartCoins = -1;        // the coins when the run began (-1: not begun)
    // After the reload, play this replay instead of the player's input.
    static inline std::optional<Replay> WatchReplay;

    // Raised for every judgment, hold tick and late miss of any controller, after the live
    // controller's own listeners (headless reports, tests).
    static inline engine::Event<const Judgment&> OnJudged;
    // Raised when the success ("success") or game-over ("gameover") page has been opened.
    static inline engine::Event<const std::string&> OnPageOpened;
    // Raised with the reason when the song of a stage could not be loaded.
    static inline engine::Event<const std::string&> OnSongFailedToLoad;
    // Raised when a watched video has unlocked a song (its fileName).
    static inline engine::Event<const std::string&> OnSongUnlocked;
    // Raised by init once the songs are known and the current one chosen (a headless run sets
    // the difficulty it was told to play here, after every reload).
    static inline engine::Event<GameController&> OnSongsReady;
    // The start routine of a stage the player plays (not a replay being watched) begins, and
    // its music starts: with when the song's start is (or will be) heard, on the frame clock.
    static inline engine::Event<double> OnStageStarting;
    static inline engine::Event<double> OnMusicStarting;

    // ---- scene references ----
    MusicController* musicController = nullptr;
    SongProfileList songProfiles;               // in list order; stateID = position
    // What went wrong reading the song lists (a damaged list of the player's songs): shown on the
    // song list when it first opens.
    std::vector<std::string> songListErrors;
    SongProfilePtr currentSongProfile;
    SpriteAnimator* musicBox = nullptr;
    SpriteAnimator* chef = nullptr;
    engine::TextMesh* text_score = nullptr;
    engine::TextMesh* text_coins = nullptr;
    engine::TextMesh* text = nullptr;
    engine::Handle<engine::GameObject> button_easy, button_difficult;
    engine::Camera* mainCam = nullptr;
    EnvEffectController* envEffectController = nullptr;

    // ---- state ----
    GameState state = GameState::AppStart;
    int score = 0;
    float startStageTime = 0;   // engine time at which the song position InitialMusicTime is heard
    bool isInCountDown = false;
    bool debugHit = false;      // a miss removes the target and the stage goes on

    // ---- judgment tuning and templates ----
    float fireTimeTolerance_early = 0.2f;
    float fireTimeTolerance_late = 0.12f;
    float pathSushiInterval = 0.3f;
    engine::Template p_cross;                 // the miss mark
    engine::Template p_sushiVFX;              // the hit effect
    std::vector<engine::Sprite> sushiVFXs;    // the hit effect's texture per target type

    // ---- stage ----
    std::vector<engine::Template> p_enemies;  // target templates; a target's type is the index
    std::vector<engine::Color> targetColors;
    engine::Handle<engine::GameObject> container_enemy;
    std::vector<engine::Handle<Enemy>> enemies;  // the stage's targets in step order

    // ---- kitchen ----
    Runway* runway = nullptr;
    std::vector<engine::Sprite> ingredients;  // per target type
    std::vector<engine::Sprite> sushi;        // per target type
    engine::Template p_ingredient;
    engine::Template p_sushi;
    engine::Transform* pt_makeSushi = nullptr;
    engine::Transform* pt_sushi = nullptr;
    engine::Transform* container_sushi = nullptr;
    float sushiMoveOffset = 0.9f;
    float sushiMoveTime = 0.1f;

    // ---- environment ----
    int _envColorStart_Min = 158;
    int _envColorStart_max = 245;

    // ---- session flow ----
    int coins() const;
    void setCoins(int value);
    int stage() const;
    void setStage(int value);
    void init();
    void changeState(GameState to);
    void startStageFromTitle();
    void startStage(float delay);
    void loadMusicData(std::function<void()> callback);
    void finishStage();
    void openSongList();
    void previewSong(const SongProfilePtr& song);
    void playSong(const SongProfilePtr& song);
    // The player's own songs: one was added (selected and previewed), one is removed (with its
    // files); the song list is read again and rebuilt. Selection falls back to the first song.
    void onPlayerSongImported(const std::string& fileName);
    void removePlayerSong(const SongProfilePtr& song);
    void reloadSongProfiles(const std::string& selectFileName);
    void onClickedContinue();
    void onClickedRetry();
    void onClickedHome();
    void onClickedStartGame();
    void onInGameClickedHome();
    void onClickPlaySongAfterFinish(const SongProfilePtr& song);
    void playSuggestedSongAtFinish(const SongProfilePtr& song);
    engine::Routine toTitleAfterFinish(float delay, std::function<void()> callback = nullptr);
    SongProfileList getRandomSongProfiles(int amount, const SongProfilePtr& exception);
    void addScore(int byAmount);
    void addCoins(int amount, bool playVFX = true);
    void updateScoreUI();
    void updateCoinsUI();
    // A rewarded video for the reason; once watched: the song unlocked (saved) and played. A
    // video that cannot be shown leaves the song locked, says so and gives back the screen the
    // tap came from. While it is being got ready the player can cancel it.
    void watchAd(WatchAdReason reason, const SongProfilePtr& song);
    // The player gives up the rewarded request in progress: nothing of it shows or grants later.
    void cancelAdvertRequest();
    // Owns the song's item (saved at once) and makes it playable.
    void unlockSong(const SongProfilePtr& song);
    // Which songs are playable: the free ones of the song list, and every song the player owns
    // (its stateID among the saved items), so an unlock survives a restart. Runs when the
    // controller starts, before the song list can open.
    void prepareSongProfiles();
    void showInterstial();
    void delayInterstital();
    // A full-screen advert covers the game: the stage waits and the music stays paused.
    static bool advertHoldsTheGame();

    // ---- pause ----
    enum class PauseState { None, Paused, Resuming };
    static constexpr float kResumeStep_sec = 0.8f;  // each digit of the resume count-down
    // Stops a running stage where it is (music, targets, routines, the judgment) and opens
    // the pause overlay: Escape, the HUD's pause button and a focus loss.
    void pauseGame();
    // From the overlay: 3, 2, 1 on real time, then the stage and the music go on.
    void resumeGame();
    // Retry and home from the overlay, through the game's own reloads.
    void onPauseRetry();
    void onPauseHome();
    PauseState pauseState() const { return _pause; }

    // ---- the run's results ----
    using RunStats = rules::RunStats;
    const RunStats& runStats() const { return _scorekeeper.stats(); }
    // The stage's presses and releases so far, as a replay (its origin: the song's start).
    const Replay& recording() const { return _recording; }
    bool watching() const { return _watching; }
    // From an end page: reload and play the last run of this song and difficulty.
    void onClickedWatch();
    // Back from the song list to the title.
    void onSongListBack();

    // ---- timing and judgment ----
    float getMusicDelay() const;
    float getBestFireTime(const Enemy* e = nullptr) const;
    float getEarlyFireTime(const Enemy* e = nullptr) const;
    float getLateFireTime(const Enemy* e = nullptr) const;
    float getAppearTime(const Enemy* e = nullptr) const;
    bool canFire() const;
    bool checkHit(float fireTime, int hitType, bool checkEarly, bool& justMarginalHit) const;
    bool checkPerfect(float fireTime) const;
    void miss(bool missEffect = true);
    void hitEnemy(Enemy* e);
    void destroyEnemy(Enemy* e, bool immedaiate = false);
    void activateEnemies();
    bool hasNextEnemy() const;
    bool prepareNextEnemy();
    Enemy* peekNextEnemy() const;
    int getEnemeyIndex(int enemyStep) const;
    void advanceStageProgress();
    engine::Routine changeInfoText_action(std::string txt, float delay = 0);
    void playTargetHitVFX();
    // The rules as this stage has them: its clock (the times above) and its windows.
    rules::StageClock stageClock() const;
    rules::Windows windows() const { return {fireTimeTolerance_early, fireTimeTolerance_late}; }
    // This controller's judgments, heard in the order subscribed: the kitchen, the effects, the
    // sound, the HUD (awake); OnJudged follows.
    engine::Event<const Judgment&> judged;

    // ---- stage generation ----
    void generateStage();
    void initParams();
    void initEnemy(Enemy* e, const Quillon::Data::NoteData& noteData, engine::Vec3 position, bool isSeperated,
                   bool isStacked, Enemy* linkedPreviousEnemy);
    engine::Vec3 genEnemyPosition(const Quillon::Data::NoteData& noteData, const Enemy* previousEnemy,
                                  bool isSlidingEnd, bool& isSeperated, bool& isStacked);
    using StageGenerator::genEnemyPosition;
    void destroyEnemies();
    // Builds the targets of a note list (the second half of generateStage; tools and tests).
    void buildStage(std::vector<Quillon::Data::NoteData> notes);

    // ---- kitchen ----
    void transferIngredient(const Enemy* e);
    void transferIngredient(engine::Vec3 pos, int type);
    void outputSushi(int type);
    void moveSushis(int times = 1);
    void createSushi();

    // ---- environment ----
    void setEnv();
    float getCamSubColor(int index, int minIndex, int maxIndex) const;
    void playHitEnvVFX();

    // ---- read-outs (reports, tests, tools) ----
    Enemy* currentEnemy() const;
    int enemyStep() const { return _enemyStep; }
    int currentHitType() const { return _currentHitType; }
    bool inPath() const { return _inPath; }
    int combo() const { return _scorekeeper.combo(); }
    bool loadingMusic() const { return _loadingMusic; }
    const std::vector<Quillon::Data::NoteData>& noteData() const { return _noteData; }
    const std::vector<Sushi*> waitingSushi() const;
    int numTransferringIngredients() const { return _numTransferringIngredients; }
    int targetNumber() const { return _targetNumber; }
    const std::string& stageName() const { return _stageName; }
    // The note of every target in step order; kept when the targets themselves are gone.
    const std::vector<Quillon::Data::NoteData>& enemyNotes() const { return _enemyNotes; }

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

private:
    engine::Routine countDown();
    engine::Routine startStage_action(float delay);
    engine::Routine openGameOverUI(float delay);
    engine::Routine showSuccess(float delay);
    // A locked song stays locked: once the screen the tap closed has finished closing, open it again.
    engine::Routine reopenAfterLockedSong(WatchAdReason reason);
    // The rewarded request's outcome, once per request (GameAdverts.cpp).
    void advertWatched(int request, WatchAdReason reason, const SongProfilePtr& song);
    void advertFailed(int request);
    // The request ends with nothing: announced to the player, the screen the tap came from again.
    void advertGivenUp(int request);
    // Settles a request as failed once nothing more is on its way for it.
    engine::Routine watchAdvertRequest(int request);
    // Seconds of play time: time under a full-screen advert does not count.
    // pushed (when given) moves on by as much as the wait does: a time that the wait's end is.
    engine::Routine waitPlaySeconds(float seconds, float* pushed = nullptr);
    engine::Routine previewAfterAdvert(SongProfilePtr song);
    void onNotesForStage(std::vector<Quillon::Data::NoteData> notes);
    void judgeFrame();
    void judgeInput(int hitType, float fireTime);
    void miss(bool missEffect, int hitType, float t);
    // Raises judged, then OnJudged, with the step, best time and place filled in.
    void announce(Judgment j);
    void listenToJudgments();
    void kitchenHears(const Judgment& j);
    void effectsHear(const Judgment& j);
    void soundHears(const Judgment& j);
    void hudHears(const Judgment& j);
    void lateCheck();
    void holdTicks();
    // When an edge of this frame happened, on the frame clock: its own time with press
    // timestamps on, else the frame's.
    float inputTime(bool down) const;
    double inputTimeAsDouble(bool down) const;  // for replays: exactly the frame's time, unrounded
    bool pressOnControl() const;
    void recordInput();
    void releaseHeldSlideAfterPause();
    void updateGradeArea();
    engine::Routine resumeCountDown();
    void finishResume();
    void leavePause();
    void startRun();
    void keepRun(bool finished);
    void lineUpReplay(double origin_sec);
    void musicStarts();
    void playSound(const char* name) const;
    void keepSongForReload();
    void startNewRunAfterReload();
    bool canWatchLastRun() const;
    // The run on the game-over page: song, difficulty, score, how far it got, the best to beat.
    void showRunOnGameOverPage(GameOverPageController& page) const;
    float bestFireTimeOf(const Quillon::Data::NoteData& note) const;
    void makeTarget(int index, const Quillon::Data::NoteData& data, Enemy*& previous);
    // The seams to the music controller and the HUD (GameController.cpp).
    float reportedMusicPosition() const;
    void showGrade(const std::string& grade);
    void requestStageNotes();
    void songFailedToLoad(const std::string& message);
    // The stage's analytics events (GameAnalytics.cpp): result finished, failed or left.
    void songStarted();
    void songEnded(const char* result, const char* reason);
    void songUnlockedBy(const SongProfilePtr& song, const char* how);

    static inline engine::Handle<GameController> s_instance;

    engine::Subscriptions _subscriptions;
    engine::RoutineHandle _countDown;
    bool _loadingMusic = false;
    bool _awaitingStart = false;  // the stage's notes and music are on their way
    std::vector<Quillon::Data::NoteData> _noteData;
    std::vector<Quillon::Data::NoteData> _enemyNotes;
    engine::Handle<Enemy> _currentEnemy;
    int _currentEnemyIndex = 0;
    int _enemyStep = -1;
    int _currentHitType = 1;
    bool _inPath = false;
    SongProfileList _suggestions;  // the success page's suggested songs, for reopening it
    float _nextPathSushiTime = 0;
    int _pathSushiType = 0;
    std::string _stageName;
    bool _stageBuilt = false;     // the targets of _stageName exist
    int _targetNumber = 0;
    int _drawnTemplateIndex = 0;  // the template index drawn for the target being made
    std::vector<engine::Handle<Sushi>> _sushi;
    int _numTransferringIngredients = 0;
    tween::TweenPtr _tweener_sushi;
    int _previousMinCamIndex = -1;

    // pause
    PauseState _pause = PauseState::None;
    engine::RoutineHandle _resumeRoutine;
    double _pausedAt_unscaled = 0;
    double _pausedAt = 0;  // the frame clock when the stage stopped
    bool _releaseCheckAfterPause = false;
    bool _leavingStage = false;  // a reload from the overlay is on its way: nothing more is judged
    engine::Subscription _backStep;
    // the run
    rules::Scorekeeper _scorekeeper;  // score of the run's field, combo, statistics, coins
    engine::Subscriptions _judgmentListeners;
    Replay _recording;
    bool _recordingOn = false;
    bool _watching = false;
    bool _stageFromStart = false;  // this stage began at the first target
    double _linedUpOn = 0;         // the origin a replay was lined up on at the stage's start
    SuccessRunInfo _runResult;     // for the success page
    // The stage is paused because an advert covers the game (it goes on when the advert goes).
    bool _pausedByAdvert = false;
    // The rewarded request in progress (watchAd).
    int _adRequest = 0;
    bool _adSettled = true;
    bool _adFailureReported = false;  // the orchestration said so; a fallback may still come
    WatchAdReason _adReason = WatchAdReason::UnlockSong;
    bool _songUnderWay = false;  // song_start was sent and no song_end yet
};
