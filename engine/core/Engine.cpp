#include "engine/core/Engine.h"

#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {
namespace {

struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
};

std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}
int g_nextHook = 1;

void runHooks(FramePhase phase) {
    auto& h = hooks();
    for (size_t i = 0; i < h.size(); ++i)
        if (h[i].phase == phase && h[i].fn) h[i].fn();
}

}  // namespace

int Engine::addHook(FramePhase phase, std::function<void()> hook) {
    const int id = g_nextHook++;
    hooks().push_back({id, phase, std::move(hook)});
    return id;
}

void Engine::removeHook(int id) {
    std::erase_if(hooks(), [id](const Hook& h) { return h.id == id; });
}

void Engine::runFrame(double unscaled_dt) {
    World& w = World::get();
    if (s_frameStart) s_frameStart();
    s_upcomingDelta = unscaled_dt;
    s_inInputPhase = true;
    runHooks(FramePhase::Input);
    s_inInputPhase = false;
    Time::advance(unscaled_dt);
    w.startPending();
    w.update();
    w.resumeRoutines();
    runHooks(FramePhase::Animate);
    w.lateUpdate();
    w.resumeEndOfFrame();
    w.endOfFrame();
    runHooks(FramePhase::Render);
}

void Engine::setPaused(bool paused, PauseReason reason) {
    const bool wasPaused = Engine::paused();
    const unsigned bit = static_cast<unsigned>(reason);
    s_pauseReasons = paused ? (s_pauseReasons | bit) : (s_pauseReasons & ~bit);
    if (Engine::paused() != wasPaused) World::get().applicationPause(Engine::paused());
}

void Engine::shutdown() {
    World::get().applicationQuit();
    // The Quit hooks (the headless report) see the world as the behaviours left it.
    runHooks(FramePhase::Quit);
    // Tear the world down while the systems its behaviours talk to (mixer, renderer, requests)
    // are still open: disable and destroy hooks run, and every routine still waiting has its
    // frame destroyed, so quitting mid-stage leaves nothing behind.
    World::reset();
}

}  // namespace engine
