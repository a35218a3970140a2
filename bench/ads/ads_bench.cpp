// Costs of the adverts on the main thread, headless, with the orchestration over the local
// network: an idle frame once the adverts have started (target: no heap allocation), a frame
// while a rewarded video covers the game and one with a banner up (their time, drawn off
// screen, and their allocations), and a whole rewarded request from the ask to the grant;
// each with the process's peak memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "ads/AdHelper.h"
#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"
#include "bench/common/scratch_data_dir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/Renderer.h"
#include "engine/store/SettingsStore.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/analytics/EventStore.h"
#include "services/AnalyticService.h"
#include "services/UserPropertiesTracker.h"

namespace fs = std::filesystem;
using Quillon::Utils::AdHelper;

namespace {

// A fresh world with the analytics, the tracker and the orchestration started.
class Run {
public:
    Run() {
        engine::Log::setEchoToStderr(false);
        engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
        engine::SettingsStore::resetShared();
        engine::World::reset();
        engine::Time::reset();
        engine::Engine::setHeadless(true);
        if (!engine::Renderer::initialized()) {
            engine::RendererConfig config;
            config.headless = true;
            engine::Renderer::init(config);
        }
        _pump = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
        sdk::ads::AdNetwork::ResetForTests();
        engine::GameObject* services = engine::GameObject::create("AnalyticService");
        services->addComponent<Quillon::Utils::AnalyticService>();
        auto* tracker = services->addComponent<Quillon::Utils::UserPropertiesTracker>();
        helper = engine::GameObject::create("AdHelper")->addComponent<AdHelper>();
        frames(1);
        helper->Initialize("bench-key", tracker);
        frames(240);  // preloaded, the first video in
    }
    ~Run() {
        engine::World::reset();
        sdk::analytics::EventStore::shared().close();  // the last events written before the folder goes
        sdk::ads::AdNetwork::ResetForTests();
        engine::Requests::shutdown();
        engine::Engine::removeHook(_pump);
        engine::SettingsStore::resetShared();
        ::Singleton<Quillon::Utils::AnalyticService>::ResetQuitState();
        engine::Log::setEchoToStderr(true);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(1.0 / 60);
    }
    AdHelper* helper = nullptr;

private:
    bench::ScratchDataDir _data;  // before the world is set up, gone after it
    int _pump = 0;
};

void BM_IdleFrameWithAdverts(benchmark::State& state) {
    Run run;
    state.counters["allocations/frame"] = bench::allocationsPerFrame(state, [] { engine::Engine::runFrame(1.0 / 60); });
    state.counters["peak_MB"] = bench::peakMemory_MB();
    state.SetLabel("target: 0 allocations/frame");
}
BENCHMARK(BM_IdleFrameWithAdverts)->Iterations(600);

// Frames drawn off screen (as a screenshot frame is) while a video covers the game.
void BM_FrameUnderAVideo(benchmark::State& state) {
    Run run;
    run.helper->ShowRewardVideo(Quillon::Utils::RewardType::Ruby, [] {}, [] {});
    Run::frames(2);
    const long before = bench::allocationCount();
    long frames = 0;
    for (auto _ : state) {
        engine::Renderer::requestScreenshot("/dev/null");
        engine::Engine::runFrame(1.0 / 60);
        ++frames;
    }
    state.counters["allocations/frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames ? frames : 1);
    state.counters["showing"] = sdk::ads::AdOverlay::isOpen() ? 1 : 0;
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_FrameUnderAVideo)->Unit(benchmark::kMillisecond)->Iterations(60);

// A rewarded request from the ask to the grant: the video plays 10 s of frame time.
void BM_RewardedRequestToTheGrant(benchmark::State& state) {
    for (auto _ : state) {
        Run run;
        bool granted = false;
        const auto t0 = std::chrono::steady_clock::now();
        run.helper->ShowRewardVideo(Quillon::Utils::RewardType::Ruby, [&] { granted = true; }, [] {});
        int frames = 0;
        while (!granted && frames < 60 * 20) {
            engine::Engine::runFrame(1.0 / 60);
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.counters["frames"] = frames;
        state.counters["granted"] = granted ? 1 : 0;
    }
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_RewardedRequestToTheGrant)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
