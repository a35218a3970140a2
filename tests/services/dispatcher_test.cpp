// The main-thread dispatcher: actions queued from any thread run on the main thread in the
// next drain; one queued while the queue is being drained (by an action, or from a worker
// thread meanwhile) runs in the same frame; an action that throws does not stop the rest;
// the dispatcher lives across scene loads.
#include <thread>

#include "tests/services/services_fixture.h"

using Quillon::Utils::DoOnMainThread;

namespace {

class Dispatcher : public bktest::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        DoOnMainThread::Instance()->Initial();
        frames(1);  // started
    }
    int frameNo = 0;
};

TEST_F(Dispatcher, ActionsQueuedWhileDrainingRunInTheSameFrame) {
    const auto main = std::this_thread::get_id();
    std::vector<std::string> ran;
    std::vector<std::thread::id> on;
    DoOnMainThread::QueueOnMainThread([&] {
        ran.push_back("first");
        on.push_back(std::this_thread::get_id());
        DoOnMainThread::QueueOnMainThread([&] { ran.push_back("queued by an action"); });
        // A worker queues while the main thread is draining.
        std::thread worker([&] {
            DoOnMainThread::QueueOnMainThread([&] {
                ran.push_back("queued by a worker");
                on.push_back(std::this_thread::get_id());
            });
        });
        worker.join();
    });
    std::thread([&] { DoOnMainThread::QueueOnMainThread([&] { ran.push_back("from before the frame"); }); }).join();
    frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from before the frame", "queued by an action",
                                             "queued by a worker"}));
    EXPECT_EQ(on, (std::vector<std::thread::id>{main, main}));
    EXPECT_EQ(DoOnMainThread::PendingCount(), 0u);
}

TEST_F(Dispatcher, AnActionThatThrowsIsLoggedAndTheOthersRun) {
    engine::LogCapture log;
    int after = 0;
    DoOnMainThread::QueueOnMainThread([] { throw std::runtime_error("the oven is cold"); });
    DoOnMainThread::QueueOnMainThread([&] { ++after; });
    frames(1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.contains("A main-thread action failed: the oven is cold"));
}

TEST_F(Dispatcher, LivesAcrossSceneLoads) {
    engine::SceneManager::registerScene("dispatcher-elsewhere", 5, [](engine::Scene&) {});
    engine::SceneManager::loadScene("dispatcher-elsewhere");
    frames(2);
    int ran = 0;
    DoOnMainThread::QueueOnMainThread([&] { ++ran; });
    frames(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(engine::findObjectsOfType<DoOnMainThread>().size(), 1u);
}

}  // namespace
