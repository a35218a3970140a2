// The desktop platform: reads the window's events and turns them into pointer input (with
// the age of each press and release), the Back and Fullscreen keys, application pause/resume
// (focus lost or gained, the window minimised), quit, and files dropped onto the window.
//
// SDL stamps an event (in whole milliseconds) when it reads it from the system, so events read
// once a frame all look as if they came at the frame. While collecting between frames is on
// (the game's precise taps), collectEvents(), called while the frame loop waits for the next
// frame, reads them as they come and stamps them with the steady clock: the next pumpEvents()
// hands them on with their true age.
//
// For measuring: with BK_INPUT_TRACE=FILE set, every mouse press and release is appended to
// FILE as "down|up <frame instant, steady clock s> <age s>".
#pragma once

#include <functional>
#include <string>

#include "engine/core/Event.h"

union SDL_Event;

namespace engine {

class Platform {
public:
    // A file dropped onto the window, with its path: raised on the main thread, in the input phase
    // of the frame that read the drop.
    static inline Event<const std::string&> OnFileDropped;

    // Input phase of a windowed frame: the events collected since the last frame, then the
    // ones waiting now.
    static void pumpEvents();
    // Between frames: reads waiting events and keeps them, stamped, for the next pumpEvents.
    static void collectEvents();
    static void setCollectBetweenFrames(bool on) { s_collect = on; }
    static bool collectBetweenFrames() { return s_collect; }
    // Last thing at exit, after the renderer and the mixer have closed: releases what is left of
    // the platform layer.
    static void shutdown();

    // A message box for a problem that stops the game before its window opens (another copy
    // runs on the same data folder); waits for the player to close it. False when no box can be
    // shown (no display).
    static bool showErrorBox(const std::string& title, const std::string& text);
    // The same for news that is no error (what another copy of the game did, say).
    static bool showInfoBox(const std::string& title, const std::string& text);

    // Puts a file drop into the window's event queue, as the desktop does when a file is dropped
    // onto the window (the next pumpEvents reads it). A run without a window raises OnFileDropped
    // at once. For tests and the --drop option.
    static void pushFileDrop(const std::string& path);

    // Sees every window event before the game does, in the order observers were added (the GM
    // console's immediate-mode GUI); an observer that returns true keeps the event from the
    // game (a click on the console is not a tap on the play field). Main thread. Returns an
    // id for removeEventObserver.
    using EventObserver = std::function<bool(const SDL_Event& event)>;
    static int addEventObserver(EventObserver observer);
    static void removeEventObserver(int id);

private:
    static inline bool s_collect = false;
};

}  // namespace engine
