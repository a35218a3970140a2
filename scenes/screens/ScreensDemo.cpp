// "screens-demo": every screen in turn, driven through the screens' own operations, for a
// look at them without the gameplay (and headless screenshots of each):
//    0.0 s  boot screen (waits 3 s, then loads "screens-demo-main" on top)
//    3.0 s  title: HUD open, tap-to-start, home button; the boot screen fades out
//    6.0 s  song list; 7.5 s a preview changes the "now playing" name
//    9.0 s  a play tap closes the list; count-down 3, 2, 1; hits with grades and combos
//   15.0 s  game-over page: the continue offer counts down; "No thanks" after 3 s
//   19.5 s  "No thanks" tapped: home and retry
//   21.5 s  success page: the score counts up, two suggestions, home and retry
// Every choice a screen reports is written to the log ("screens-demo: ..."), so the buttons
// can be tried with the mouse in a window.
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "scenes/screens/ScreenBuilders.h"
#include "screens/GameOverPageController.h"
#include "screens/InGameViewController.h"
#include "screens/InitViewController.h"
#include "screens/SelectSongController.h"
#include "screens/SuccessPageController.h"

namespace scenes::screens {
namespace {

constexpr const char* kDemoBoot = "screens-demo";
constexpr const char* kDemoMain = "screens-demo-main";

class ScreensDemoDirector : public engine::Behaviour {
public:
    MainScreens screens;

protected:
    void start() override {
        _songs = readPackagedSongProfiles().songs;
        CurrentSong::provider = [this] { return _songs.empty() ? nullptr : _songs.front(); };
        listen();
        startRoutine(run());
    }
    void onDestroy() override { CurrentSong::provider = nullptr; }

private:
    void listen() {
        auto say = [](const char* what) { return [what] { engine::Log::info(std::string("screens-demo: ") + what); }; };
        auto saySong = [](const char* what) {
            return [what](SongProfilePtr s) {
                engine::Log::info(std::string("screens-demo: ") + what + " " + (s ? s->name : std::string("(none)")));
            };
        };
        _subs += InGameViewController::OnClickedStartGame.subscribe(say("start"));
        _subs += InGameViewController::OnClickedHome.subscribe(say("home (HUD)"));
        _subs += SelectSongController::OnClickedPlaySong.subscribe(saySong("play"));
        _subs += SelectSongController::OnClickedPreviewSong.subscribe(saySong("preview"));
        _subs += GameOverPageController::OnClickedContinue.subscribe(say("continue"));
        _subs += GameOverPageController::OnClickedSkip.subscribe(say("no thanks"));
        _subs += GameOverPageController::OnClickedHome.subscribe(say("home (game over)"));
        _subs += GameOverPageController::OnClickedRetry.subscribe(say("retry (game over)"));
        _subs += SuccessPageController::OnClickedHome.subscribe(say("home (success)"));
        _subs += SuccessPageController::OnClickedRetry.subscribe(say("retry (success)"));
        _subs += SuccessPageController::OnClickedSuggestedSong.subscribe(saySong("suggested song"));
        _subs += SuccessPageController::OnClickedSuggestedSongPreview.subscribe(saySong("suggested preview"));
    }

    SongProfilePtr song(size_t i) const { return i < _songs.size() ? _songs[i] : nullptr; }

    engine::Routine run() {
        InGameViewController* hud = screens.hud;
        // Title.
        hud->openInGameUI();
        hud->openTapToStart(true);
        hud->openHomeButton();
        if (InitViewController* boot = InitViewController::GetInstance()) boot->fadeOutInit();
        co_await engine::waitSeconds(3);

        // Song list.
        hud->closeInGameUI();
        screens.songList->openSongList(_songs);
        co_await engine::waitSeconds(1.5);
        screens.songList->clickedPreviewSong(song(2));
        co_await engine::waitSeconds(1.5);

        // A stage: play, count down, a few hits.
        screens.songList->clickedPlaySong(song(0));
        hud->openTapToStart(false);
        hud->openInGameUI();
        hud->closeHomeButton();
        for (const char* digit : {"3", "2", "1"}) {
            co_await engine::waitSeconds(digit[0] == '3' ? 0.5 : 1.0);
            hud->updateCountDown(digit);
        }
        int score = 0, coins = 0, combo = 0;
        for (int hit = 0; hit < 6; ++hit) {
            co_await engine::waitSeconds(hit == 0 ? 1.0 : 0.45);
            const bool perfect = hit != 3;
            score += perfect ? 150 : 80;
            combo += 1;
            if (perfect) hud->updateCoin(++coins);
            hud->updateScore(score);
            hud->updateGrade(perfect ? "PERFECT" : "GOOD", combo);
        }
        co_await engine::waitSeconds(0.25);

        // A miss: the game-over page.
        hud->closeInGameUI();
        screens.gameOver->openGameOver();
        screens.gameOver->showRun(song(0)->name + "  \xC2\xB7  EASY", 1240, 0.42f, 2870);
        co_await engine::waitSeconds(4.5);
        screens.gameOver->clicked(GameOverPageButtonType::No);
        co_await engine::waitSeconds(2);

        // A finished song: the success page.
        screens.gameOver->closeGameover();
        screens.success->openSuccessPage(song(0), 2870, {song(3), song(6)});
    }

    SongProfileList _songs;
    engine::Subscriptions _subs;
};

void demoCamera() {
    engine::GameObject* o = engine::GameObject::create("Main Camera");
    o->setTag("MainCamera");
    auto* camera = o->addComponent<engine::Camera>();
    camera->setOrthographicSize(10);
    camera->setBackgroundColor(engine::Color::rgb(0x3A2440));
}

}  // namespace

void registerScreensDemo() {
    engine::SceneManager::registerScene(kDemoBoot, -1, [](engine::Scene&) {
        demoCamera();
        buildBootScreen(kDemoMain);
    });
    engine::SceneManager::registerScene(kDemoMain, -1, [](engine::Scene&) {
        MainScreens screens = buildMainScreens();
        auto* director = engine::GameObject::create("Screens demo")->addComponent<ScreensDemoDirector>();
        director->screens = screens;
    });
}

}  // namespace scenes::screens
