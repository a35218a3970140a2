// Headless play: the command-line start of a song, the autoplayer, the judgment report.
#include "harness/HeadlessPlay.h"

#include <fstream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdHelper.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "progress/GameSave.h"

namespace {

struct Session {
    bool applied = false;
    int songIndex = -1;
    std::optional<Quillon::Data::Difficulty> difficulty;
    bool autoplay = false;
    bool scripted = false;
    int autoplayHook = 0;
    int64_t pressedFrame = -1;
    bool autoplayHolds = false;
    int actedStep = -100;
    std::string reportPath;
    bool reportFailed = false;  // said once
    int quitHook = 0;
    std::string loadError;
    bool replayLinedUp = false;
    std::optional<double> linedUpOn;  // the origin the replay was lined up on, until the music starts
    std::vector<GameController::Judgment> judgments;
    // What the adverts did ({t, kind, event}) and the songs a watched video unlocked.
    nlohmann::json adverts = nlohmann::json::array();
    std::vector<std::string> unlocked;
    engine::Subscription judgedSub, pageSub, failedSub, advertSub, unlockedSub, songsSub, stageSub, musicSub;
};

Session& session() {
    static Session s;
    return s;
}

// The autoplayer's own press and release (the pointer's scripted source, which an input
// script shares), and whether it holds the pointer.
void autoplayPress() {
    engine::Input::press(engine::PointerSource::Script);
    session().autoplayHolds = true;
}
void autoplayRelease() {
    if (session().autoplayHolds) engine::Input::release(engine::PointerSource::Script);
    session().autoplayHolds = false;
}

// Runs in the frame's input phase, after the platform and the music clock have advanced: the
// press or release lands in the frame whose time is nearest the current target's best fire time.
void autoplayFrame() {
    Session& s = session();
    // An advert holds the pointer: hands off (a press held under it would keep its close
    // button from ever seeing a tap), and a press of its own from before it is let go.
    if (engine::Input::taken()) {
        autoplayRelease();
        return;
    }
    GameController* gc = GameController::Instance();
    if (!gc || gc->state != GameState::Playing) return;
    Enemy* current = gc->currentEnemy();
    if (!current) return;
    const double dt = engine::Engine::upcomingDelta();
    const double upcoming = engine::Time::timeAsDouble() + dt;
    // Once the music plays the best fire time moves with "now": read for the coming frame.
    const double best = gc->getBestFireTime(current) + (gc->isInCountDown ? 0.0 : dt);
    const bool held = engine::Input::pointerHeld();
    const int64_t frame = engine::Time::frameCount() + 1;
    if (upcoming < best - dt / 2 || s.actedStep == gc->enemyStep()) {
        // A tap is let go on the next frame, so that the next press is a fresh one.
        if (held && current->hitType == 1 && s.pressedFrame < frame) autoplayRelease();
        return;
    }
    s.actedStep = gc->enemyStep();
    if (current->hitType == 2) {
        autoplayRelease();
        return;
    }
    if (held) autoplayRelease();
    autoplayPress();
    s.pressedFrame = frame;
}

nlohmann::json toJson(const GameController::Judgment& j) {
    nlohmann::json o{{"step", j.step}, {"t", j.t}, {"grade", j.gradeText()}};
    if (j.grade != rules::Grade::Tick) {
        o["best"] = j.best;
        o["hitType"] = j.hitType;
        o["marginal"] = j.marginal;
    }
    return o;
}

// The report is written at each page that ends a stage, and again at the end of the run,
// after the save at quit.
void pageOpened(const std::string& page) {
    if (page != "success" && page != "gameover") return;
    HeadlessPlay::finish();
    // A script with presses still to come plays on from the page (a continue, a retry, a
    // suggestion).
    if (!engine::ScriptedInput::finished()) return;
    if (engine::Engine::headless()) engine::Engine::requestQuit();
}

void songFailed(const std::string& reason) {
    Session& s = session();
    s.loadError = reason;
    HeadlessPlay::finish();
    // The song the run was started for cannot be played: unless a script has more to do from
    // the song list, nothing is left for the run.
    if (!engine::ScriptedInput::finished()) return;
    if (engine::Engine::headless() && s.songIndex >= 0) engine::Engine::requestQuit();
}

// A stage's start routine begins; origin_sec is when its song's start will be heard. A script
// that is a replay (its next event is a release with nothing held: the replay's origin) is
// lined up on the first such stage, so a run recorded at any time replays.
void stageStarting(double origin_sec) {
    Session& s = session();
    if (s.replayLinedUp || !s.scripted) return;
    s.replayLinedUp = true;
    // A replay starts with a release; keys and the wheel before it do not count.
    auto pending = engine::ScriptedInput::pending();
    while (!pending.empty() && pending.front().kind != engine::ScriptedPointerEvent::Kind::Pointer)
        pending = pending.subspan(1);
    if (pending.empty() || pending.front().down || engine::Input::pointerHeld()) return;
    // The script waits on the unscaled clock, ahead of the frame clock by every pause so far.
    const double now_origin = origin_sec + (engine::Time::unscaledTimeAsDouble() - engine::Time::timeAsDouble());
    const double shift = now_origin - pending.front().t_sec;
    s.linedUpOn = origin_sec;
    if (shift == 0) return;
    engine::ScriptedInput::shiftPending(shift);
    engine::Log::info("The input script is a replay: lined up on this stage (moved by " + std::to_string(shift) + " s)");
}

// Its music starts: origin_sec is when the song's start is heard, now known to the frame (the
// start routine's wait may end a frame after the time it was asked for).
void musicStarting(double origin_sec) {
    Session& s = session();
    if (!s.linedUpOn) return;
    const double late = origin_sec - *s.linedUpOn;
    s.linedUpOn.reset();
    if (late != 0) engine::ScriptedInput::shiftPending(late);
}

// The --difficulty of the --song, set on the selected song after every reload.
void applyDifficulty(GameController& controller) {
    const Session& s = session();
    if (!s.difficulty || s.songIndex < 0 || s.songIndex >= static_cast<int>(controller.songProfiles.size())) return;
    controller.songProfiles[s.songIndex]->difficulty = *s.difficulty;
}

}  // namespace

void HeadlessPlay::start(const HeadlessPlayOptions& options) {
    Session& s = session();
    if (s.applied) return;
    s.applied = true;
    if (options.song) {
        s.songIndex = *options.song;
        GameController::ContinueSongIndex = s.songIndex;
        GameController::AutoStart = true;
    }
    s.difficulty = options.difficulty;
    s.scripted = options.scripted;
    if (options.autoplay) {
        s.autoplay = true;
        s.autoplayHook = engine::Engine::addHook(engine::FramePhase::Input, autoplayFrame);
    }
    s.reportPath = options.reportFile;
    s.judgedSub = GameController::OnJudged.subscribe(
        [](const GameController::Judgment& j) { session().judgments.push_back(j); });
    s.pageSub = GameController::OnPageOpened.subscribe(pageOpened);
    s.failedSub = GameController::OnSongFailedToLoad.subscribe(songFailed);
    s.advertSub = Quillon::Utils::AdHelper::OnAdvertEvent.subscribe([](const char* kind, const char* event) {
        session().adverts.push_back({{"t", engine::Time::time()}, {"kind", kind}, {"event", event}});
    });
    s.unlockedSub = GameController::OnSongUnlocked.subscribe(
        [](const std::string& fileName) { session().unlocked.push_back(fileName); });
    s.songsSub = GameController::OnSongsReady.subscribe(applyDifficulty);
    s.stageSub = GameController::OnStageStarting.subscribe(stageStarting);
    s.musicSub = GameController::OnMusicStarting.subscribe(musicStarting);
    s.quitHook = engine::Engine::addHook(engine::FramePhase::Quit, [] { HeadlessPlay::finish(); });
}

std::string HeadlessPlay::reportJson() {
    const Session& s = session();
    const GameController* gc = GameController::Instance();
    nlohmann::json report;
    report["state"] = gc ? gameStateName(gc->state) : "AppStart";
    report["score"] = gc ? gc->score : 0;
    report["coins"] = GameSave::CurrentGameData().coins;
    const SongProfile* song = gc ? gc->currentSongProfile.get() : nullptr;
    report["song"] = song ? song->fileName : "";
    report["difficulty"] = song ? std::string(Quillon::Data::difficultyName(song->difficulty)) : "";
    report["targets"] = gc ? gc->enemies.size() : 0;
    const GameSave::SaveStatus& save = GameSave::Status();
    report["saved"] = save.ok;
    if (!save.ok) report["saveProblem"] = save.detail;
    if (!s.loadError.empty()) report["loadError"] = s.loadError;
    nlohmann::json judgments = nlohmann::json::array();
    for (const auto& j : s.judgments) judgments.push_back(toJson(j));
    report["judgments"] = std::move(judgments);
    report["adverts"] = s.adverts;
    report["unlocked"] = s.unlocked;
    return report.dump(1);
}

void HeadlessPlay::finish() {
    Session& s = session();
    if (s.reportPath.empty()) return;
    // Written again at every page that ends a stage and when the run stops, so the file always
    // tells the latest of a run that plays on (a continue, a retry) under a script.
    std::ofstream out(s.reportPath, std::ios::trunc);
    if (out) out << reportJson() << "\n";
    if (!out && !s.reportFailed) {
        s.reportFailed = true;
        engine::Log::error("Cannot write the report to " + s.reportPath);
    }
}

bool HeadlessPlay::autoplay() { return session().autoplay; }

void HeadlessPlay::reset() {
    Session& s = session();
    if (s.autoplayHook) engine::Engine::removeHook(s.autoplayHook);
    if (s.quitHook) engine::Engine::removeHook(s.quitHook);
    s.judgedSub.reset();
    s.pageSub.reset();
    s.failedSub.reset();
    s.advertSub.reset();
    s.unlockedSub.reset();
    s.songsSub.reset();
    s.stageSub.reset();
    s.musicSub.reset();
    s = Session{};
}
