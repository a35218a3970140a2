// Frame loop costs: the overhead of updating 2,000 live behaviours, the rate of empty headless
// frames, and the heap allocations an idle frame makes (expected: none).
#include <benchmark/benchmark.h>

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"


namespace {

struct Spinner : engine::Behaviour {
    float angle = 0;
    void update() override { angle += engine::Time::deltaTime() * 90.0f; }
};

void resetWorld() {
    engine::World::reset();
    engine::Time::reset();
}

void BM_FrameWith2000Behaviours(benchmark::State& state) {
    resetWorld();
    for (int i = 0; i < 2000; ++i) engine::GameObject::create("spinner")->addComponent<Spinner>();
    engine::Engine::runFrame(1.0 / 60);  // start them
    for (auto _ : state) engine::Engine::runFrame(1.0 / 60);
    state.SetLabel("target: under 0.5 ms per frame");
    resetWorld();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_FrameWith2000Behaviours)->Unit(benchmark::kMicrosecond);

void BM_EmptyHeadlessFrame(benchmark::State& state) {
    resetWorld();
    for (auto _ : state) engine::Engine::runFrame(1.0 / 60);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("target: over 20,000 frames/s");
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_EmptyHeadlessFrame);

void BM_IdleFrameAllocations(benchmark::State& state) {
    resetWorld();
    for (int i = 0; i < 200; ++i) engine::GameObject::create("spinner")->addComponent<Spinner>();
    // Behaviours on an inactive object wait to start, and are looked at every frame.
    engine::GameObject* waiting = engine::GameObject::create("waiting");
    waiting->addComponent<Spinner>();
    waiting->setActive(false);
    for (int i = 0; i < 3; ++i) engine::Engine::runFrame(1.0 / 60);  // warm up
    state.counters["allocations/frame"] = bench::allocationsPerFrame(state, [] { engine::Engine::runFrame(1.0 / 60); });
    resetWorld();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_IdleFrameAllocations);

}  // namespace

BENCHMARK_MAIN();
