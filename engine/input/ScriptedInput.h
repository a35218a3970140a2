// Scripted pointer events for headless runs and tests, a JSON array of events:
//
//   [{"t": 1.25, "type": "down"}, {"t": 1.30, "type": "up"},
//    {"t": 9.00, "type": "down", "x": 540, "y": 1210}, {"t": 9.05, "type": "up", "x": 540, "y": 1210}]
//
// t is the time in seconds on the unscaled frame clock (the same as the frame time until the
// game is paused: the unscaled clock runs on while a paused game stands still, so a script can
// tap through a pause); type is "down", "up" or "move" (the pointer goes there, held or not: a
// drag is a down, moves, an up). x and y (optional, both or neither; a move needs them) put the
// pointer there first, in screen units: the logical portrait screen, 1080 × 1920, origin
// top-left, y down (the units of engine::Input::pointerPosition). Without them the pointer
// stays where it was (the screen's centre at start). Each event is applied on the first frame
// whose unscaled time is at or after its t, through the same Input calls a person's mouse
// makes, so the UI's hit testing sees the position, and with its age (how long before that
// frame it happened), so a game that judges presses at their own time sees exactly t.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct ScriptedPointerEvent {
    enum class Kind { Pointer, Move, KeyDown, KeyUp, Wheel };
    double t_sec = 0;
    bool down = true;              // a press (of the pointer, or of the key), else a release
    std::optional<Vec2> position;  // screen units; none: where the pointer is (Move: where it goes)
    Kind kind = Kind::Pointer;
    int key = 0;                   // KeyDown, KeyUp: the scancode
    float wheel_notches = 0;       // Wheel
};

class ScriptedInput {
public:
    // Reads a script file; false with a logged error naming the file when it cannot.
    static bool loadFile(const std::string& path);
    static void load(std::vector<ScriptedPointerEvent> events);
    // Input phase: applies every event due by the coming frame's unscaled time.
    static void apply(double upcomingTime_sec);
    // No event left to apply (also true when there is no script).
    static bool finished();
    // The events not applied yet, in time order.
    static std::span<const ScriptedPointerEvent> pending();
    // Moves every event not applied yet by dt_sec (a replay lined up on the stage it plays).
    static void shiftPending(double dt_sec);
    static void clear();
};

}  // namespace engine
