// The keyboard, by key position: what each key does, and the three play keys.
//
// Keys are named by their scancode (a key's place on the keyboard, SDL's numbering), not by
// the letter printed on it, so the play keys sit under the same fingers on a German or French
// keyboard as on an American one. The platform (and a script) hands every key press and
// release to keyDown/keyUp, which turn them into engine::Input:
//   a play key                 the pointer (PointerSource::PlayKey1..3)
//   Escape, AC Back            Key::Back            F11          Key::Fullscreen
//   arrows                     Key::Up/Down/Left/Right
//   Tab / Shift+Tab            Key::Next / Key::Previous
//   Enter, keypad Enter        Key::Confirm
// The play keys are never among these (see reserved()).
//
// captureNext() hands the next key pressed to a callback instead (the settings page asking
// for a new play key): Escape cancels (the callback hears 0) and steps nowhere; a key's
// release after a capture does nothing.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace engine {

using Scancode = int;  // SDL's scancode numbers; 0: no key

class Keys {
public:
    static constexpr int kPlayKeyCount = 3;
    using PlayKeys = std::array<Scancode, kPlayKeyCount>;
    // Space, Z and X.
    static PlayKeys defaultPlayKeys();

    static const PlayKeys& playKeys() { return s_playKeys; }
    // Sets the play keys; a key held when it stops being one is let go.
    static void setPlayKeys(const PlayKeys& keys);

    // repeat: the system's key repeat of a held key, which only the menu keys (arrows, Tab)
    // act on.
    static void keyDown(Scancode key, double age_sec = 0, bool repeat = false);
    static void keyUp(Scancode key, double age_sec = 0);

    static void captureNext(std::function<void(Scancode)> onKey);
    static bool capturing() { return static_cast<bool>(s_capture); }
    static void cancelCapture() { s_capture = nullptr; }

    // The key's name as the player's keyboard labels it ("Space", "Z"; on a French keyboard
    // the key of Z says "W"); "" for 0.
    static std::string name(Scancode key);
    // The scancode of a key name as SDL spells it ("Space", "Return", "Left Shift"); 0 when
    // there is none. Names in scripts.
    static Scancode fromName(const std::string& name);
    // Keys that never become play keys: those the game needs for itself (Escape, F11, Enter,
    // the arrows, Tab) and the modifiers.
    static bool reserved(Scancode key);

    static void reset();

private:
    static inline PlayKeys s_playKeys = {44, 29, 27};  // Space, Z, X
    static inline std::function<void(Scancode)> s_capture;
    static inline bool s_shiftLeft = false, s_shiftRight = false;
};

}  // namespace engine
