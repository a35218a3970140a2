// Keyboard (and game-pad) focus: one control at a time holds it, and a ring shows which.
//
// Any object whose collider catches the pointer and that has an enabled pointer handler taking
// the focus (PointerHandler::takesFocus; every button does, scrolling does not) can hold it, while
// it can be seen: nothing of another panel lies over its centre, and a list that clips it can
// scroll it into view. So a control added to a screen is reachable without further work. A
// FocusMark with Role::Main on a control makes it its screen's first choice; Role::Skip keeps a
// control out (the HUD's pause button, which Escape and Start work).
//
// Each frame (from the UI camera):
//   - when the focused control can no longer be seen (its page closed, another page covers
//     it), the focus moves to the last control that held it and can be seen again, else to the
//     marked main one of the top-most panel, else to that panel's first in reading order;
//     presses are not taken for kSettle_sec after such a move (a page just opened is not
//     pressed by a key meant for what was there before);
//   - Up/Down/Left/Right move it to the nearest control that way, Next/Previous (Tab,
//     Shift+Tab) along the reading order (rows top to bottom, each left to right), wrapping;
//     a control in a list is scrolled into view;
//   - Confirm (Enter, a pad's A) and a play key press the focused control as a click does,
//     except that while a PlayKeysPlay is enabled (a stage's play field, the timing
//     calibration) the play keys only play.
// The ring is drawn while the player uses keys or a pad (engine::Input::keysInUse()), above
// every widget.
#pragma once

#include "engine/core/Object.h"

namespace ui {

class FocusMark : public engine::Behaviour {
public:
    enum class Role { Main, Skip };
    Role role = Role::Main;
};

// While one is enabled, the play keys play rather than press the focused control.
class PlayKeysPlay : public engine::Behaviour {
public:
    static bool any() { return s_enabled > 0; }

protected:
    void onEnable() override { ++s_enabled; }
    void onDisable() override { --s_enabled; }

private:
    static inline int s_enabled = 0;
};

class Focus {
public:
    static constexpr float kSettle_sec = 0.3f;

    // The control holding the focus, or none.
    static engine::GameObject* current();
    // Moves the focus there (none clears it).
    static void set(engine::GameObject* control);
    // Whether the control can hold the focus now.
    static bool canHold(const engine::GameObject& control);
    // The ring shows this frame.
    static bool ringShown();
    // Presses the focused control as a click does; false when there is none.
    static bool press();

    // The frame's work (see the top of this file); the UI camera calls it.
    static void update();
    static void reset();
};

}  // namespace ui
