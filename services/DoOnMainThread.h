// The main-thread dispatcher: the one way work finished on another thread (the cloud
// SDK's completions) reaches the game. Any thread queues an action; every frame the
// dispatcher takes the actions out one by one under the queue's lock and runs each outside
// it, until the queue is empty, so an action queued while the queue is being drained (by an
// action, or by another thread meanwhile) still runs in the same frame.
//
// A behaviour kept across scene loads for the whole run (Instance() makes it when the
// scene has none). An action that throws is logged and the drain goes on.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "utils/Singleton.h"

namespace Quillon::Utils {

class DoOnMainThread : public ::Singleton<DoOnMainThread> {
public:
    // Does nothing but makes sure the instance exists.
    void Initial() {}

    // Any thread.
    static void QueueOnMainThread(std::function<void()> action);
    static size_t PendingCount();
    // Tests: forgets queued actions.
    static void ClearQueue();

protected:
    void start() override;
    void update() override;

private:
    static inline std::mutex s_queueLock;
    static inline std::deque<std::function<void()>> s_queue;
};

}  // namespace Quillon::Utils
