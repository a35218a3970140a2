// Routines: C++20 coroutines that a behaviour runs across frames.
//
//   Routine GameController::showSuccess(float delay) {
//       co_await waitSeconds(delay);
//       ...
//   }
//   startRoutine(showSuccess(4));
//
// A routine starts suspended; Behaviour::startRoutine runs it at once up to its first wait.
// Waits resume on a later frame's routine pass (waitEndOfFrame: this frame's end):
//   waitSeconds(s)      scaled time     waitRealSeconds(s)  unscaled time
//   nextFrame()         the next frame  waitUntil(pred)     the first pass pred() is true
//   waitEndOfFrame()    after late update, before rendering
//   co_await otherRoutine(...)          runs the other routine to its end first
// With g++ 12, name a waitUntil whose predicate captures something that owns memory before
// awaiting it (auto w = waitUntil([p] { ... }); co_await w;): the compiler destroys a lambda
// temporary inside a co_await expression twice.
// A routine stops when its owner is destroyed or its owner's object is deactivated: its frame
// is destroyed at its current wait, so locals are cleaned up and nothing after it runs.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The web build's C++ library (Emscripten 3.1.6's libc++ 13) has the coroutine types only in
// std::experimental, where the compiler finds them too: give the few used here their standard
// names.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <exception>
#include <functional>
#include <memory>

namespace engine {

namespace detail {
struct RoutineState;
}

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::RoutineState* state = nullptr;   // the stack this frame runs in
        std::coroutine_handle<> continuation;    // the routine awaiting this one
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { destroy(); _handle = o._handle; o._handle = {}; }
        return *this;
    }
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(_handle); }
    Handle release() { Handle h = _handle; _handle = {}; return h; }

    // Awaiting a routine runs it inside the awaiting one's stack.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() & noexcept { return {_handle}; }
    ChildAwaiter operator co_await() && noexcept { return {_handle}; }

private:
    void destroy() { if (_handle) { _handle.destroy(); _handle = {}; } }
    Handle _handle;
};

// What a started routine can be asked: is it still running; stop it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : _state(std::move(s)) {}
    bool running() const;
    void stop() const;
    // co_await a started routine: resumes once it has finished or stopped.
    struct Awaiter {
        std::weak_ptr<detail::RoutineState> state;
        bool await_ready() const noexcept;
        void await_suspend(Routine::Handle h) const noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const noexcept { return {_state}; }

private:
    std::weak_ptr<detail::RoutineState> _state;
};

namespace detail {

enum class WaitKind { None, ScaledTime, RealTime, NextFrame, Until, EndOfFrame, Routine };

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

}  // namespace detail

inline detail::WaitAwaiter waitSeconds(double seconds) { return {detail::WaitKind::ScaledTime, seconds, {}}; }
inline detail::WaitAwaiter waitRealSeconds(double seconds) { return {detail::WaitKind::RealTime, seconds, {}}; }
inline detail::WaitAwaiter nextFrame() { return {detail::WaitKind::NextFrame, 0, {}}; }
inline detail::WaitAwaiter waitUntil(std::function<bool()> predicate) {
    return {detail::WaitKind::Until, 0, std::move(predicate)};
}
inline detail::WaitAwaiter waitEndOfFrame() { return {detail::WaitKind::EndOfFrame, 0, {}}; }

}  // namespace engine
