// The desktop platform: reads the window's events each frame and turns them into pointer
// input, application pause/resume (focus), quit, and files dropped onto the window.
#pragma once

#include <string>

#include "engine/core/Event.h"

namespace engine {

class Platform {
public:
    // A file dropped onto the window, with its path: raised on the main thread, in the input phase
    // of the frame that read the drop.
    static inline Event<const std::string&> OnFileDropped;

    // Input phase of a windowed frame.
    static void pumpEvents();
    // Last thing at exit, after the renderer and the mixer have closed: releases what is left of
    // the platform layer.
    static void shutdown();

    // Puts a file drop into the window's event queue, as the desktop does when a file is dropped
    // onto the window (the next pumpEvents reads it). A run without a window raises OnFileDropped
    // at once. For tests and the --drop option.
    static void pushFileDrop(const std::string& path);
};

}  // namespace engine
