/*
 * Holds one process-wide initialised flag and lets the launch event through to the analytics
 * record only once it is set. Init does not set the flag itself: it queues a delayed callback that
 * does, so ActivateApp has to wait for that callback. A generation number ties each callback to
 * the state it was started under.
 */
#include "sdk/social/Social.h"

#include "engine/core/Log.h"
#include "engine/platform/Requests.h"
#include "sdk/analytics/EventRecord.h"

namespace sdk::social {
namespace {

constexpr double kInitLatency_sec = 0.1;

struct State {
    bool initialized = false;
    bool failNext = false;
    uint64_t generation = 0;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool Social::IsInitialized() { return state().initialized; }

void Social::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) {
    State& s = state();
    const bool fail = s.failNext;
    // Taken when Init is called, so a requested failure hits one initialisation only.
    s.failNext = false;
    const uint64_t generation = s.generation;
    engine::Requests::runAsync(nullptr, [fail, generation, done = std::move(onInitComplete)] {
        // An Init begun at generation 0 finds 1 after a reset and ends without calling done.
        if (state().generation != generation) return;
        if (!fail) state().initialized = true;
        // Runs after a failure too; the caller learns the outcome from IsInitialized.
        if (done) done();
    }, kInitLatency_sec);
}

void Social::ActivateApp() {
    if (!state().initialized) {
        engine::Log::warning("Social SDK: the app launch was reported before the SDK was initialised; not reported");
        return;
    }
    sdk::analytics::record(sdk::analytics::Destination::Social, "launch", "");
}

void Social::failNextInit() { state().failNext = true; }

void Social::resetForTests() {
    State& s = state();
    s.initialized = false;
    s.failNext = false;
    ++s.generation;
}

}  // namespace sdk::social
