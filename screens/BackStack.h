// Escape (a phone's back key) steps back from whatever is on top: the calibration, the
// settings page, the pause overlay, the song list, an end page; during play it pauses.
//
// Each screen pushes its step back when it opens and drops the returned subscription when it
// closes; the key runs the step back of the screen pushed last that is still there.
//
// AppControls, one per main scene, reads the keys each frame (Back runs the top step,
// Fullscreen, F11, puts the window on the whole screen or back) and plays the tap sound of
// every control the pointer clicks (the sound switch governs it).
#pragma once

#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

class BackStack {
public:
    [[nodiscard]] static engine::Subscription push(std::function<void()> stepBack);
    // Runs the top step back; false when nothing is on the stack.
    static bool back();
    static bool empty();
    static void clear();
};

class AppControls : public engine::Behaviour {
protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    engine::Subscription _clicks;
};
