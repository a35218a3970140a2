// Gameplay benchmarks on the shipped songs, with the densest chart of the game (the most
// targets in any ten seconds, over every song and difficulty):
//   BM_AutoplayWholeSong       the whole song played headless by the autoplayer, no rendering;
//                              speedup = game seconds / wall seconds (target: at least 200);
//                              the bytes of font atlases and of all texture pixels (atlases
//                              included) held on the CPU at its end
//   BM_DensestMomentFrame      the frame cost of gameplay and UI (update, judgment, tweens,
//                              layout; no drawing) over the densest ten seconds (target: p99
//                              under 1 ms), and the heap allocations of those frames (a busy
//                              frame's judgments, ingredients and effects)
//   BM_SoftwareRenderedPlay    the same moment drawn every frame by the software renderer at
//                              540 × 960 (target: at least 120 frames per second)
// The main scene (play field and screens) runs as the game runs it; BK_BENCH_PLAYFIELD_ONLY=1
// measures the play field alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"
#include "content/NoteGeneration.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/store/SettingsStore.h"
#include "content/MusicController.h"
#include "gameplay/GameController.h"
#include "harness/HeadlessPlay.h"
#include "gameplay/StageGenerator.h"
#include "progress/GameSave.h"
#include "scenes/MainScene.h"
#include "scenes/game/PlayField.h"
#include "sdk/audio/NativeAudio.h"
#include "tween/Tween.h"

namespace fs = std::filesystem;
using Quillon::Data::Difficulty;
using Quillon::Data::NoteData;

namespace {

// Every frame moves the game by this fixed step, however long it takes to compute, so each run
// plays the same number of frames per second of song.
constexpr double kFrame = 1.0 / 60.0;
// Length of the window searched for in the charts, and the default length of the stretch that is
// timed.
constexpr double kWindow_sec = 10;

// The defaults stand for no chart found: songIndex stays -1 and densestCount 0 when the song list
// can't be parsed or no chart yields a target.
struct Chart {
    int songIndex = -1;
    std::string fileName;
    Difficulty difficulty = Difficulty::Easy;
    // A held note counts as two targets, its start and its end, here and in densestCount.
    int targets = 0;
    double densestStart_sec = 0;  // song time of the densest ten seconds
    int densestCount = 0;
};

// Gives an empty vector when the file can't be opened, because the stream iterator then equals the
// end iterator at once.
std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The chart with the most targets in any ten seconds of song time.
const Chart& densestChart() {
    // The static runs the scan on the first call only. Later calls, from any of the benchmarks,
    // get the same chart without reading a file.
    static const Chart chart = [] {
        Chart best;
        const fs::path assets = fs::path(BK_SOURCE_DIR) / "assets";
        std::ifstream list(assets / "songs.json");
        // With exceptions turned off, a missing or malformed list gives a value that is not an
        // array, and the loop below doesn't run.
        const auto songs = nlohmann::json::parse(list, nullptr, false);
        for (size_t i = 0; songs.is_array() && i < songs.size(); ++i) {
            const std::string name = songs[i].value("fileName", "");
            const auto bytes = readFile(assets / "songs" / (name + ".bin"));
            for (int d = 0; d < static_cast<int>(Difficulty::NUM_TYPE); ++d) {
                std::vector<NoteData> notes;
                try {
                    Quillon::Data::NoteGeneration::LoadFileContent(
                        bytes, static_cast<Difficulty>(d), [&](std::vector<NoteData> n) { notes = std::move(n); },
                        [](const std::string&) {});
                } catch (...) {
                    // A difficulty that fails to load is passed over; the song's other
                    // difficulties still compete.
                    continue;
                }
                // Target times of this chart: a note at 12 s lasting 1.5 s adds 12 and 13.5, a tap
                // only its own time.
                std::vector<float> times;
                for (const NoteData& n : StageGenerator::cleanNoteData(notes)) {
                    times.push_back(n.timeAppear);
                    if (n.duration > 0) times.push_back(n.timeAppear + n.duration);
                }
                // The sliding window below needs ascending times, and the ends of held notes are
                // pushed out of order.
                std::sort(times.begin(), times.end());
                // For each start a, b moves on to the first target 10 s or more later and never
                // goes back, so the scan is linear. With times 0, 4, 9, 10, 12, a = 0 stops at b =
                // 3 (10 is not below 10), a count of 3; a = 1 reaches b = 5, a count of 4, so the
                // window starts at 4 s.
                for (size_t a = 0, b = 0; a < times.size(); ++a) {
                    while (b < times.size() && times[b] < times[a] + kWindow_sec) ++b;
                    // The strict comparison keeps the first chart found when two are equally
                    // dense.
                    if (static_cast<int>(b - a) > best.densestCount) {
                        best = {static_cast<int>(i), name, static_cast<Difficulty>(d), static_cast<int>(times.size()),
                                times[a], static_cast<int>(b - a)};
                    }
                }
            }
        }
        return best;
    }();
    return chart;
}

// Ids of the frame hooks added by freshGame. Both freshGame and endGame remove them, since a hook
// left over would advance the mixer a second time in every frame.
std::vector<int> g_hooks;

void freshGame(const Chart& chart, bool render) {
    engine::Log::setEchoToStderr(false);
    engine::World::reset();
    tween::Tweens::clear();
    engine::Time::reset();
    engine::Input::reset();
    for (int h : g_hooks) engine::Engine::removeHook(h);
    g_hooks.clear();
    sdk::nativeaudio::reset();
    engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
    const fs::path data = fs::temp_directory_path() / "bk-gameplay-bench";
    fs::create_directories(data);
    engine::Paths::setDataDir(data);
    engine::SettingsStore::resetShared();
    GameSave::Unload();
    GameController::InitialMusicTime = 0;
    GameController::InitialEnemyStep = -1;
    GameController::AutoStart = false;
    GameController::OpenSongList = false;
    GameController::ContinueSongIndex = -1;
    GameController::ContinueScore = -1;
    HeadlessPlay::reset();
    HeadlessPlay::start({.song = chart.songIndex, .difficulty = chart.difficulty, .autoplay = true, .reportFile = {}});
    engine::Engine::setHeadless(true);
    engine::Mixer::get().openHeadless(engine::HeadlessAudio::LengthOnly);  // as the game's headless runs
    g_hooks.push_back(engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); }));
    g_hooks.push_back(engine::Engine::addHook(engine::FramePhase::Input, [] {
        engine::Mixer::get().advanceFrame(engine::Engine::upcomingDelta());
    }));
    const bool playFieldOnly = std::getenv("BK_BENCH_PLAYFIELD_ONLY") != nullptr;
    engine::SceneManager::registerScene("bench-main", 0,
                                        playFieldOnly ? scenes::game::buildPlayFieldScene : scenes::buildMainScene);
    engine::SceneManager::loadSceneNow("bench-main");
}

// Counterpart of freshGame, to be called after each game so that the next iteration or benchmark
// starts with no hooks, tweens or open mixer.
void endGame() {
    engine::World::reset();
    tween::Tweens::clear();
    for (int h : g_hooks) engine::Engine::removeHook(h);
    g_hooks.clear();
    HeadlessPlay::reset();
    sdk::nativeaudio::reset();
    engine::Mixer::get().close();
    // The frame benchmark without drawing never starts a renderer, hence the check.
    if (engine::Renderer::initialized()) engine::Renderer::shutdown();
}

// While there is no controller yet this is false, so the loops that wait on it keep running
// frames.
bool finished() {
    const GameController* gc = GameController::Instance();
    return gc && (gc->state == GameState::Finish || gc->state == GameState::GameOver || gc->state == GameState::Menu);
}

// Song time in seconds, or -1 while there is no controller or music, or during the countdown. As
// -1 lies before a window's start, callers simply play on.
float songPosition() {
    const GameController* gc = GameController::Instance();
    return gc && gc->musicController && !gc->isInCountDown ? gc->musicController->getCurrentTime() : -1.0f;
}

// Takes a copy, so sorting leaves the caller's samples in their order. The rank is rounded to the
// nearest index: for 600 samples p = 0.99 gives 593.01 + 0.5, index 593, and p = 1 gives the
// largest. No samples give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

void BM_AutoplayWholeSong(benchmark::State& state) {
    const Chart& chart = densestChart();
    double gameSeconds = 0, wallSeconds = 0;
    int perfect = 0, other = 0;
    for (auto _ : state) {
        engine::RendererConfig headless;  // as a headless run has it: ready for screenshots, drawing none
        headless.headless = true;
        engine::Renderer::init(headless);
        freshGame(chart, false);
        auto sub = GameController::OnJudged.subscribe([&](const GameController::Judgment& j) {
            const std::string g = j.gradeText();
            if (g == "PERFECT") ++perfect;
            else if (g != "TICK") ++other;
        });
        const auto t0 = std::chrono::steady_clock::now();
        const double g0 = engine::Time::timeAsDouble();
        while (!finished() && engine::Time::timeAsDouble() - g0 < 600) engine::Engine::runFrame(kFrame);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += engine::Time::timeAsDouble() - g0;
        state.counters["atlas_KiB"] = engine::Fonts::atlasBytes() / 1024.0;
        state.counters["texture_KiB"] = engine::Textures::cpuBytes() / 1024.0;
        endGame();
    }
    state.counters["game_sec"] = gameSeconds / state.iterations();
    state.counters["speedup"] = gameSeconds / wallSeconds;
    state.counters["targets"] = chart.targets;
    state.counters["perfect"] = perfect / state.iterations();
    state.counters["not_perfect"] = other / state.iterations();
    state.SetLabel(chart.fileName + " " + std::string(Quillon::Data::difficultyName(chart.difficulty)));
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_AutoplayWholeSong)->Unit(benchmark::kMillisecond)->Iterations(3);

// Draws every frame from now on with the software renderer, off screen, at 540 × 960.
void startDrawing() {
    engine::RendererConfig config;
    config.headless = true;
    config.offscreenWidth = 540;
    config.offscreenHeight = 960;
    // A headless renderer otherwise draws nothing unless a screenshot is wanted.
    config.drawEveryFrame = true;
    engine::Renderer::init(config);
    // The first frames make the textures' GPU copies.
    for (int i = 0; i < 30; ++i) engine::Engine::runFrame(kFrame);
}

// Plays up to the densest ten seconds, then times every frame inside them (the first
// window_sec of them when drawing), adding their heap allocations to *allocations.
std::vector<double> framesOfDensestMoment(bool render, double window_sec = kWindow_sec, long* allocations = nullptr) {
    const Chart& chart = densestChart();
    freshGame(chart, false);
    while (!finished() && songPosition() < chart.densestStart_sec) engine::Engine::runFrame(kFrame);
    if (render) startDrawing();
    std::vector<double> frame_us;
    frame_us.reserve(static_cast<size_t>(window_sec * 60 * 2));
    while (!finished() && songPosition() < chart.densestStart_sec + window_sec) {
        const long allocationsBefore = bench::allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        engine::Engine::runFrame(kFrame);
        if (allocations) *allocations += bench::allocationCount() - allocationsBefore;
        frame_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    endGame();
    return frame_us;
}

void BM_DensestMomentFrame(benchmark::State& state) {
    std::vector<double> all;
    long allocations = 0;
    for (auto _ : state) {
        const auto f = framesOfDensestMoment(false, kWindow_sec, &allocations);
        all.insert(all.end(), f.begin(), f.end());
    }
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["allocations/frame"] = all.empty() ? 0 : static_cast<double>(allocations) / all.size();
    state.counters["p50_us"] = percentile(all, 0.5);
    state.counters["p99_us"] = percentile(all, 0.99);
    state.counters["max_us"] = percentile(all, 1.0);
    state.counters["targets_in_window"] = densestChart().densestCount;
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_DensestMomentFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SoftwareRenderedPlay540x960(benchmark::State& state) {
    std::vector<double> all;
    for (auto _ : state) {
        // Three seconds are enough here, as each frame is far more work when drawn.
        const auto f = framesOfDensestMoment(true, 3);
        all.insert(all.end(), f.begin(), f.end());
    }
    double total_us = 0;
    for (double f : all) total_us += f;
    // Frames over the sum of their own times: 150 frames taking 750,000 µs give 200. The check
    // avoids dividing by zero when nothing was timed.
    state.counters["fps"] = all.empty() ? 0 : all.size() / (total_us / 1e6);
    state.counters["p99_ms"] = percentile(all, 0.99) / 1000;
    state.counters["draw_calls"] = engine::Renderer::lastFrameStats().drawCalls;
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_SoftwareRenderedPlay540x960)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
