// Routines on the virtual clock: each wait resumes on the expected frame; routines stop with
// their owner; timed calls fire once after their delay.
#include <vector>

#include "engine_fixture.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

using namespace engine;

namespace {

struct Runner : Behaviour {
    std::vector<std::pair<int, int64_t>> marks;  // (step, frame)
    void mark(int step) { marks.emplace_back(step, Time::frameCount()); }

    Routine waits() {
        mark(0);
        co_await nextFrame();
        mark(1);
        co_await waitSeconds(0.5);
        mark(2);
        co_await waitEndOfFrame();
        mark(3);
        co_await child();
        mark(5);
    }
    Routine child() {
        co_await nextFrame();
        mark(4);
    }
    int ticks = 0;
    void tick() { ++ticks; }
};

// A frame length whose multiples are exact in binary, so frame numbers are exact too.
constexpr double kExact = 1.0 / 64.0;

class RoutineTest : public EngineTest {};

}  // namespace

TEST_F(RoutineTest, WaitsResumeOnTheExpectedFrames) {
    auto* r = GameObject::create("r")->addComponent<Runner>();
    frames(1);  // frame 1
    RoutineHandle h = r->startRoutine(r->waits());
    frames(40, kExact);
    // Started after frame 1: step 1 on frame 2; 0.5 s later is frame 34 (t = 34/64), its end of
    // frame the same frame, the child's next frame 35.
    const std::vector<std::pair<int, int64_t>> expected{{0, 1}, {1, 2}, {2, 34}, {3, 34}, {4, 35}, {5, 35}};
    EXPECT_EQ(r->marks, expected);
    EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, WaitSecondsFollowsTheTimeScaleAndRealSecondsDoNot) {
    struct Both : Behaviour {
        int64_t scaledDone = -1, realDone = -1;
        Routine scaled() { co_await waitSeconds(1.0); scaledDone = Time::frameCount(); }
        Routine real() { co_await waitRealSeconds(1.0); realDone = Time::frameCount(); }
    };
    auto* b = GameObject::create("b")->addComponent<Both>();
    Time::setTimeScale(0.5f);
    b->startRoutine(b->scaled());
    b->startRoutine(b->real());
    frames(130, kExact);
    EXPECT_EQ(b->realDone, 64);
    EXPECT_EQ(b->scaledDone, 128);
}

// At 60 frames a second the clock is a sum of inexact frame lengths (180 of them can add up to
// a hair under 3 s): a wait still ends on the frame it is meant for, and waits chained one
// after another do not drift a frame each. Timed calls fall due the same way.
TEST_F(RoutineTest, WaitsAndTimedCallsAt60FramesASecondLandOnTheirFrame) {
    struct Chained : Behaviour {
        std::vector<int64_t> woke, called;
        Routine waits() {
            for (int i = 0; i < 4; ++i) {
                co_await waitSeconds(3.0);
                woke.push_back(Time::frameCount());
            }
        }
        void call() { called.push_back(Time::frameCount()); }
    };
    frames(60);  // the clock at 1 s, give or take its rounding
    auto* c = GameObject::create("c")->addComponent<Chained>();
    c->startRoutine(c->waits());
    c->invoke(&Chained::call, 3.0f);
    frames(800);
    EXPECT_EQ(c->woke, (std::vector<int64_t>{240, 420, 600, 780}));
    EXPECT_EQ(c->called, (std::vector<int64_t>{240}));
}

TEST_F(RoutineTest, RoutinesStopWithTheirOwner) {
    struct Looping : Behaviour {
        int count = 0;
        bool cleaned = false;
        Routine loop() {
            struct Guard { bool* flag; ~Guard() { *flag = true; } } guard{&cleaned};
            for (;;) { ++count; co_await nextFrame(); }
        }
    };
    GameObject* o = GameObject::create("o");
    auto* l = o->addComponent<Looping>();
    l->startRoutine(l->loop());
    frames(3);
    EXPECT_EQ(l->count, 4);
    o->setActive(false);  // deactivation stops it, and its locals are destroyed
    EXPECT_TRUE(l->cleaned);
    o->setActive(true);
    frames(3);
    EXPECT_EQ(l->count, 4);

    l->cleaned = false;
    l->startRoutine(l->loop());
    GameObject::destroy(o);
    frames(1);
    EXPECT_EQ(World::get().routineCount(), 0u);
}

TEST_F(RoutineTest, WaitUntilAndAwaitingAStartedRoutine) {
    struct W : Behaviour {
        bool flag = false;
        int64_t doneAt = -1, afterOther = -1;
        Routine until() { co_await waitUntil([this] { return flag; }); doneAt = Time::frameCount(); }
        Routine waiter(RoutineHandle other) { co_await other; afterOther = Time::frameCount(); }
    };
    auto* w = GameObject::create("w")->addComponent<W>();
    RoutineHandle u = w->startRoutine(w->until());
    w->startRoutine(w->waiter(u));
    frames(5);
    EXPECT_EQ(w->doneAt, -1);
    w->flag = true;
    frames(2);
    EXPECT_EQ(w->doneAt, 6);
    EXPECT_EQ(w->afterOther, 6);
}

TEST_F(RoutineTest, TimedCallsFireAfterTheirDelayAndCanBeCancelled) {
    auto* r = GameObject::create("r")->addComponent<Runner>();
    r->invoke(&Runner::tick, 0.25f);
    EXPECT_TRUE(r->isInvoking(&Runner::tick));
    frames(15, kExact);
    EXPECT_EQ(r->ticks, 0);
    frames(1, kExact);
    EXPECT_EQ(r->ticks, 1);
    EXPECT_FALSE(r->isInvoking(&Runner::tick));

    r->invoke(&Runner::tick, 0.1f);
    r->cancelInvoke(&Runner::tick);
    frames(20);
    EXPECT_EQ(r->ticks, 1);
}

TEST_F(RoutineTest, AnErrorInARoutineIsLoggedAndStopsIt) {
    struct Failing : Behaviour {
        Routine boom() { co_await nextFrame(); throw std::runtime_error("broken chart"); }
    };
    LogCapture log;
    Log::setEchoToStderr(false);
    auto* f = GameObject::create("f")->addComponent<Failing>();
    RoutineHandle h = f->startRoutine(f->boom());
    frames(2);
    Log::setEchoToStderr(true);
    EXPECT_TRUE(log.contains("broken chart"));
    EXPECT_FALSE(h.running());
}

// Quitting mid-stage: every routine still waiting (on time, on a child routine, on another
// started routine) is destroyed at its wait when the engine shuts down, locals and all.
TEST_F(RoutineTest, RoutinesStillWaitingAtShutdownAreDestroyed) {
    struct Waiting : Behaviour {
        int cleaned = 0;
        struct Guard {
            int* count;
            ~Guard() { ++*count; }
        };
        Routine longWait() { Guard g{&cleaned}; co_await waitSeconds(100); }
        Routine parent() { Guard g{&cleaned}; co_await childWait(); }
        Routine childWait() { Guard g{&cleaned}; co_await waitUntil([] { return false; }); }
        Routine waiter(RoutineHandle other) { Guard g{&cleaned}; co_await other; }
    };
    auto* w = GameObject::create("w")->addComponent<Waiting>();
    int cleaned = 0;
    w->startRoutine(w->longWait());
    w->startRoutine(w->parent());
    RoutineHandle other = w->startRoutine(w->longWait());
    w->startRoutine(w->waiter(other));
    frames(3);
    ASSERT_EQ(w->cleaned, 0);
    ASSERT_EQ(World::get().routineCount(), 4u);
    // The behaviour goes with the world: count through a hook that outlives it.
    struct Counter : Behaviour {
        Waiting* w = nullptr;
        int* out = nullptr;
        void onDestroy() override { *out = w->cleaned; }
    };
    auto* c = GameObject::create("c")->addComponent<Counter>();
    c->w = w;
    c->out = &cleaned;
    Engine::shutdown();
    // The waiting behaviour's routines are destroyed before the later object's destroy hook.
    EXPECT_EQ(cleaned, 5);  // longWait twice, parent and its child, waiter
    EXPECT_EQ(World::get().routineCount(), 0u);
    EXPECT_EQ(World::get().objectCount(), 0u);
    EXPECT_FALSE(other.running());
}
