// The thread an SDK stand-in completes on: continuations run there, on the frame fixed by
// the frame clock, and in a headless run what a continuation hands over is there when the
// frame's pump returns, however long the worker took.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Requests.h"
#include "sdk/common/VendorThread.h"

namespace {

class VendorThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::reset();
        engine::Engine::setHeadless(true);
        hooks[0] = engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); });
        // Runs right after the pump: what it sees is what the frame's update will see.
        hooks[1] = engine::Engine::addHook(engine::FramePhase::Input, [this] {
            std::lock_guard lock(mutex);
            for (const std::string& what : handed) seenAtFrame.emplace_back(what, frame);
            handed.clear();
        });
    }
    void TearDown() override {
        thread.stop();
        engine::Requests::shutdown();
        for (int h : hooks) engine::Engine::removeHook(h);
        engine::Engine::setHeadless(false);
        engine::Time::reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            engine::Engine::runFrame(1.0 / 60.0);
        }
    }
    void handOver(const std::string& what) {
        std::lock_guard lock(mutex);
        handed.push_back(what);
        threads.emplace_back(engine::Log::threadName());
    }

    sdk::VendorThread thread{"test-sdk"};
    int hooks[2] = {};
    int frame = 0;
    std::mutex mutex;
    std::vector<std::string> handed;
    std::vector<std::string> threads;
    std::vector<std::pair<std::string, int>> seenAtFrame;
};

// 0.1 s at 60 frames a second: due in the pump of frame 6, whether the work took no time or
// much longer than a frame.
TEST_F(VendorThreadTest, ContinuationsRunOnTheirThreadOnTheFrameTheClockFixes) {
    for (int sleep_ms : {0, 40}) {
        SCOPED_TRACE(sleep_ms);
        seenAtFrame.clear();
        threads.clear();
        const int start = frame;
        thread.schedule(
            0.1, [sleep_ms] { std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms)); },
            [this] { handOver("done"); });
        frames(10);
        ASSERT_EQ(seenAtFrame.size(), 1u);
        EXPECT_EQ(seenAtFrame[0].second - start, 6);
        EXPECT_EQ(threads, std::vector<std::string>{"test-sdk"});
    }
}

TEST_F(VendorThreadTest, WorkAContinuationStartsIsTimedFromThatContinuation) {
    thread.schedule(0.05, nullptr, [this] {
        handOver("first");
        thread.schedule(
            0.05, [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }, [this] { handOver("second"); });
    });
    frames(12);
    ASSERT_EQ(seenAtFrame.size(), 2u);
    EXPECT_EQ(seenAtFrame[0], std::make_pair(std::string("first"), 3));
    EXPECT_EQ(seenAtFrame[1], std::make_pair(std::string("second"), 6));
    EXPECT_EQ(threads, (std::vector<std::string>{"test-sdk", "test-sdk"}));
}

}  // namespace
