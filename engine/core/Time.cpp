/*
 * Steps the scaled and unscaled frame clocks together, while realtimeSinceStartup reads a steady
 * clock that neither advance nor reset touches.
 */
#include "engine/core/Time.h"

#include <chrono>

namespace engine {
namespace {
const auto g_start = std::chrono::steady_clock::now();
}

double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

void Time::advance(double unscaled_dt) {
    s_unscaledDelta = unscaled_dt;
    s_unscaledTime += unscaled_dt;
    s_delta = unscaled_dt * s_timeScale;
    s_time += s_delta;
    ++s_frameCount;
}

void Time::reset() {
    s_time = s_delta = s_unscaledTime = s_unscaledDelta = 0;
    // The target frame rate survives a reset.
    s_timeScale = 1;
    s_frameCount = 0;
}

}  // namespace engine
