// Counts every heap allocation of a benchmark process, so a benchmark can show that a path
// allocates nothing. Include this header in exactly one source file of the benchmark: it
// replaces the global operator new and delete.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long> allocations{0};
inline long allocationCount() { return allocations.load(std::memory_order_relaxed); }

// Runs `frame` once per benchmark iteration; gives back the heap allocations a frame made (for
// the counter "allocations/frame").
template <class Frame>
double allocationsPerFrame(benchmark::State& state, Frame&& frame) {
    const long before = allocationCount();
    for (auto _ : state) frame();
    const auto frames = static_cast<double>(state.iterations());
    return frames > 0 ? static_cast<double>(allocationCount() - before) / frames : 0.0;
}
}  // namespace bench

// GCC cannot see that these new and delete are a pair (free is right for malloc'ed blocks).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
