// Costs of the GM console and of the remote resource loader, each with the process's peak
// memory:
//  - a frame with the console's FPS box (the GM window closed), drawn in a window by SDL's
//    software renderer, over the same frame without a console (target: under 0.05 ms more,
//    and no heap allocation in that frame); the console hidden by the start-up costs nothing;
//  - a frame with the GM window open on a log of 10,000 captured lines (target: under 2 ms);
//  - a sprite already downloaded, asked for again: answered without any request;
//  - 100 downloads at once from a server on 127.0.0.1: the longest frame while they run
//    (target: no frame blocked for more than 1 ms) and the time until every sprite is there.
// Runs in a window of SDL's dummy video driver unless SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"
#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommandMobileConsole.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "tests/engine/store_fixtures.h"
#include "tests/utils/download_fixture.h"
#include "utils/ResourceLoaderManager.h"

using Clock = std::chrono::steady_clock;
using Brantle::GMConsole::GMCommandMobileConsole;
using Quillon::Utils::ResourceLoaderManager;
using Quillon::Utils::SpriteRef;

namespace {

// A window, the request pump, a fresh world.
struct Window {
    Window() {
        engine::Log::setEchoToStderr(false);
        engine::World::reset();
        engine::Time::reset();
        engine::RendererConfig config;
        config.vsync = false;
        ok = engine::Renderer::init(config);
        pump = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
    }
    ~Window() {
        engine::World::reset();
        engine::Engine::removeHook(pump);
        engine::Requests::shutdown();
        engine::Renderer::shutdown();
        Brantle::GMConsole::ConsoleCommands::Clear();
    }
    bool ok = false;
    int pump = 0;
};

double frame_ms() {
    const auto start = Clock::now();
    engine::Engine::runFrame(1.0 / 60);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median frame of `n`.
double medianFrame_ms(int n) {
    std::vector<double> samples;
    for (int i = 0; i < n; ++i) samples.push_back(frame_ms());
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void BM_ConsoleClosed(benchmark::State& state) {
    Window w;
    if (!w.ok) return state.SkipWithError("no window");
    medianFrame_ms(30);
    const double without_ms = medianFrame_ms(300);
    auto* console = engine::GameObject::create("GMCommandMobileConsole")->addComponent<GMCommandMobileConsole>();
    medianFrame_ms(60);  // the GUI's font atlas and first frames
    double with_ms = 0;
    long allocations = 0;
    for (auto _ : state) {
        with_ms = medianFrame_ms(300);
        const long before = bench::allocationCount();
        for (int i = 0; i < 100; ++i) engine::Engine::runFrame(1.0 / 60);
        allocations = (bench::allocationCount() - before) / 100;
    }
    state.counters["frame_without_ms"] = without_ms;
    state.counters["frame_with_fps_box_ms"] = with_ms;
    state.counters["console_ms_per_frame"] = with_ms - without_ms;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations);
    // Hidden (the shipped build settings): the object is inactive and nothing of it runs.
    console->gameObject().setActive(false);
    medianFrame_ms(30);
    state.counters["console_hidden_ms_per_frame"] = medianFrame_ms(300) - without_ms;
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_ConsoleClosed)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ConsoleOpenWithTenThousandLines(benchmark::State& state) {
    Window w;
    if (!w.ok) return state.SkipWithError("no window");
    auto* console = engine::GameObject::create("GMCommandMobileConsole")->addComponent<GMCommandMobileConsole>();
    for (int i = 0; i < 10000; ++i)
        engine::Log::write(static_cast<engine::LogLevel>(i % 3),
                           "captured line " + std::to_string(i) + ": " + std::string(40 + i % 200, 'x'));
    console->setIsshowGM(true);
    medianFrame_ms(30);
    double open_ms = 0, max_ms = 0;
    for (auto _ : state) {
        std::vector<double> samples;
        for (int i = 0; i < 300; ++i) {
            // Turning pages now and then: a new page's texts are made again.
            if (i % 50 == 0) console->NextPage();
            samples.push_back(frame_ms());
        }
        std::sort(samples.begin(), samples.end());
        open_ms = samples[samples.size() / 2];
        max_ms = samples.back();
    }
    console->setIsshowGM(false);
    medianFrame_ms(30);
    state.counters["frame_open_ms"] = open_ms;
    state.counters["frame_open_max_ms"] = max_ms;
    state.counters["frame_closed_ms"] = medianFrame_ms(300);
    state.counters["captured_lines"] = static_cast<double>(console->dicLogs[Brantle::GMConsole::LogInfoFilter::VERBOSE].size());
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_ConsoleOpenWithTenThousandLines)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string pngOf(int side) {
    engine::DecodedImage image;
    image.width = image.height = side;
    image.rgba.assign(static_cast<size_t>(side) * side * 4, 200);
    std::vector<uint8_t> png;
    std::string why;
    engine::encodePng(image, png, why);
    return std::string(png.begin(), png.end());
}

void BM_CachedSprite(benchmark::State& state) {
    Window w;
    bktest::TempDir dir;
    engine::Paths::setDataDir(dir.path());
    bktest::DownloadServer server;
    server.document("/creative.png", pngOf(128));
    auto& loader = ResourceLoaderManager::Instance();
    loader.Reset();
    SpriteRef sprite;
    loader.DownloadSprite(server.url("/creative.png"), [&](SpriteRef s) { sprite = s; });
    for (int i = 0; i < 600 && !sprite; ++i) frame_ms();
    if (!sprite) return state.SkipWithError("the first download did not arrive");
    const int requests = server.totalRequests();
    const std::string url = server.url("/creative.png");
    for (auto _ : state) {
        SpriteRef again;
        loader.DownloadSprite(url, [&](SpriteRef s) { again = std::move(s); });
        benchmark::DoNotOptimize(again);
    }
    state.counters["requests_after_first"] = server.totalRequests() - requests;
    state.counters["peak_MB"] = bench::peakMemory_MB();
    loader.Reset();
}
BENCHMARK(BM_CachedSprite);

void BM_HundredParallelDownloads(benchmark::State& state) {
    Window w;
    bktest::TempDir dir;
    engine::Paths::setDataDir(dir.path());
    bktest::DownloadServer server;
    const std::string png = pngOf(256);
    for (int i = 0; i < 100; ++i) server.document("/c" + std::to_string(i) + ".png", png);
    auto& loader = ResourceLoaderManager::Instance();
    double max_ms = 0, total_ms = 0;
    int frames = 0, arrived = 0;
    for (auto _ : state) {
        loader.Reset();
        arrived = 0;
        const auto start = Clock::now();
        for (int i = 0; i < 100; ++i)
            loader.DownloadSpriteDefault(server.url("/c" + std::to_string(i) + ".png"), [&](SpriteRef) { ++arrived; });
        frames = 0;
        max_ms = 0;
        while (arrived < 100 && frames < 6000) {
            max_ms = std::max(max_ms, frame_ms());
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a window's frames have gaps
        }
        total_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    state.counters["arrived"] = arrived;
    state.counters["longest_frame_ms"] = max_ms;
    state.counters["frames"] = frames;
    state.counters["all_arrived_ms"] = total_ms;
    state.counters["peak_MB"] = bench::peakMemory_MB();
    loader.Reset();
}
BENCHMARK(BM_HundredParallelDownloads)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
