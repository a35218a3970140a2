// Scene tests of the game itself: the real play field (scenes::game::buildPlayField) runs
// headless on the virtual clock, with test songs made here (a chart written as MIDI and packed
// like the shipped ones, a synthesised tone as its music) and pointer input through the same
// engine::Input path a person's mouse takes.
//
// The fixture's boot scene (build index 0) is the play field itself, so a continue, retry or
// home reloads it as the game's boot scene would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "content/CryptoHelper.h"
#include "content/MusicController.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/store/SettingsStore.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "harness/HeadlessPlay.h"
#include "progress/GameSave.h"
#include "progress/PlayerSettings.h"
#include "scenes/Scenes.h"
#include "scenes/game/PlayField.h"
#include "screens/BackStack.h"
#include "screens/InitViewController.h"
#include "sdk/audio/NativeAudio.h"
#include "tests/content/midi_writer.h"
#include "tests/engine/audio_fixtures.h"
#include "tween/Tween.h"
#include "utils/Singleton.h"

namespace play_test {

namespace fs = std::filesystem;

// One note of a test chart, in seconds; lane 0 (key 72 on Easy) unless told.
struct ChartNote {
    double start_sec;
    double length_sec = 0;  // 0: a tap
    int lane = 0;
};

// 120 bpm at 480 ticks a beat: 960 ticks a second.
inline bk::test::Bytes chartBytes(const std::vector<ChartNote>& notes) {
    bk::test::MidiWriter w(480);
    w.track().endOfTrack(0);
    struct Event {
        uint32_t tick;
        bool on;
        uint8_t key;
    };
    std::vector<Event> events;
    for (const ChartNote& n : notes) {
        const auto on = static_cast<uint32_t>(n.start_sec * 960 + 0.5);
        // Taps are 60 ticks long (at most 86 count as taps).
        const auto off = n.length_sec > 0 ? static_cast<uint32_t>((n.start_sec + n.length_sec) * 960 + 0.5) : on + 60;
        const auto key = static_cast<uint8_t>(72 + n.lane);
        events.push_back({on, true, key});
        events.push_back({off, false, key});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    auto& track = w.track();
    uint32_t last = 0;
    for (const Event& e : events) {
        if (e.on)
            track.on(e.tick, e.key);
        else
            track.off(e.tick, e.key);
        last = e.tick;
    }
    track.endOfTrack(last + 10);
    return w.bytes();
}

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The test songs, in list order (stateID = index).
inline const std::vector<std::pair<std::string, std::vector<ChartNote>>>& testSongs() {
    static const std::vector<std::pair<std::string, std::vector<ChartNote>>> songs = {
        // 0: four taps a second apart (one note on another lane, which makes no target).
        {"taps", {{3.0}, {3.5, 0, 2}, {4.0}, {5.0}, {6.0}}},
        // 1: a tap, a 1.5 s slide, a tap.
        {"slide", {{3.0}, {4.0, 1.5}, {6.4}}},
        // 2: a long chart for layouts and continues: notes 0.5 s apart from 1 s on, every
        // seventh a 0.3 s slide (ending before the next note: the generator lists notes in the
        // order they end).
        {"walk", [] {
             std::vector<ChartNote> v;
             for (int i = 0; i < 24; ++i) v.push_back({1.0 + 0.5 * i, i % 7 == 3 ? 0.3 : 0.0});
             return v;
         }()},
    };
    return songs;
}

// The assets folder of the test process: the game's art and fonts, the test songs and a list.
inline fs::path playAssets() {
    static const fs::path dir = [] {
        const fs::path root = bk_test::audioFixtureDir() / "play-assets";
        const fs::path source = fs::path(BK_SOURCE_DIR) / "assets";
        fs::create_directories(root / "songs");
        fs::create_directories(root / "BuildGame");
        fs::copy_file(source / "BuildGame/Secrets.json", root / "BuildGame/Secrets.json",
                      fs::copy_options::overwrite_existing);
        std::error_code ec;
        fs::create_directory_symlink(source / "art", root / "art", ec);
        fs::create_directory_symlink(source / "fonts", root / "fonts", ec);
        engine::Paths::setAssetsDir(root);  // the content key comes from the secrets here
        std::string list = "[";
        for (size_t i = 0; i < testSongs().size(); ++i) {
            const auto& [name, notes] = testSongs()[i];
            writeBytes(root / "songs" / (name + ".bin"),
                       Quillon::Content::CryptoHelper::EnCryptContentFile(chartBytes(notes)));
            fs::copy_file(bk_test::makeToneMp3("play-" + name, 16.0, 48000, 2), root / "songs" / (name + ".mp3"),
                          fs::copy_options::overwrite_existing);
            list += std::string(i ? "," : "") + "{\"fileName\":\"" + name + "\",\"name\":\"" + name +
                    "\",\"canPlay\":true,\"difficulty\":\"Easy\"}";
        }
        // A song whose files are missing, and a locked one.
        list += ",{\"fileName\":\"missing\",\"name\":\"Missing\",\"canPlay\":true,\"difficulty\":\"Easy\"}";
        list += ",{\"fileName\":\"taps\",\"name\":\"Locked\",\"canPlay\":false,\"difficulty\":\"Easy\"}";
        list += "]";
        std::ofstream(root / "songs.json") << list;
        return root;
    }();
    return dir;
}

inline constexpr int kTaps = 0, kSlide = 1, kWalk = 2, kMissing = 3, kLocked = 4;

class PlayTest : public ::testing::Test {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        engine::Log::setEchoToStderr(getenv("BK_TEST_LOG") != nullptr);
        pending.clear();
        judgments.clear();
        pages.clear();
        engine::Paths::setAssetsDir(playAssets());
        dataDir = bk_test::audioFixtureDir() / ("play-data-" + std::to_string(++s_run));
        fs::create_directories(dataDir);
        engine::Paths::setDataDir(dataDir);
        engine::SettingsStore::resetShared();  // the saves of this test live in its own folder
        PlayerSettings::reload();
        BackStack::clear();
        resetWorld();
        GameSave::Unload();
        resetStatics();
        HeadlessPlay::reset();
        engine::Engine::setHeadless(true);
        engine::Mixer::get().openHeadless();
        hooks = {
            engine::Engine::addHook(engine::FramePhase::Input,
                                    [] {
                                        engine::ScriptedInput::apply(engine::Time::unscaledTimeAsDouble() +
                                                                     engine::Engine::upcomingDelta());
                                    }),
            engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); }),
            engine::Engine::addHook(engine::FramePhase::Input,
                                    [] { engine::Mixer::get().advanceFrame(engine::Engine::upcomingDelta()); }),
        };
        judgedSub = GameController::OnJudged.subscribe([this](const GameController::Judgment& j) {
            judgments.push_back(j);
        });
        pageSub = GameController::OnPageOpened.subscribe([this](const std::string& p) { pages.push_back(p); });
        engine::SceneManager::registerScene("playfield-boot", 0, scenes::game::buildPlayFieldScene);
    }

    void TearDown() override {
        judgedSub.reset();
        pageSub.reset();
        engine::Engine::setPaused(false);
        resetWorld();
        for (int h : hooks) engine::Engine::removeHook(h);
        HeadlessPlay::reset();
        sdk::nativeaudio::reset();
        engine::Mixer::get().close();
        resetStatics();
        GameSave::Unload();
        engine::SettingsStore::resetShared();
        engine::Log::setEchoToStderr(true);
    }

    static void resetWorld() {
        engine::World::reset();
        SingletonQuitStates::ResetAll();  // the services kept across scene loads may start again
        tween::Tweens::clear();
        engine::Time::reset();
        engine::Input::reset();
        engine::ScriptedInput::clear();
    }

    static void resetStatics() {
        GameController::InitialMusicTime = 0;
        GameController::InitialEnemyStep = -1;
        GameController::AutoStart = false;
        GameController::OpenSongList = false;
        GameController::ContinueSongIndex = -1;
        GameController::ContinueScore = -1;
        GameController::_InterstialTime = 0;
        GameController::ContinueDifficulty.reset();
        GameController::ContinuedRun = false;
        GameController::RunStartCoins = -1;
        GameController::WatchReplay.reset();
    }

    // Opens the play field; with a song index, starts it as a retry would.
    void open(int song = -1) {
        if (song >= 0) {
            GameController::ContinueSongIndex = song;
            GameController::AutoStart = true;
        }
        engine::SceneManager::loadSceneNow("playfield-boot");
        frames(1);
    }

    static GameController* gc() { return GameController::Instance(); }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(kFrame);
    }

    // Runs frames until done() holds; false after max_sec of game time.
    static bool runUntil(const std::function<bool()>& done, double max_sec = 30) {
        const double end = engine::Time::timeAsDouble() + max_sec;
        while (!done()) {
            if (engine::Time::timeAsDouble() > end) return false;
            // Chart files are read on worker threads in real time: give them time while the
            // game waits for them, or the virtual clock races past any wait.
            if (gc() && gc()->loadingMusic()) std::this_thread::sleep_for(std::chrono::microseconds(500));
            engine::Engine::runFrame(kFrame);
        }
        return true;
    }

    // Until the music plays and the stage's targets are current.
    static bool untilPlaying() {
        return runUntil([] { return gc() && gc()->state == GameState::Playing && !gc()->isInCountDown && gc()->currentEnemy(); });
    }

    // Until target `step` is current (and the music plays).
    static bool untilStep(int step) {
        return runUntil([step] { return gc() && !gc()->isInCountDown && gc()->enemyStep() == step; });
    }

    // The frame time nearest to t: the first frame at or after t - half a frame.
    static void inputAt(double t, bool down) {
        // Events already applied must not be loaded again.
        const double now = engine::Time::unscaledTimeAsDouble();
        std::erase_if(pending, [now](const engine::ScriptedPointerEvent& e) { return e.t_sec <= now + 1e-9; });
        pending.push_back({t - kFrame / 2, down, std::nullopt});
        engine::ScriptedInput::load(pending);
    }
    static void pressAt(double t) { inputAt(t, true); }
    static void releaseAt(double t) { inputAt(t, false); }

    static double best(const Enemy* e = nullptr) { return gc()->getBestFireTime(e); }

    std::vector<std::string> grades() const {
        std::vector<std::string> out;
        for (const auto& j : judgments) out.push_back(j.gradeText());
        return out;
    }

    fs::path dataDir;
    std::vector<int> hooks;
    std::vector<GameController::Judgment> judgments;
    std::vector<std::string> pages;
    engine::Subscription judgedSub, pageSub;
    static inline std::vector<engine::ScriptedPointerEvent> pending;
    static inline int s_run = 0;
};

// A play test that starts from the game's own scenes: its boot scene at build index 0, the main
// scene over it, the title's one-time start-up reset for each test.
class GameScenesTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        engine::SceneManager::registerScene("playfield-boot", -1, scenes::game::buildPlayFieldScene);
        scenes::registerScenes();
        InitViewController::ResetInited();
    }
    void TearDown() override {
        InitViewController::ResetInited();
        engine::Engine::clearQuit();
        PlayTest::TearDown();
    }
};

}  // namespace play_test
