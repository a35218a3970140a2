/*
 * Runs continuations one at a time on a thread that starts with the first hand-over. From the main
 * thread, schedule passes the work to runAsync, whose completion enters handOver and queues the
 * continuation for loop. From this thread it only notes the request in _deferred, which the main
 * thread schedules later. One mutex guards the lists and the counters.
 */
#include "sdk/common/VendorThread.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Requests.h"

namespace sdk {

VendorThread::VendorThread(std::string name) : _name(std::move(name)) {}

VendorThread::~VendorThread() { stop(); }

bool VendorThread::onThisThread() const {
    std::lock_guard lock(_mutex);
    return _thread.joinable() && std::this_thread::get_id() == _threadId;
}

void VendorThread::schedule(double latency_sec, std::function<void()> work, std::function<void()> continuation) {
    if (!onThisThread()) {
        engine::Requests::runAsync(std::move(work),
                                   [this, c = std::move(continuation)]() mutable { handOver(std::move(c)); },
                                   latency_sec);
        return;
    }
    std::lock_guard lock(_mutex);
    _deferred.push_back({latency_sec, std::move(work), std::move(continuation)});
}

void VendorThread::startIfNeeded() {
    if (_thread.joinable()) return;
    _stopping = false;
    _thread = std::thread([this] {
        engine::Log::setThreadName(_name);
        loop();
    });
    // The new thread cannot run a task before the id is set: loop needs the mutex the caller
    // holds.
    _threadId = _thread.get_id();
}

void VendorThread::handOver(std::function<void()> continuation) {
    {
        std::unique_lock lock(_mutex);
        startIfNeeded();
        _tasks.push_back(std::move(continuation));
        // Tasks finish in the order they were queued, so _finished reaches this number once this
        // continuation and those before it are done.
        const uint64_t mine = ++_handed;
        _wake.notify_one();
        if (engine::Engine::headless()) _idle.wait(lock, [&] { return _finished >= mine; });
    }
    scheduleDeferred();
}

void VendorThread::scheduleDeferred() {
    std::vector<Deferred> deferred;
    {
        std::lock_guard lock(_mutex);
        deferred.swap(_deferred);
        _deferredPosted = false;
    }
    // Outside the lock, since schedule takes the mutex itself.
    for (Deferred& d : deferred) schedule(d.latency_sec, std::move(d.work), std::move(d.continuation));
}

void VendorThread::loop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
        if (_tasks.empty()) return;  // stopping, nothing left
        std::function<void()> task = std::move(_tasks.front());
        _tasks.pop_front();
        // A task may call schedule, which locks the mutex.
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            // The failed task still counts as finished below, or a headless main thread would wait
            // for ever.
            engine::Log::error(_name + ": a completion failed: " + e.what());
        }
        lock.lock();
        ++_finished;
        // In a window nobody waits: work the continuation started is scheduled at the next pump.
        if (!_deferred.empty() && !_deferredPosted && !engine::Engine::headless()) {
            _deferredPosted = true;
            engine::Requests::postToMainThread([this] { scheduleDeferred(); });
        }
        _idle.notify_all();
    }
}

void VendorThread::stop() {
    {
        std::lock_guard lock(_mutex);
        if (!_thread.joinable()) return;
        _stopping = true;
        _wake.notify_all();
    }
    // Joined without the mutex, which loop needs to finish its tasks.
    _thread.join();
    std::lock_guard lock(_mutex);
    _thread = std::thread();
    _deferred.clear();
}

}  // namespace sdk
