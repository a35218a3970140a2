// The frame loop. One frame:
//   Input hooks (platform events, input, request completions, the headless mixer)
//   → advance the clocks → start new behaviours → update → routines and timed calls
//   → Animate hooks (tweens, UI tweeners, layout) → late update → end-of-frame routines
//   → end of frame (destroys, scene loads) → Render hooks.
// Systems outside the core (rendering, audio, tweens, UI) join through hooks; Quit hooks run
// once, at shutdown, after every behaviour has heard onApplicationQuit.
#pragma once

#include <functional>

namespace engine {

enum class FramePhase { Input, Animate, Render, Quit };

class Engine {
public:
    // Hooks run in the order they were added within a phase. Returns an id for removeHook.
    static int addHook(FramePhase phase, std::function<void()> hook);
    static void removeHook(int id);

    // Runs one frame in which unscaled_dt seconds have passed.
    static void runFrame(double unscaled_dt);
    // During the Input phase: the unscaled length of the frame about to begin.
    static double upcomingDelta() { return s_upcomingDelta; }
    // True while the Input hooks run, before the clocks advance to the new frame.
    static bool inInputPhase() { return s_inInputPhase; }

    // Headless: no window, no audio device, a virtual clock of exactly 1/60 s per frame.
    static bool headless() { return s_headless; }
    static void setHeadless(bool on) { s_headless = on; }

    static void requestQuit() { s_quit = true; }
    static bool quitRequested() { return s_quit; }
    static void clearQuit() { s_quit = false; }

    // The application lost or regained focus; behaviours hear onApplicationPause.
    static void setPaused(bool paused);
    static bool paused() { return s_paused; }
    // Tells every behaviour the application is quitting, runs the Quit hooks, then destroys
    // every object (disable and destroy hooks; routines still waiting are destroyed at their
    // wait).
    static void shutdown();

private:
    static inline bool s_headless = false;
    static inline bool s_quit = false;
    static inline bool s_paused = false;
    static inline double s_upcomingDelta = 0;
    static inline bool s_inInputPhase = false;
};

}  // namespace engine
