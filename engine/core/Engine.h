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

// Why the application is paused. It is paused while any reason holds: the window lost the
// focus, or an overlay of the platform covers the game (a full-screen advert, as on a phone).
enum class PauseReason : unsigned { Focus = 1u << 0, Overlay = 1u << 1 };

class Engine {
public:
    // Hooks run in the order they were added within a phase. Returns an id for removeHook.
    static int addHook(FramePhase phase, std::function<void()> hook);
    static void removeHook(int id);

    // Runs one frame in which unscaled_dt seconds have passed.
    static void runFrame(double unscaled_dt);
    // What runs first in every frame, before the Input hooks (the input clears the last frame's
    // edges here: it joins by itself, the core knows nothing of it).
    static void setFrameStart(void (*start)()) { s_frameStart = start; }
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

    // Sets or clears one reason for the application pause; behaviours hear onApplicationPause
    // when the application goes from running to paused or back (not when a second reason
    // joins or one of two leaves).
    static void setPaused(bool paused, PauseReason reason = PauseReason::Focus);
    static bool paused() { return s_pauseReasons != 0; }
    static bool pausedFor(PauseReason reason) { return (s_pauseReasons & static_cast<unsigned>(reason)) != 0; }
    // Tells every behaviour the application is quitting, runs the Quit hooks, then destroys
    // every object (disable and destroy hooks; routines still waiting are destroyed at their
    // wait).
    static void shutdown();

private:
    static inline void (*s_frameStart)() = nullptr;
    static inline bool s_headless = false;
    static inline bool s_quit = false;
    static inline unsigned s_pauseReasons = 0;
    static inline double s_upcomingDelta = 0;
    static inline bool s_inInputPhase = false;
};

}  // namespace engine
