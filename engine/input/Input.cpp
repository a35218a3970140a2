/*
 * Folds presses and releases from several sources into one pointer: s_held has a bit per source,
 * and the down and up edges come only when it leaves or reaches zero.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

void Input::joinFrames() {
    // The static's initialiser runs once, so later calls cost only a check.
    static const bool joined = (Engine::setFrameStart(&Input::beginFrame), true);
    (void)joined;
}

void Input::press(PointerSource source, double age_sec) {
    joinFrames();
    const unsigned bit = static_cast<unsigned>(source);
    if (!(s_accepted & bit)) return;
    if (s_held & bit) return;  // key repeat, or a second press of the same source
    // The first press of a frame fixes the edge's source and age; a second tap within the frame
    // leaves both alone.
    if (s_held == 0 && !s_down) {
        s_down = true;
        s_downSource = bit;
        s_downAge_sec = std::max(0.0, age_sec);
    }
    s_pressedSources |= bit;
    if (bit & kPositionalSources) {
        // Scripted presses leave the keys-in-use state as it was.
        if (source != PointerSource::Script) s_keysInUse = false;
    } else {
        s_keysInUse = true;
    }
    s_held |= bit;
}

void Input::release(PointerSource source, double age_sec) {
    joinFrames();
    const unsigned bit = static_cast<unsigned>(source);
    if (!(s_held & bit)) return;
    s_held &= ~bit;
    if (s_held == 0 && !s_up) {
        s_up = true;
        s_upAge_sec = std::max(0.0, age_sec);
    }
}

void Input::setAcceptedSources(unsigned mask) {
    s_accepted = mask;
    const unsigned dropped = s_held & ~mask;
    if (!dropped) return;
    s_held &= mask;
    if (s_held == 0 && !s_up) s_up = true;
}

}  // namespace engine
