// The thread an outside service's SDK completes its asynchronous work on, as the real SDKs
// do: the game's code sees its completions on a thread that is not the main thread and must
// bring them back itself (the main-thread dispatcher of the services).
//
//     thread.schedule(0.25, [] { download(); }, [] { continuation(); });
//
// Work (optional; it may block on a file or the network) runs on a request worker; once it
// has finished and latency_sec of frame-clock time have passed since the call, the
// continuation runs on this thread. The hand-over goes through Requests::runAsync, so the
// moment a continuation starts is fixed by the frame clock. In a headless run the main
// thread then waits for the continuation (and whatever it queues), so everything a
// continuation hands to the game is queued at the same point of the same frame on every run;
// in a window it does not wait. A continuation must never wait for the main thread.
//
// schedule() is called from the main thread or from this thread (a continuation that
// starts more work: that work is scheduled by the main thread right after the
// continuation, headless, or at its next pump in a window).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sdk {

class VendorThread {
public:
    explicit VendorThread(std::string name);
    ~VendorThread();
    VendorThread(const VendorThread&) = delete;
    VendorThread& operator=(const VendorThread&) = delete;

    void schedule(double latency_sec, std::function<void()> work, std::function<void()> continuation);
    bool onThisThread() const;
    const std::string& name() const { return _name; }

    // Runs the continuations already handed over, then joins the thread; a later schedule
    // starts it again. Called at exit by itself.
    void stop();

private:
    struct Deferred {
        double latency_sec;
        std::function<void()> work;
        std::function<void()> continuation;
    };

    void startIfNeeded();  // under _mutex
    void loop();
    void handOver(std::function<void()> continuation);  // main thread
    void scheduleDeferred();                              // main thread

    const std::string _name;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _tasks;
    std::vector<Deferred> _deferred;
    uint64_t _handed = 0;
    uint64_t _finished = 0;
    bool _stopping = false;
    bool _deferredPosted = false;
    std::thread _thread;
    std::thread::id _threadId;
};

}  // namespace sdk
