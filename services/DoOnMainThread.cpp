/*
 * Implements a first-in, first-out queue shared by all threads through static members, so actions
 * can be queued before any instance exists and wait for its first update.
 */
#include "services/DoOnMainThread.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace Quillon::Utils {

void DoOnMainThread::QueueOnMainThread(std::function<void()> action) {
    // Calling an empty std::function throws, so it is never queued.
    if (!action) return;
    std::lock_guard lock(s_queueLock);
    s_queue.push_back(std::move(action));
}

size_t DoOnMainThread::PendingCount() {
    std::lock_guard lock(s_queueLock);
    return s_queue.size();
}

void DoOnMainThread::ClearQueue() {
    std::lock_guard lock(s_queueLock);
    s_queue.clear();
}

void DoOnMainThread::start() { engine::SceneManager::dontDestroyOnLoad(&gameObject()); }

void DoOnMainThread::update() {
    for (;;) {
        std::function<void()> action;
        {
            // This scope ends before the action runs; std::mutex is not recursive, so an action
            // that queues another would otherwise lock it twice.
            std::lock_guard lock(s_queueLock);
            if (s_queue.empty()) return;
            action = std::move(s_queue.front());
            s_queue.pop_front();
        }
        try {
            action();
        } catch (const std::exception& e) {
            engine::Log::error(std::string("A main-thread action failed: ") + e.what());
        }
    }
}

}  // namespace Quillon::Utils
