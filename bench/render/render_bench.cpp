// Rendering benchmarks: the cost of a headless frame with nothing to draw (the renderer's
// hook must be nearly free when no screenshot is due), and a busy play field — 500 sprites,
// 20 lines, 200 particles, a scrolling belt and text — drawn by SDL's software renderer at
// 540 × 960. Both count heap allocations per frame once warm (the target is none).
//
// BK_RENDER_BENCH_SHOT=FILE.png saves one frame of the busy field to look at.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/render/Render.h"

// ---- allocation counting -------------------------------------------------------------------

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"

using namespace engine;

namespace {

// Shared start of both benchmarks. It empties the world, so a scene has to be built after this
// call.
void freshEngine(const RendererConfig& config) {
    Log::setEchoToStderr(false);
    World::reset();
    Time::reset();
    Renderer::init(config);
}

// Builds the whole scene once, before timing. The loops use fixed formulas instead of random
// places, so the field is laid out the same in every run.
void busyField() {
    // A fixed seed, so that whatever draws from Random gets the same numbers in each run.
    Random::initState(1);
    auto* camObject = GameObject::create("Main Camera");
    camObject->setTag("MainCamera");
    auto* cam = camObject->addComponent<Camera>();
    cam->setOrthographicSize(10);
    cam->setBackgroundColor(Color::rgb(0xf3e2c7));

    // The belt: a tiled texture scrolling down the middle.
    auto* beltObject = GameObject::create("belt");
    auto* belt = beltObject->addComponent<SpriteRenderer>();
    belt->setSprite(Sprite::load("art/game/conveyor.svg", 100, {0.5f, 0.5f}, 256, 256));
    belt->setSize({3, 20});
    auto beltMaterial = std::make_shared<Material>();
    beltMaterial->mainTextureScale = {1, 8};
    beltMaterial->scrollSpeed = {0, -0.5f};
    belt->setMaterial(beltMaterial);
    belt->setSortingOrder(-10);

    const char* art[] = {"art/game/ingredient_tuna.svg", "art/game/ingredient_egg.svg",
                         "art/game/ingredient_salmon.svg", "art/game/ingredient_cucumber.svg"};
    // A grid of 20 columns and 25 rows: i = 0 sits at (-5.2, -9.2), and i = 499, column 19 of row
    // 24, at (5.25, 8.8). The angle runs through seven steps from 0 to 90 degrees, so most sprites
    // are drawn turned.
    for (int i = 0; i < 500; ++i) {
        auto* o = GameObject::create("ingredient");
        o->transform().setLocalPosition({-5.2f + (i % 20) * 0.55f, -9.2f + (i / 20) * 0.75f, 0});
        o->transform().setLocalEulerAngles({0, 0, float(i % 7) * 15});
        auto* sr = o->addComponent<SpriteRenderer>();
        sr->setSprite(Sprite::load(art[i % 4], 96, {0.5f, 0.5f}, 64, 64));
        // Neighbours in a row have different pictures; without this order the textures would
        // alternate from sprite to sprite. Each of the four groups holds 125 sprites.
        sr->setSortingOrder(i % 4);  // one batch per kind
    }
    // The lines lie 0.8 apart, from -8 up to 7.2. Adding l to the sine's phase gives each its own
    // wave.
    for (int l = 0; l < 20; ++l) {
        auto* line = GameObject::create("trail")->addComponent<LineRenderer>();
        // The count comes first, as it makes room for the points set by index below.
        line->setPositionCount(12);
        for (int p = 0; p < 12; ++p)
            line->setPosition(p, {-5 + p * 0.9f, -8 + l * 0.8f + std::sin(p * 0.7f + l) * 0.3f, 0});
        line->setStartWidth(0.15f);
        line->setEndWidth(0.02f);
        line->setStartColor(Color(1, 1, 1, 0.9f));
        line->setEndColor(Color(1, 0.5f, 0.2f, 0));
        line->setSortingOrder(5);
    }
    // Four emitters of 50 particles make the 200. The burst equals the maximum, so each fills up
    // at once.
    for (int e = 0; e < 4; ++e) {
        auto* o = GameObject::create("hit");
        o->transform().setLocalPosition({-3.0f + e * 2, 3, 0});
        auto* ps = o->addComponent<ParticleSystem>();
        ps->maxParticles = 50;
        ps->burstCount = 50;
        // At 1/60 s a frame, 1000 s last for 60,000 frames, so the number of particles drawn
        // doesn't fall during the measurement.
        ps->startLifetime = 1000;  // stay alive for the whole run
        ps->startSpeed = {0.05f, 0.2f};
        ps->startSize = 0.25f;
        ps->startColor = Color(1, 0.8f, 0.3f);
        ps->setSortingOrder(6);
        ps->play();
    }
    auto* title = GameObject::create("score");
    title->transform().setLocalPosition({0, 8.5f, 0});
    auto* text = title->addComponent<TextMesh>();
    text->setText("Score 123456");
    text->setFontSize(72);
    text->setPixelsPerUnit(96);
    text->setColor(Color::rgb(0x402010));
    text->setSortingOrder(10);
}

}  // namespace

static void BM_HeadlessEmptyFrame(benchmark::State& state) {
    RendererConfig config;
    config.headless = true;
    freshEngine(config);
    // Warm-up, so that first-time allocations are over before counting begins.
    for (int i = 0; i < 100; ++i) Engine::runFrame(1.0 / 60);
    // The helper is given the state and runs the measured loop itself, which is why there is no
    // loop over state here.
    state.counters["allocations/frame"] = bench::allocationsPerFrame(state, [] { Engine::runFrame(1.0 / 60); });
    state.SetItemsProcessed(state.iterations());
    Renderer::shutdown();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_HeadlessEmptyFrame);

static void BM_SoftwareBusyFrame540x960(benchmark::State& state) {
    RendererConfig config;
    config.headless = true;
    config.offscreenWidth = 540;
    config.offscreenHeight = 960;
    config.drawEveryFrame = true;
    // The order matters: freshEngine resets the world and would remove a field built before it.
    freshEngine(config);
    busyField();
    for (int i = 0; i < 10; ++i) Engine::runFrame(1.0 / 60);
    if (const char* shot = std::getenv("BK_RENDER_BENCH_SHOT")) {
        // The request is met by the extra frame that follows, ahead of the measured loop, so
        // saving the picture adds neither time nor allocations to the results.
        Renderer::requestScreenshot(shot);
        Engine::runFrame(1.0 / 60);
    }
    state.counters["allocations/frame"] = bench::allocationsPerFrame(state, [] { Engine::runFrame(1.0 / 60); });
    // Statistics of the last frame only, read while the renderer is still up. The field keeps the
    // same objects throughout, so one frame can stand for the rest.
    state.counters["draw_calls"] = Renderer::lastFrameStats().drawCalls;
    state.counters["triangles"] = Renderer::lastFrameStats().triangles;
    // The library divides the iterations by the measured CPU time, not by wall time, as real time
    // isn't asked for below.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    Renderer::shutdown();
    World::reset();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_SoftwareBusyFrame540x960)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
