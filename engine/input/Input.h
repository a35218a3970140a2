// The primary pointer, per frame: went down, went up, is held, and its position in logical
// screen pixels (1080 × 1920, origin top-left). The left mouse button, a touch, the play keys
// (Space, Z and X unless the player chose others; see Keys.h) and a game pad's bottom face
// button all act as the pointer; the pointer is held while any of them is. A press from a key
// or a pad has no place of its own: pointerDownAtPosition() says whether this frame's press
// came from a source that has one (mouse, touch, script), so that a key never works the
// control that happens to lie under an idle mouse.
// The platform layer, scripted input and tests feed it through press/release/move; edges
// are cleared when a frame begins (the first press, release, key or take joins the frame loop's
// start for that: the engine's core knows nothing of input).
//
// Each edge also says how long before the frame it happened (its age, unscaled seconds):
// a press read on this frame may have come in up to a frame earlier. The platform and the
// scripted input give the age they know; a caller that gives none means "at the frame".
//
// Keys that are not the pointer reach the game as edges: Back (Escape, a pad's right face
// button), Fullscreen (F11), the menu keys (arrows, Tab and Shift+Tab, Enter; a pad's d-pad
// and stick) and Pause (a pad's Start). The mouse wheel and touchpad scrolling add up per
// frame in wheel(): notches (fractions from a touchpad), positive away from the player.
//
// keysInUse() says whether the player last used keys or a pad rather than the mouse or a
// touch: the UI shows its focus ring while it holds.
//
// An overlay that covers the game (a full-screen advert) can take the pointer: while it is
// taken, the game's reads see a pointer that is neither down, up nor held (and no key but F11),
// and the overlay reads the real state through raw(). Letting it go lasts until the pointer is
// up at the start of a frame, so the release of a tap on the overlay never reaches the game
// either.
#pragma once

#include "engine/core/Math.h"

namespace engine {

enum class PointerSource { Mouse = 1, Touch = 2, PlayKey1 = 4, PlayKey2 = 8, PlayKey3 = 16, Script = 32, Pad = 64 };
enum class Key { Back = 0, Fullscreen = 1, Up, Down, Left, Right, Next, Previous, Confirm, Pause };

class Input {
public:
    static bool pointerDown() { return s_down && !s_taken; }
    static bool pointerUp() { return s_up && !s_taken; }
    static bool pointerHeld() { return s_held != 0 && !s_taken; }
    static Vec2 pointerPosition() { return s_position; }
    // How long before this frame's time the first press / release of the frame happened
    // (unscaled seconds, 0 when the source could not tell); 0 when there was none.
    static double pointerDownAge_sec() { return s_downAge_sec; }
    static double pointerUpAge_sec() { return s_upAge_sec; }
    // This frame's press came from a source with a place on the screen (mouse, touch, script).
    static bool pointerDownAtPosition() { return pointerDown() && (s_downSource & kPositionalSources) != 0; }
    // A key or a pad button that acts as the pointer went down this frame (even while another
    // source held the pointer already).
    static bool pressedWithoutPosition() { return (s_pressedSources & ~kPositionalSources) != 0 && !s_taken; }
    static constexpr unsigned kPositionalSources = static_cast<unsigned>(PointerSource::Mouse) |
                                                   static_cast<unsigned>(PointerSource::Touch) |
                                                   static_cast<unsigned>(PointerSource::Script);

    static void press(PointerSource source, double age_sec = 0);
    static void release(PointerSource source, double age_sec = 0);
    static void move(Vec2 logicalPosition) {
        if (logicalPosition.x != s_position.x || logicalPosition.y != s_position.y) s_keysInUse = false;
        s_position = logicalPosition;
    }

    // Only presses and releases of these sources count (a bit mask of PointerSource; all by
    // default). A source switched off lets go of whatever it held.
    static void setAcceptedSources(unsigned mask);
    static unsigned acceptedSources() { return s_accepted; }
    static constexpr unsigned kAllSources = 0xFFFFFFFFu;

    static bool keyPressed(Key key) { return (s_keys & keyBit(key)) != 0 && !(s_taken && key != Key::Fullscreen); }
    static void pressKey(Key key) {
        joinFrames();
        s_keys |= keyBit(key);
        if (key != Key::Fullscreen) s_keysInUse = true;
    }
    // Scrolling of this frame, in notches (see the top of this file).
    static Vec2 wheel() { return s_taken ? Vec2{} : s_wheel; }
    static void addWheel(Vec2 notches) {
        joinFrames();
        s_wheel = s_wheel + notches;
    }
    static bool keysInUse() { return s_keysInUse; }

    // The pointer as it is, taken or not (the overlay that took it reads this).
    struct Raw {
        bool down, up, held;
        Vec2 position;
        bool back;  // the Back key went down this frame
    };
    static Raw raw() { return {s_down, s_up, s_held != 0, s_position, (s_keys & keyBit(Key::Back)) != 0}; }
    // An overlay takes the pointer / lets it go (see the top of this file).
    static void take() {
        joinFrames();
        s_taken = true;
        s_letGo = false;
    }
    static void letGo() { s_letGo = s_taken; }
    static bool taken() { return s_taken; }

    // Run by the frame loop before the frame's events are read.
    static void beginFrame() {
        s_down = s_up = false;
        s_downAge_sec = s_upAge_sec = 0;
        s_keys = 0;
        s_pressedSources = 0;
        s_wheel = {};
        if (s_letGo && s_held == 0) s_taken = s_letGo = false;
    }
    static void reset() {
        beginFrame();
        s_held = 0;
        s_accepted = kAllSources;
        s_taken = s_letGo = false;
        s_downSource = 0;
        s_keysInUse = false;
    }

private:
    // Has the frame loop run beginFrame at the start of every frame from now on.
    static void joinFrames();
    static constexpr unsigned keyBit(Key key) { return 1u << static_cast<unsigned>(key); }

    static inline bool s_down = false, s_up = false;
    static inline bool s_taken = false, s_letGo = false;
    static inline double s_downAge_sec = 0, s_upAge_sec = 0;
    static inline unsigned s_held = 0;
    static inline unsigned s_accepted = kAllSources;
    static inline unsigned s_keys = 0;
    static inline unsigned s_downSource = 0;      // the source of this frame's down edge
    static inline unsigned s_pressedSources = 0;  // every source that went down this frame
    static inline bool s_keysInUse = false;
    static inline Vec2 s_wheel{};
    static inline Vec2 s_position{540, 960};
};

}  // namespace engine
