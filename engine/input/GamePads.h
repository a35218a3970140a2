// Game controllers, through SDL's game-controller interface (any pad SDL knows a mapping for),
// plugged in and out while the game runs:
//   A (bottom face button)     the pointer: taps and holds, and presses the focused control
//   B (right face button)      Key::Back
//   d-pad, left stick          Key::Up/Down/Left/Right (the stick once past half way, again
//                              after it came back near the middle)
//   Start                      Key::Pause
// Pads opened at start and plugged in later are all read alike; a pad pulled out while A is
// held lets the pointer go.
//
// Only a game in a window reads pads (a headless run is a pure function of its arguments).
#pragma once

union SDL_Event;

namespace engine {

class GamePads {
public:
    // Starts SDL's game-controller subsystem and opens the pads plugged in; false (logged)
    // when SDL cannot, and the game plays on without pads.
    static bool open();
    // A pad event (added, removed, button, axis): acts on it and returns true; other events
    // return false.
    static bool handle(const SDL_Event& event);
    static int count();
    // Closes every pad and the subsystem.
    static void close();
};

}  // namespace engine
