// UI kit costs:
//   - a 60-item list flying in (TweenGrid in a clipping panel, its tables rebuilt on every
//     update as the song list has them): the frame's update, target under 0.2 ms, and heap
//     allocations per frame once running, target none;
//   - the screens' 2048 × 1024 atlas streamed in: the decode runs on a worker thread; the main
//     thread's share (making the texture, its first upload and draw) must stay under one frame
//     (16.7 ms).
// Each reports the process's peak memory (resident set, MB).
#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdlib>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "tween/Tween.h"
#include "ui/Input.h"
#include "ui/Layout.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "uikit/LayoutTweens.h"

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the list in an empty world, warms it up, then times whole engine frames, so the figure
// covers everything runFrame does and not just the tween. The allocation count is taken by hand
// around the loop.
void BM_ListOfSixtyFlyingIn(benchmark::State& state) {
    engine::Log::setEchoToStderr(false);
    engine::World::reset();
    engine::Time::reset();
    engine::GameObject* root = engine::GameObject::create("UI");
    root->addComponent<ui::Root>();
    root->addComponent<ui::Camera>();
    engine::GameObject* view = engine::GameObject::create("view", root);
    auto* panel = view->addComponent<ui::Panel>();
    panel->setClipping(ui::Panel::Clipping::Clip);
    panel->setBaseClipRegion({0, 0, 1000, 1290});
    engine::GameObject* g = engine::GameObject::create("grid", view);
    // 542 is half of the 1290 clip height less half of a 206 cell: 645 - 103.
    g->transform().setLocalPosition({0, 542, 0});
    auto* grid = g->addComponent<ui::Grid>();
    grid->arrangement = ui::Grid::Arrangement::Vertical;
    grid->cellWidth = 940;
    grid->cellHeight = 206;
    grid->hideInactive = false;
    // 60 cells of 206 make a column 12360 high, against a clip height of 1290, so about six rows
    // fit at once. Each 190 high entry leaves a gap of 16 in its cell.
    for (int i = 0; i < 60; ++i) {
        auto* q = engine::GameObject::create("entry", g)->addComponent<ui::Quad>();
        q->setSize(920, 190);
    }
    grid->reposition();
    auto* fly = g->addComponent<TweenGrid>();
    fly->from = {760, 0, 0};
    fly->f_perDelay = 0.06f;
    fly->f_perDuration = 0.38f;
    fly->b_alwaysRefreshPositions = true;
    fly->style = ui::Tweener::Style::Loop;  // keeps flying in for the measurement
    fly->play(true);
    for (int i = 0; i < 10; ++i) engine::Engine::runFrame(1.0 / 60);  // warm: every buffer has its room

    // A running total, read after the build and the warm-up so that their allocations stay out of
    // the difference.
    const long before = bench::allocationCount();
    long frames = 0;
    for (auto _ : state) {
        engine::Engine::runFrame(1.0 / 60);
        ++frames;
    }
    // The right-hand side is evaluated before the counter is inserted, so the map's own allocation
    // is not counted. Dividing by the loop's frame count keeps the figure comparable whatever
    // number of iterations the library picks.
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
    // A single sample after the last frame: 1 if the factor lies strictly between 0 and 1, 0 if it
    // sits at either end.
    state.counters["factor_moves"] = fly->tweenFactor() > 0 && fly->tweenFactor() < 1;
    state.counters["visible_items"] = 0;
    for (bool v : fly->visible()) state.counters["visible_items"] += v ? 1 : 0;
    state.counters["peak_MB"] = bench::peakMemory_MB();
    // Comes after the last use of fly, a raw pointer to a component of this world.
    engine::World::reset();
}
// With no fixed iteration count the library may call the function several times while it settles
// on one, and each call rebuilds the list from scratch.
BENCHMARK(BM_ListOfSixtyFlyingIn)->Unit(benchmark::kMicrosecond);

// Each pass fetches and decodes the atlas, then finds the upload cost by subtraction: the first
// frame that draws the texture, less the next one, which draws it again.
void BM_StreamedAtlasMainThreadShare(benchmark::State& state) {
    engine::Log::setEchoToStderr(false);
    engine::Engine::setHeadless(true);
    engine::RendererConfig config;
    config.headless = true;
    config.drawEveryFrame = true;
    engine::Renderer::init(config);
    // A local file, so no network time enters request_to_texture_ms.
    const std::string url = "file://" + engine::Paths::asset("art/ui/atlas.svg").string();
    double mainMs = 0, totalMs = 0, uploadMs = 0;
    long runs = 0;
    for (auto _ : state) {
        engine::World::reset();
        engine::GameObject* root = engine::GameObject::create("UI");
        root->addComponent<ui::Root>();
        ui::Atlas* atlas = ui::Atlas::create("bench", "", 2048, 1024);
        // One sprite spans the whole atlas, and its 1080 by 540 size keeps the 2:1 shape.
        atlas->add({"all", 0, 0, 2048, 1024});
        auto* s = engine::GameObject::create("s", root)->addComponent<ui::Sprite>();
        s->setAtlas(atlas);
        s->setSpriteName("all");
        s->setSize(1080, 540);
        engine::Engine::runFrame(1.0 / 60);  // a warm frame without the texture

        std::unique_ptr<engine::Texture> texture;
        double callbackMs = 0;
        bool done = false;
        const auto start = Clock::now();
        // Two steps: the arrival of the bytes starts the decode, and the decode's callback hands
        // over the texture and sets done. Both lambdas capture this pass's locals by reference, so
        // the pass must not move on before done is set.
        engine::Request::Completion onBytes = [&](engine::Request& r) {
            engine::Textures::decodeAsync("bench-atlas", r.bytes(), 2048, 1024,
                                          [&](std::unique_ptr<engine::Texture> t, const std::string&) {
                                              const auto c0 = Clock::now();
                                              texture = std::move(t);
                                              callbackMs = std::chrono::duration<double, std::milli>(Clock::now() - c0).count();
                                              done = true;
                                          });
        };
        // The wait below pumps without sleeping, so no sleep interval is added to the total.
        auto request = engine::Requests::get(url, onBytes);
        while (!done) engine::Requests::pumpMainThread();
        totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Leaving here skips the upload measurement, so main_thread_ms and upload_ms keep the
        // previous pass's values, or 0 on the first.
        if (!texture || texture->width() != 2048) {
            state.SkipWithError("the atlas did not decode");
            break;
        }
        // The first frame that draws it uploads it: that frame's extra time is main-thread work.
        auto dynamic = std::make_shared<engine::Material>();
        // A plain pointer: texture still owns the object and must outlive its use by the material.
        dynamic->mainTexture = texture.get();
        atlas->dynamicMaterial = dynamic;
        atlas->b_loadTextureDynamic = true;
        atlas->markAsChanged();
        const auto f0 = Clock::now();
        engine::Engine::runFrame(1.0 / 60);
        const double firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - f0).count();
        const auto w0 = Clock::now();
        engine::Engine::runFrame(1.0 / 60);
        const double warmFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - w0).count();
        // If the first frame takes 9 ms and the second 4 ms, the upload counts as 5 ms. Timing
        // noise can push a small difference below zero.
        uploadMs = firstFrameMs - warmFrameMs;
        mainMs = callbackMs + uploadMs;
        // Drops the atlas's hold on the material before texture is destroyed at the end of the
        // pass.
        atlas->dynamicMaterial.reset();
        ui::Atlas::clear();
        ++runs;
    }
    // These times are overwritten on each pass, so the counters show the last one, not an average.
    state.counters["main_thread_ms"] = mainMs;
    state.counters["upload_ms"] = uploadMs;
    state.counters["request_to_texture_ms"] = totalMs;
    state.counters["peak_MB"] = bench::peakMemory_MB();
    engine::World::reset();
    engine::Renderer::shutdown();
}
// The time the library reports spans the whole pass, waiting included; the main thread's share is
// in the counters.
BENCHMARK(BM_StreamedAtlasMainThreadShare)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
