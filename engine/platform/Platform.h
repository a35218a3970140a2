// The desktop platform: reads the window's events each frame and turns them into pointer
// input, application pause/resume (focus) and quit.
#pragma once

namespace engine {

class Platform {
public:
    // Input phase of a windowed frame.
    static void pumpEvents();
    // Last thing at exit, after the renderer and the mixer have closed: releases what is left of
    // the platform layer.
    static void shutdown();
};

}  // namespace engine
