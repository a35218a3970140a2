#include "engine/input/Input.h"

namespace engine {

void Input::press(PointerSource source) {
    const unsigned bit = static_cast<unsigned>(source);
    if (s_held & bit) return;  // key repeat, or a second press of the same source
    if (s_held == 0) s_down = true;
    s_held |= bit;
}

void Input::release(PointerSource source) {
    const unsigned bit = static_cast<unsigned>(source);
    if (!(s_held & bit)) return;
    s_held &= ~bit;
    if (s_held == 0) s_up = true;
}

}  // namespace engine
