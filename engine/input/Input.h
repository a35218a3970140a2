// The primary pointer, per frame: went down, went up, is held, and its position in logical
// screen pixels (1080 × 1920, origin top-left). The left mouse button, a touch, and the
// Space, Z and X keys all act as the pointer; the pointer is held while any of them is.
// The platform layer, scripted input and tests feed it through press/release/move; edges
// are cleared when a frame begins.
#pragma once

#include "engine/core/Math.h"

namespace engine {

enum class PointerSource { Mouse = 1, Touch = 2, KeySpace = 4, KeyZ = 8, KeyX = 16, Script = 32 };

class Input {
public:
    static bool pointerDown() { return s_down; }
    static bool pointerUp() { return s_up; }
    static bool pointerHeld() { return s_held != 0; }
    static Vec2 pointerPosition() { return s_position; }

    static void press(PointerSource source);
    static void release(PointerSource source);
    static void move(Vec2 logicalPosition) { s_position = logicalPosition; }

    // Called by the frame loop before the frame's events are read.
    static void beginFrame() { s_down = s_up = false; }
    static void reset() { s_down = s_up = false; s_held = 0; }

private:
    static inline bool s_down = false, s_up = false;
    static inline unsigned s_held = 0;
    static inline Vec2 s_position{540, 960};
};

}  // namespace engine
