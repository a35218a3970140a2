#include "app/Run.h"

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "devtools/CommandLineCommands.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SystemClock.h"
#include "engine/core/Time.h"
#include "engine/input/GamePads.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileLock.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Requests.h"
#include "engine/platform/StopSignals.h"
#include "engine/core/SystemClock.h"
#include "sdk/save/AtomicFile.h"
#include "songimport/UserSongs.h"
#include "engine/render/Renderer.h"
#include "harness/HeadlessPlay.h"
#include "progress/PlayerSettings.h"
#include "screens/FirstRunHintController.h"
#include "scenes/Scenes.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/analytics/EventStore.h"
#include "services/GameInitialManager.h"

namespace app {
namespace {

constexpr double kHeadlessFrame_sec = 1.0 / 60.0;
// A long stall (a dragged window, a debugger) must not become one giant frame.
constexpr double kMaxFrame_sec = 0.1;

void joinFrameLoop(const Options& options) {
    const bool headless = options.headless;
    using engine::Engine;
    using engine::FramePhase;
    if (!headless) Engine::addHook(FramePhase::Input, [] { engine::Platform::pumpEvents(); });
    Engine::addHook(FramePhase::Input, [] {
        engine::ScriptedInput::apply(engine::Time::unscaledTimeAsDouble() + Engine::upcomingDelta());
    });
    Engine::addHook(FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
    // --drop T=FILE: the file goes into the window's event queue at game time T and arrives through
    // the next frame's events, as a drop from the desktop does.
    for (const TimedDrop& drop : options.drops) {
        const double at_sec = drop.time_sec;
        auto pending = std::make_shared<std::string>(drop.path);
        Engine::addHook(FramePhase::Input, [at_sec, pending] {
            if (pending->empty() || engine::Time::timeAsDouble() + Engine::upcomingDelta() < at_sec) return;
            engine::Platform::pushFileDrop(*pending);
            pending->clear();
        });
    }
    Engine::addHook(FramePhase::Input, [] { engine::Mixer::get().advanceFrame(Engine::upcomingDelta()); });
    // --gm-exec T=COMMAND: console commands at their frame times.
    Brantle::GMConsole::scheduleCommandLineCommands(options.gmExec);
}

// What older versions and killed runs left in the data folder: modes opened to others, the
// temporary files of writes that never finished, a song whose import ended before its list entry.
void tidyDataFolder() {
    const std::filesystem::path& data = engine::Paths::dataDir();
    engine::Paths::tightenDataFolder();
    for (const std::filesystem::path& p : sdk::removeLeftoverTemporaries(data))
        engine::Log::info("Removed " + p.string() + ", left by a write that never finished");
    const std::tm now = engine::SystemClock::calendarTime();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    try {
        const songimport::TidyReport tidy = songimport::tidyUserSongs({data}, stamp);
        for (const std::string& p : tidy.removed) engine::Log::info("Removed " + p + ", left by an import that never finished");
        for (const std::string& f : tidy.relisted)
            engine::Log::warning("Your song " + f + " was not in your song list (an import stopped before the end); listed it again");
        for (const std::string& why : tidy.left) engine::Log::warning("Left the song files of " + why);
    } catch (const std::exception& e) {
        engine::Log::warning(std::string("Your song list was not tidied: ") + e.what());
    }
}

bool openStartScene(const Options& options) {
    scenes::registerScenes();
    if (!options.scene.empty()) {
        if (!engine::SceneManager::hasScene(options.scene)) {
            engine::Log::error("No scene named '" + options.scene + "'");
            return false;
        }
        engine::SceneManager::loadSceneNow(options.scene);
        return true;
    }
    engine::SceneManager::loadSceneNow(scenes::kBootScene);
    return true;
}

void runWindowed(const Options& options) {
    engine::GamePads::open();  // a window's game reads pads; a headless one never does
    using clock = std::chrono::steady_clock;
    engine::FramePacer pacer(engine::Time::targetFrameRate());
    auto last = clock::now();
    long frame = 0;
    while (!engine::Engine::quitRequested()) {
        if (options.frames && frame++ >= *options.frames) break;
        if (options.seconds && engine::Time::unscaledTimeAsDouble() >= *options.seconds) break;
        const auto frameStart = clock::now();
        double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        if (dt > kMaxFrame_sec) dt = kMaxFrame_sec;
        engine::Engine::runFrame(dt);
        // A 60 Hz display with vsync paces the frames; otherwise they keep to the pacer's grid.
        // With input read between frames (precise taps, vsync off), wait it out reading input
        // every millisecond so that presses keep the time they came in.
        pacer.setRate(engine::Time::targetFrameRate());
        if (engine::Renderer::vsyncPaces()) {
            pacer.follow(clock::now());
            continue;
        }
        const auto due = pacer.next(clock::now());
        if (engine::Platform::collectBetweenFrames()) {
            for (auto now = clock::now(); now < due; now = clock::now()) {
                engine::Platform::collectEvents();
                std::this_thread::sleep_for(std::min<clock::duration>(due - now, std::chrono::milliseconds(1)));
            }
        } else {
            std::this_thread::sleep_until(due);
        }
    }
    PlayerSettings::rememberWindow();
    engine::GamePads::close();
}

void runHeadless(const Options& options) {
    engine::StopSignals::install();
    long frame = 0;
    while (!engine::Engine::quitRequested()) {
        if (const int signal = engine::StopSignals::received()) {
            engine::Log::warning(std::string("Stopped by ") + engine::StopSignals::name(signal) +
                                 ": saving and quitting");
            break;
        }
        if (options.frames && frame >= *options.frames) break;
        // Stop once the next frame would pass --seconds (with a hair of slack for rounding), on the
        // frame clock --input uses: a pause stops the game's clock, not this one.
        if (options.seconds && engine::Time::unscaledTimeAsDouble() + kHeadlessFrame_sec > *options.seconds + 1e-9)
            break;
        if (!options.frames && !options.seconds && frame >= 60L * 60 * 30) {
            engine::Log::warning("Headless run stopped after 30 minutes of game time");
            break;
        }
        engine::Engine::runFrame(kHeadlessFrame_sec);
        ++frame;
    }
    if (engine::Renderer::screenshotPending())
        engine::Log::warning("A screenshot was asked for a time the run did not reach");
}

// Every part of the game steered from the command line gets its share of the options here,
// before anything starts; none reads the command line itself.
void handOut(const Options& options) {
    // The command line's song, autoplayer and report hold from the first frame, whatever
    // scene opens and however soon the run ends.
    HeadlessPlay::start({options.song, options.difficulty, options.autoplay, options.reportFile,
                         !options.inputFile.empty()});
    // --ads-settings, with --ads over its answer.
    if (options.adsSettings || options.ads) {
        sdk::ads::AdSettings ads = options.adsSettings.value_or(sdk::ads::AdSettings{});
        if (options.ads) ads.answer = *options.ads;
        sdk::ads::AdNetwork::Configure(ads);
    }
    scenes::setStartBanner(options.adsBanner);
    Quillon::Utils::GameInitialManager::AlwaysShowGM = options.gm;
    FirstRunHintController::Shows = !options.headless || options.firstRunHint;
    // Who the analytics records say sent them, and when a headless run's calendar starts.
    if (!options.deviceId.empty()) sdk::analytics::EventStore::shared().setNewDeviceId(options.deviceId);
    if (options.startTime_ms) engine::SystemClock::setHeadlessStart_ms(*options.startTime_ms);
}

// How long a run that ends waits for the analytics collector to take its last records.
constexpr double kLastDelivery_sec = 2.0;

}  // namespace

int runGame(const Options& options) {
    if (!options.assetsDir.empty()) engine::Paths::setAssetsDir(options.assetsDir);
    if (!options.dataDir.empty()) engine::Paths::setDataDir(options.dataDir);
    if (const std::string problem = engine::Paths::dataDirProblem(); !problem.empty()) {
        std::fprintf(stderr, "beat-kitchen: %s\n", problem.c_str());
        return 1;
    }
    // One copy of the game per data folder, before anything reads or writes in it: two copies
    // would each save their own progress over the other's.
    std::string lockProblem;
    switch (engine::DataFolderLock::take(engine::Paths::dataDir(), lockProblem)) {
        case engine::DataFolderLock::Outcome::Held: break;
        case engine::DataFolderLock::Outcome::InUse:
            std::fprintf(stderr, "beat-kitchen: %s\n", lockProblem.c_str());
            if (!options.headless) engine::Platform::showErrorBox("Beat Kitchen", lockProblem);
            return kExitDataFolderInUse;
        case engine::DataFolderLock::Outcome::Failed:
            if (!lockProblem.empty()) engine::Log::warning(lockProblem);
            break;
    }
    tidyDataFolder();
    handOut(options);
#ifdef BK_VERSION
    engine::Device::setApplication("", BK_VERSION, "");  // one version: project(... VERSION) in CMakeLists.txt
#endif
    engine::Engine::setHeadless(options.headless);
    PlayerSettings::applyPlayKeys();

    engine::RendererConfig config;
    config.headless = options.headless;
    if (!options.headless) {
        config.placement = PlayerSettings::windowPlacement();
        config.fullscreen = PlayerSettings::fullscreen();
        // Judging presses at their own time wants input read between frames, which a present
        // waiting for the display would block.
        config.vsync = !PlayerSettings::pressTimestamps();
        engine::Platform::setCollectBetweenFrames(PlayerSettings::pressTimestamps());
    }
    if (!engine::Renderer::init(config)) return 1;
    // Nobody hears a headless run: its music is scanned for its length, not decoded.
    if (options.headless) engine::Mixer::get().openHeadless(engine::HeadlessAudio::LengthOnly);
    else engine::Mixer::get().openDevice(PlayerSettings::audioDevice());
    if (!options.inputFile.empty() && !engine::ScriptedInput::loadFile(options.inputFile)) return 1;
    joinFrameLoop(options);
    if (!openStartScene(options)) return 1;

    for (const Screenshot& s : options.screenshots) engine::Renderer::requestScreenshotAt(s.time_sec, s.path);
    if (options.headless) runHeadless(options);
    else runWindowed(options);

    engine::Engine::shutdown();
    // What the run recorded has a moment to reach the analytics collector, if one is set
    // (the next start sends whatever is left); a stop signal ends the run at once.
    if (!engine::StopSignals::received()) sdk::analytics::EventStore::shared().waitDelivered(kLastDelivery_sec);
    engine::Mixer::get().close();
    engine::Requests::shutdown();
    engine::Renderer::shutdown();
    engine::Platform::shutdown();
    // A run stopped by a signal says so to whoever started it, after it has quit cleanly.
    if (const int signal = engine::StopSignals::received()) return 128 + signal;
    return 0;
}

}  // namespace app
