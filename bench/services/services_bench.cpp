// Costs of the services on the main thread and of the analytics writer:
//  - AnalyticService.LogEvent of a counted advert event to every destination, with its trace
//    on the engine log (listeners only, and also echoed to stderr sent to /dev/null):
//    median and p99 per call (targets: under 20 µs and under 100 µs);
//  - 100,000 records written to disk by the writer thread (target: under 1 s);
//  - the start-up's cost per frame, headless and paced like a window (target: it adds
//    under 2 ms to any frame), and the heap allocations of an idle frame afterwards;
// each with the process's peak memory. BK_BENCH_DIR names the disk to write on (default:
// the temporary folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"
#include "bench/common/scratch_data_dir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/store/SettingsStore.h"
#include "sdk/analytics/EngineAnalytics.h"
#include "sdk/analytics/EventStore.h"
#include "sdk/attribution/Attribution.h"
#include "sdk/cloud/CloudApp.h"
#include "services/AnalyticService.h"
#include "services/AnalyticsEventConst.h"
#include "services/AppsFlyerService.h"
#include "services/DoOnMainThread.h"
#include "services/FacebookController.h"
#include "services/FirebaseManager.h"
#include "services/GameInitialManager.h"
#include "services/UserPropertiesTracker.h"

namespace fs = std::filesystem;
using namespace Quillon::Utils;
using Clock = std::chrono::steady_clock;

namespace {

// A fresh writable folder and world, the packaged assets, the frame loop's request pump.
class Run {
public:
    explicit Run(bool headless) {
        engine::Log::setEchoToStderr(false);
        engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
        engine::SettingsStore::resetShared();
        engine::World::reset();
        engine::Time::reset();
        engine::Engine::setHeadless(headless);
        sdk::analytics::EventStore::shared().configure({});
        _pump = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
    }
    ~Run() {
        engine::World::reset();
        sdk::analytics::EventStore::shared().configure({});
        sdk::cloud::sdkThread().stop();
        sdk::cloud::App::resetForTests();
        sdk::attribution::Attribution::resetForTests();
        engine::Requests::shutdown();
        engine::Engine::removeHook(_pump);
        engine::Engine::setHeadless(false);
        engine::SettingsStore::resetShared();
        ::Singleton<GameInitialManager>::ResetQuitState();
        ::Singleton<FirebaseManager>::ResetQuitState();
        ::Singleton<AnalyticService>::ResetQuitState();
        ::Singleton<DoOnMainThread>::ResetQuitState();
        engine::Log::setEchoToStderr(true);
    }

    // The start-up objects as the boot scene makes them.
    static void buildServices() {
        engine::ConstructionScope scope;
        engine::GameObject* start = engine::GameObject::create("GameInitialManager");
        auto* manager = start->addComponent<GameInitialManager>();
        manager->settingJson = TextAsset::Load("BuildGame/BuildSetting.json");
        auto* cloud = start->addComponent<FirebaseManager>();
        cloud->enableFirebaseCloudMessage = cloud->enableFirebaseRemoteConfig = cloud->enableFirebaseAnalytic = true;
        cloud->remoteConfigFetchTimeExpire = 1.0;
        engine::GameObject* analytics = engine::GameObject::create("AnalyticService");
        analytics->addComponent<AnalyticService>();
        analytics->addComponent<UserPropertiesTracker>();
        analytics->addComponent<AppsFlyerService>();
        engine::GameObject::create("FacebookController")->addComponent<FacebookController>();
    }

private:
    bench::ScratchDataDir _data;  // before the world is set up, gone after it
    int _pump = 0;
};

void percentiles(benchmark::State& state, std::vector<double>& samples_us) {
    if (samples_us.empty()) return;
    std::sort(samples_us.begin(), samples_us.end());
    state.counters["median_us"] = samples_us[samples_us.size() / 2];
    state.counters["p99_us"] = samples_us[std::min(samples_us.size() - 1, samples_us.size() * 99 / 100)];
    state.counters["max_us"] = samples_us.back();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}

// A counted advert event as the advert code raises it: the trace, the engine, cloud and
// counter updates (its user property and the stored count, written behind). As in a window:
// real clocks and ids from the OS.
void logEvents(benchmark::State& state, bool echoToDevNull) {
    Run run(false);
    Run::buildServices();
    for (int i = 0; i < 60 && !FirebaseManager::Instance()->IsFirebaseAnalyticInitSuccess(); ++i) {
        engine::Engine::runFrame(1.0 / 60);  // every destination ready
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    AnalyticService* analytics = AnalyticService::Instance();
    UserPropertiesTracker* tracker = UserPropertiesTracker::Instance();
    AnalyticEventData data;
    data.Reserve(3);
    int saved = -1;
    if (echoToDevNull) {
        saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
        engine::Log::setEchoToStderr(true);
    }
    std::vector<double> samples_us;
    samples_us.reserve(200000);
    long n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        data.Clear();
        data.Set("ClickType", "Intertitial");
        analytics->LogEvent(AnalyticsEventConst::fullads_show, &data);
        tracker->AddInterstitialShowCount();
        samples_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // The frame loop goes on between events (not timed): completions, the write behind.
        if (++n % 100 == 0) {
            state.PauseTiming();
            engine::Engine::runFrame(1.0 / 60);
            state.ResumeTiming();
        }
    }
    if (echoToDevNull) {
        engine::Log::setEchoToStderr(false);
        ::dup2(saved, 2);
        ::close(saved);
    }
    percentiles(state, samples_us);
    state.SetLabel("targets: median < 20 us, p99 < 100 us");
}

void BM_LogEvent_CountedAdvertEvent(benchmark::State& state) { logEvents(state, false); }
void BM_LogEvent_CountedAdvertEvent_TraceEchoed(benchmark::State& state) { logEvents(state, true); }

void BM_Writer_100000Records(benchmark::State& state) {
    Run run(true);
    auto& store = sdk::analytics::EventStore::shared();
    sdk::analytics::Params params{{"ClickType", std::string("Intertitial")}, {"reward", std::string("Ruby")}};
    for (auto _ : state) {
        store.flush();
        const auto t0 = Clock::now();
        for (int i = 0; i < 100000; ++i) sdk::analytics::EngineAnalytics::CustomEvent("fullads_show", &params);
        const auto appended = Clock::now();
        store.flush();
        const auto written = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(written - t0).count());
        state.counters["append_ms"] = std::chrono::duration<double, std::milli>(appended - t0).count();
        state.counters["on_disk_ms"] = std::chrono::duration<double, std::milli>(written - t0).count();
    }
    state.counters["peak_MB"] = bench::peakMemory_MB();
    state.SetLabel("target: 100,000 records on disk in under 1 s");
}

// Every frame of the first 2.5 s of a start-up: the services' objects and the frame loop
// with nothing else in the world.
void startUpFrames(benchmark::State& state, bool headless) {
    std::vector<double> frames_us;
    for (auto _ : state) {
        Run run(headless);
        Run::buildServices();
        const auto begin = Clock::now();
        for (int i = 0; i < 150; ++i) {
            const auto t0 = Clock::now();
            engine::Engine::runFrame(1.0 / 60);
            const auto t1 = Clock::now();
            frames_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            // Paced like a window: the cloud's answers arrive by real time.
            if (!headless) std::this_thread::sleep_until(begin + std::chrono::microseconds(16667 * (i + 1)));
        }
    }
    percentiles(state, frames_us);
    state.SetLabel("target: under 2 ms added to any frame (see max_us)");
}

void BM_StartUpFrames_Headless(benchmark::State& state) { startUpFrames(state, true); }

// Frames once the start-up is over and nothing happens: the services make none allocate,
// except the push inbox's look, once a second.
void BM_IdleFrameWithServices(benchmark::State& state) {
    Run run(true);
    Run::buildServices();
    for (int i = 0; i < 180; ++i) engine::Engine::runFrame(1.0 / 60);
    state.counters["allocations/frame"] = bench::allocationsPerFrame(state, [] { engine::Engine::runFrame(1.0 / 60); });
}
BENCHMARK(BM_IdleFrameWithServices)->Iterations(600);
void BM_StartUpFrames_Window(benchmark::State& state) { startUpFrames(state, false); }

}  // namespace

BENCHMARK(BM_LogEvent_CountedAdvertEvent)->Unit(benchmark::kMicrosecond)->Iterations(100000);
BENCHMARK(BM_LogEvent_CountedAdvertEvent_TraceEchoed)->Unit(benchmark::kMicrosecond)->Iterations(100000);
BENCHMARK(BM_Writer_100000Records)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StartUpFrames_Headless)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpFrames_Window)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
