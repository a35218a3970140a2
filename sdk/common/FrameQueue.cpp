/*
 * Holds calls with their due times and, at each pump, moves the due ones to a second list, sorts
 * them by due time and scheduling number, and runs them. A call may schedule more or clear the
 * queue while it runs: new calls wait in the first list for the next round, and a changed
 * generation ends the pump.
 */
#include "sdk/common/FrameQueue.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/platform/Requests.h"

namespace sdk {

void FrameQueue::schedule(double delay_sec, std::function<void()> call) {
    _calls.push_back({engine::Requests::clock_sec() + std::max(0.0, delay_sec), _seq++, std::move(call)});
}

void FrameQueue::pump() {
    const uint64_t generation = _generation;
    // A call may schedule more for now: take turns until nothing is due.
    for (int round = 0; round < 64 && !_calls.empty(); ++round) {
        const double now = engine::Requests::clock_sec();
        // The tolerance keeps rounding in clock plus delay from pushing a call to a later frame.
        auto notDue = [now](const Call& c) { return c.due_sec > now + 1e-9; };
        auto firstDue = std::stable_partition(_calls.begin(), _calls.end(), notDue);
        if (firstDue == _calls.end()) return;
        _due.clear();
        std::move(firstDue, _calls.end(), std::back_inserter(_due));
        _calls.erase(firstDue, _calls.end());
        std::sort(_due.begin(), _due.end(),
                  [](const Call& a, const Call& b) { return a.due_sec != b.due_sec ? a.due_sec < b.due_sec : a.seq < b.seq; });
        for (size_t i = 0; i < _due.size(); ++i) {
            // Moved out first: clear() inside the call empties _due and would destroy the function
            // while it runs.
            std::function<void()> call = std::move(_due[i].call);
            call();
            if (_generation != generation) return;  // cleared by the call
        }
        _due.clear();
    }
}

void FrameQueue::install() {
    uninstall();
    _hook = engine::Engine::addHook(engine::FramePhase::Input, [this] { pump(); });
}

void FrameQueue::clear() {
    _calls.clear();
    _due.clear();
    ++_generation;
}

void FrameQueue::uninstall() {
    if (_hook) engine::Engine::removeHook(_hook);
    _hook = 0;
}

}  // namespace sdk
