// The engine log from several threads at once: every line arrives whole, each thread's lines
// in the order it wrote them, each naming its thread (the main thread, a named one, or a
// numbered worker), to stderr and to listeners alike.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace {

TEST(EngineLog, LinesFromManyThreadsArriveWholeInOrderAndNameTheirThread) {
    struct Line {
        std::string thread, text;
    };
    std::mutex mutex;
    std::vector<Line> heard;
    engine::Log::setEchoToStderr(false);
    const int id = engine::Log::addListener([&](const engine::LogMessage& m) {
        std::lock_guard lock(mutex);
        heard.push_back({std::string(m.thread), std::string(m.text)});
    });
    constexpr int kThreads = 4, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            if (t == 0) engine::Log::setThreadName("cloud-sdk");
            for (int i = 0; i < kLines; ++i) engine::Log::info("t" + std::to_string(t) + " line " + std::to_string(i));
        });
    engine::Log::warning("from the main thread");
    for (auto& t : threads) t.join();
    engine::Log::removeListener(id);
    engine::Log::setEchoToStderr(true);

    ASSERT_EQ(heard.size(), size_t(kThreads * kLines + 1));
    std::map<std::string, int> next;         // thread's text prefix → next line number
    std::map<std::string, std::string> who;  // text prefix → thread name
    for (const Line& l : heard) {
        if (l.text == "from the main thread") {
            EXPECT_EQ(l.thread, "main");
            continue;
        }
        const std::string prefix = l.text.substr(0, l.text.find(' '));
        EXPECT_EQ(l.text, prefix + " line " + std::to_string(next[prefix]++)) << "out of order or torn";
        if (!who.contains(prefix)) who[prefix] = l.thread;
        EXPECT_EQ(l.thread, who[prefix]);
    }
    EXPECT_EQ(who["t0"], "cloud-sdk");
    std::set<std::string> names;
    for (const auto& [prefix, name] : who) names.insert(name);
    EXPECT_EQ(names.size(), size_t(kThreads)) << "every thread has a name of its own";
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(who["t" + std::to_string(t)].rfind("worker-", 0), 0u);
    EXPECT_TRUE(engine::Log::onMainThread());
    EXPECT_EQ(engine::Log::threadName(), "main");
}

}  // namespace
