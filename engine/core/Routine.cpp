// The coroutine plumbing of routines: how a routine suspends on a wait, hands over to a child
// routine and back, and reports a failure. The scheduling itself is in World.cpp.
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

// Runs when a routine's body has ended. A child hands control straight to the parent waiting on
// it, which becomes the current frame again; a top-level or stopped routine returns control to
// whoever resumed it.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation && p.state && !p.state->stopRequested) {
        if (p.state) p.state->current = Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("Routine stopped by an error: ") + e.what());
    } catch (...) {
        Log::error("Routine stopped by an unknown error");
    }
    // The state is shared with the parents, so an error in a child also keeps FinalAwaiter from
    // resuming them.
    if (state) state->stopRequested = true;
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    // Parent and child share one state, so a wait inside the child suspends the whole chain.
    // Returning the child's handle starts it at once.
    cp.state = parent.promise().state;
    cp.continuation = parent;
    if (cp.state) cp.state->current = child;
    return child;
}

void detail::WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
    RoutineState* s = h.promise().state;
    if (!s) return;  // a routine resumed by hand outside the scheduler: never resumed again
    World& w = World::get();
    s->current = h;
    s->kind = kind;
    s->setInPass = w._pass;
    s->setInFrame = Time::frameCount();
    // The predicate is moved out of the awaiter, because the state is what outlasts this call for
    // the scheduler to read.
    s->predicate = std::move(predicate);
    if (kind == WaitKind::ScaledTime) s->wakeTime = Time::timeAsDouble() + seconds;
    if (kind == WaitKind::RealTime) s->wakeTime = Time::unscaledTimeAsDouble() + seconds;
}

bool RoutineHandle::running() const {
    auto s = _state.lock();
    return s && !s->done;
}

void RoutineHandle::stop() const {
    auto s = _state.lock();
    if (!s || s->done) return;
    // A routine that is executing cannot have its frames destroyed under it, so it is only
    // flagged; a suspended one is torn down immediately.
    if (s->running) s->stopRequested = true;
    else s->destroyFrames();
}

bool RoutineHandle::Awaiter::await_ready() const noexcept {
    auto s = state.lock();
    // A routine that has finished or whose state is gone is not waited for: the caller carries on
    // without suspending.
    return !s || s->done;
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) const noexcept {
    detail::RoutineState* s = h.promise().state;
    if (!s) return;
    s->current = h;
    s->kind = detail::WaitKind::Routine;
    s->waitingOn = state;
    s->setInPass = World::get()._pass;
    s->setInFrame = Time::frameCount();
}

}  // namespace engine
