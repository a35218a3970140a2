// Calls a stand-in makes on the main thread later, on the frame clock its latencies count on
// (engine::Requests::clock_sec: the virtual clock in a headless run), in the order they fall
// due and, when due together, in the order they were scheduled. A vendor SDK that answers on
// the main thread (the ad networks) delivers its events through one.
//
//     queue.install();                          // joins the frame loop's Input phase
//     queue.schedule(0.5, [] { events.ready.raise(); });
//
// Unlike Requests::runAsync (which hands worker results over as they finish) nothing here runs
// on another thread, so two events due in one frame never swap places. An idle pump does not
// allocate. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sdk {

class FrameQueue {
public:
    // Runs `call` at the first pump at or after delay_sec from now.
    void schedule(double delay_sec, std::function<void()> call);
    // Runs every call that is due, including those a call schedules for now.
    void pump();
    bool empty() const { return _calls.empty(); }
    // Joins the frame loop as an Input hook (again: after every hook added since).
    void install();
    // Drops every call not yet made.
    void clear();
    // Leaves the frame loop.
    void uninstall();

private:
    struct Call {
        double due_sec;
        uint64_t seq;
        std::function<void()> call;
    };
    std::vector<Call> _calls;
    std::vector<Call> _due;  // reused
    uint64_t _seq = 0;
    uint64_t _generation = 0;  // clear() during a pump drops the rest of it
    int _hook = 0;
};

}  // namespace sdk
