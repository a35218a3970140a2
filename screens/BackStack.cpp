// The stack of steps back, and the keys that use it.
#include "screens/BackStack.h"

#include <cstdint>
#include <vector>

#include "audio/AppAudioController.h"
#include "engine/input/Input.h"
#include "progress/PlayerSettings.h"
#include "ui/Input.h"

namespace {

// Keeps one list of closing actions, newest last, shared by whatever pushes to it. push files an
// action under a fresh id, and back runs the newest one without removing it, leaving that to the
// subscription its owner holds. AppControls feeds the back key into the list each frame.
struct Step {
    uint64_t id;
    std::function<void()> stepBack;
};

std::vector<Step>& steps() {
    static std::vector<Step> s;
    return s;
}
uint64_t g_nextId = 1;

}  // namespace

engine::Subscription BackStack::push(std::function<void()> stepBack) {
    const uint64_t id = g_nextId++;
    steps().push_back({id, std::move(stepBack)});
    // Erases by id, not by position, so screens can close in any order: with steps 1, 2 and 3,
    // dropping 2 leaves 1 and 3.
    return engine::Subscription([id] { std::erase_if(steps(), [id](const Step& s) { return s.id == id; }); });
}

bool BackStack::back() {
    if (steps().empty()) return false;
    // A copy: the step usually closes its screen, which drops it from the stack.
    const std::function<void()> top = steps().back().stepBack;
    if (top) top();
    return true;
}

bool BackStack::empty() { return steps().empty(); }

void BackStack::clear() { steps().clear(); }

void AppControls::onEnable() {
    _clicks = ui::Camera::OnClick.subscribe([](engine::GameObject*) {
        if (AppAudioController* audio = AppAudioController::Instance()) audio->playSFX("tap");
    });
}

void AppControls::onDisable() { _clicks.reset(); }

void AppControls::update() {
    if (engine::Input::keyPressed(engine::Key::Back)) BackStack::back();
    if (engine::Input::keyPressed(engine::Key::Fullscreen)) PlayerSettings::toggleFullscreen();
}
