// The desktop platform: reads the window's events each frame and turns them into pointer
// input, application pause/resume (focus) and quit.
#pragma once

namespace engine {

class Platform {
public:
    // Input phase of a windowed frame.
    static void pumpEvents();
};

}  // namespace engine
