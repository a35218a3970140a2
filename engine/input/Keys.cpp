/*
 * Translates key positions into pointer presses and key edges. keyDown() tries each key in a fixed
 * order: the repeat filter, the Shift state, a waiting capture, the play keys, then the menu keys.
 * Each play-key slot has its own pointer source, so Input can tell when the last of them is let
 * go.
 */
#include "engine/input/Keys.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

#include "engine/input/Input.h"

namespace engine {
namespace {

// No range check: slot must be 0 to 2, as playSlot() gives once -1 is ruled out.
PointerSource playSource(int slot) {
    static constexpr PointerSource kSources[Keys::kPlayKeyCount] = {PointerSource::PlayKey1, PointerSource::PlayKey2,
                                                                    PointerSource::PlayKey3};
    return kSources[slot];
}

int playSlot(Scancode key) {
    // Without this, key 0 would match a play-key slot left at 0.
    if (key == 0) return -1;
    for (int i = 0; i < Keys::kPlayKeyCount; ++i)
        if (Keys::playKeys()[i] == key) return i;
    return -1;
}

}  // namespace

Keys::PlayKeys Keys::defaultPlayKeys() { return {SDL_SCANCODE_SPACE, SDL_SCANCODE_Z, SDL_SCANCODE_X}; }

void Keys::setPlayKeys(const PlayKeys& keys) {
    // Released before the table changes, because the old key's own release will no longer find
    // this slot and the pointer would stay held. Input ignores the call when the source is not
    // down.
    for (int i = 0; i < kPlayKeyCount; ++i)
        if (keys[i] != s_playKeys[i]) Input::release(playSource(i));
    s_playKeys = keys;
}

void Keys::keyDown(Scancode key, double age_sec, bool repeat) {
    // Other repeats stop here, so a key held since before captureNext() is not captured by its
    // repeats unless it is an arrow or Tab.
    if (repeat) {
        switch (key) {
            case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN: case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT:
            case SDL_SCANCODE_TAB: break;
            default: return;
        }
    }
    // Tracked ahead of the capture, which ignores Shift, so that Shift+Tab still works afterwards.
    if (key == SDL_SCANCODE_LSHIFT) s_shiftLeft = true;
    if (key == SDL_SCANCODE_RSHIFT) s_shiftRight = true;
    if (s_capture) {
        if (key == SDL_SCANCODE_LSHIFT || key == SDL_SCANCODE_RSHIFT) return;
        // Emptied before the call, so the callback can ask for another capture without having it
        // wiped.
        auto onKey = std::move(s_capture);
        s_capture = nullptr;
        onKey(key == SDL_SCANCODE_ESCAPE ? 0 : key);
        return;
    }
    if (const int slot = playSlot(key); slot >= 0) {
        Input::press(playSource(slot), age_sec);
        return;
    }
    switch (key) {
        case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: Input::pressKey(Key::Back); break;
        case SDL_SCANCODE_F11: Input::pressKey(Key::Fullscreen); break;
        case SDL_SCANCODE_UP: Input::pressKey(Key::Up); break;
        case SDL_SCANCODE_DOWN: Input::pressKey(Key::Down); break;
        case SDL_SCANCODE_LEFT: Input::pressKey(Key::Left); break;
        case SDL_SCANCODE_RIGHT: Input::pressKey(Key::Right); break;
        case SDL_SCANCODE_TAB: Input::pressKey(s_shiftLeft || s_shiftRight ? Key::Previous : Key::Next); break;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: Input::pressKey(Key::Confirm); break;
        default: break;
    }
}

void Keys::keyUp(Scancode key, double age_sec) {
    if (key == SDL_SCANCODE_LSHIFT) s_shiftLeft = false;
    if (key == SDL_SCANCODE_RSHIFT) s_shiftRight = false;
    if (const int slot = playSlot(key); slot >= 0) Input::release(playSource(slot), age_sec);
}

void Keys::captureNext(std::function<void(Scancode)> onKey) { s_capture = std::move(onKey); }

std::string Keys::name(Scancode key) {
    if (key <= 0 || key >= SDL_NUM_SCANCODES) return "";
    const char* label = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(key)));
    // The label follows the current layout; a key without one falls back to SDL's name for its
    // position.
    if (label && *label) return label;
    const char* position = SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
    return position ? position : "";
}

Scancode Keys::fromName(const std::string& name) {
    const SDL_Scancode s = SDL_GetScancodeFromName(name.c_str());
    return s == SDL_SCANCODE_UNKNOWN ? 0 : static_cast<Scancode>(s);
}

bool Keys::reserved(Scancode key) {
    switch (key) {
        case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: case SDL_SCANCODE_F11: case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_TAB: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
            return true;
        // Numbers outside SDL's range, 0 included, count as reserved too.
        default: return key <= 0 || key >= SDL_NUM_SCANCODES;
    }
}

void Keys::reset() {
    s_playKeys = defaultPlayKeys();
    s_capture = nullptr;
    s_shiftLeft = s_shiftRight = false;
}

}  // namespace engine
