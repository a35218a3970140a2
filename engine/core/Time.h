// The frame clocks. "now" (time()) is the frame's scaled time in seconds since start and is
// constant within a frame; the unscaled clock ignores the time scale. The frame loop advances
// both once per frame: by exactly 1/60 s in headless runs, by the measured frame time (capped)
// in a window.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static float time() { return static_cast<float>(s_time); }
    static double timeAsDouble() { return s_time; }
    static float deltaTime() { return static_cast<float>(s_delta); }
    static float unscaledTime() { return static_cast<float>(s_unscaledTime); }
    static double unscaledTimeAsDouble() { return s_unscaledTime; }
    static float unscaledDeltaTime() { return static_cast<float>(s_unscaledDelta); }
    static float timeScale() { return s_timeScale; }
    static void setTimeScale(float scale) { s_timeScale = scale < 0 ? 0 : scale; }
    static int64_t frameCount() { return s_frameCount; }
    // Seconds of real (wall) time since the engine started; advances within a frame.
    static double realtimeSinceStartup();
    // The frame rate the game asks for (60 by default).
    static int targetFrameRate() { return s_targetFrameRate; }
    static void setTargetFrameRate(int fps) { s_targetFrameRate = fps > 0 ? fps : 60; }

    // Frame loop and tests only: advance by one frame of unscaled_dt seconds.
    static void advance(double unscaled_dt);
    // Back to the start (tests, a fresh engine).
    static void reset();

private:
    static inline double s_time = 0, s_delta = 0, s_unscaledTime = 0, s_unscaledDelta = 0;
    static inline float s_timeScale = 1;
    static inline int64_t s_frameCount = 0;
    static inline int s_targetFrameRate = 60;
};

}  // namespace engine
