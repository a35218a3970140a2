// A process killed (SIGKILL) while it writes and sends analytics records: on the next start
// no file holds a half line, every record that was written is still on disk or has reached
// the collector, each under its own unique id (a repeat of a batch repeats the same ids), and
// what one run wrote is a gapless prefix of what it recorded.
//
// The writing process is this test program started again with the child test below; the
// parent runs the collector and kills the child at different moments.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <set>

#include "sdk/analytics/EngineAnalytics.h"
#include "tests/sdk/analytics_fixtures.h"
#include "tests/sdk/http_fixtures.h"

extern char** environ;

namespace fs = std::filesystem;
using sdk::analytics::Params;

namespace {

constexpr int kRunStride = 1000000;  // the records of run r are numbered r * kRunStride + i

sdk::analytics::StoreSettings killedStoreSettings(const fs::path& folder, const std::string& url) {
    sdk::analytics::StoreSettings s;
    s.folder = folder;
    s.collectorUrl = url;
    s.rotateBytes = 32 << 10;
    s.keepRotatedFiles = 100000;  // nothing pruned: the disk holds all a run wrote
    s.batchLines = 50;
    s.writeInterval_sec = 0.005;
    s.firstBackoff_sec = 0.01;
    s.maxBackoff_sec = 0.05;
    return s;
}

// Starts this program as the writing child; returns its pid.
pid_t startWriter(const fs::path& data, const std::string& url, int run) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("BK_KILL_CHILD_DIR=" + data.string());
    env.push_back("BK_KILL_CHILD_URL=" + url);
    env.push_back("BK_KILL_CHILD_RUN=" + std::to_string(run));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=AnalyticsKillChild.WritesRecordsUntilKilled";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

uint64_t bytesOnDisk(const fs::path& folder) {
    uint64_t total = 0;
    for (const auto& f : bktest::recordFiles(folder, "engine")) {
        std::error_code ec;  // the writer may have pruned it meanwhile
        const uint64_t size = fs::file_size(f, ec);
        if (!ec) total += size;
    }
    return total;
}

class AnalyticsKill : public bktest::StandInTest {};

TEST_F(AnalyticsKill, EveryWrittenRecordSurvivesOrArrivesWithNoHalfLine) {
    bktest::HttpServer collector;
    ASSERT_TRUE(collector.ok());
    store().close();
    const fs::path data = dir.path() / "killed";
    const fs::path folder = data / "analytics";
    const int kills_ms[] = {0, 7, 23, 41};
    for (int run = 0; run < 4; ++run) {
        const uint64_t before = bytesOnDisk(folder);
        const pid_t child = startWriter(data, collector.url("/collect"), run);
        ASSERT_GT(child, 0);
        // Kill it while it is busy writing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (bytesOnDisk(folder) < before + 40000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(kills_ms[run]));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    }

    // The next start cuts any half line off and sends what is left.
    store().configure(killedStoreSettings(folder, collector.url("/collect")));
    store().sessionId();  // starts the store without recording anything
    ASSERT_TRUE(store().waitDelivered(20));
    const auto onDisk = bktest::readRecords(folder, "engine");  // fails on a half line

    std::map<std::string, int64_t> numberOf;  // event id → record number, of every record on disk
    for (const auto& r : onDisk) {
        const auto [it, fresh] = numberOf.emplace(r["event_id"], r["params"][0]["int_value"].get<int64_t>());
        EXPECT_TRUE(fresh) << "an event id written twice: " << r["event_id"];
    }
    std::set<std::string> arrived;
    for (const auto& post : collector.posts()) {
        std::istringstream lines(post.body);
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json j = nlohmann::json::parse(line);
            arrived.insert(j["event_id"].get<std::string>());
            // Whatever arrived is a whole record the disk holds.
            const auto it = numberOf.find(j["event_id"]);
            ASSERT_NE(it, numberOf.end()) << "arrived but not on disk: " << line;
            EXPECT_EQ(it->second, j["params"][0]["int_value"].get<int64_t>());
        }
    }
    for (const auto& r : onDisk) EXPECT_TRUE(arrived.contains(r["event_id"])) << "never sent: " << r;

    // Each run's records form a gapless prefix 0..k-1 of what it recorded.
    std::map<int, std::set<int64_t>> byRun;
    for (const auto& [id, n] : numberOf) byRun[int(n / kRunStride)].insert(n % kRunStride);
    ASSERT_EQ(byRun.size(), 4u);
    for (const auto& [run, numbers] : byRun) {
        EXPECT_EQ(*numbers.begin(), 0) << "run " << run;
        EXPECT_EQ(*numbers.rbegin(), int64_t(numbers.size()) - 1) << "run " << run << " has a gap";
    }
}

// The writing child: records numbered records as fast as a busy game would, until killed.
TEST(AnalyticsKillChild, WritesRecordsUntilKilled) {
    const char* data = std::getenv("BK_KILL_CHILD_DIR");
    if (!data) GTEST_SKIP() << "only run by AnalyticsKill";
    engine::Log::setEchoToStderr(false);
    engine::Paths::setDataDir(data);
    auto& store = sdk::analytics::EventStore::shared();
    store.configure(killedStoreSettings(fs::path(data) / "analytics", std::getenv("BK_KILL_CHILD_URL")));
    const int64_t base = int64_t(std::atoi(std::getenv("BK_KILL_CHILD_RUN"))) * kRunStride;
    for (int64_t i = 0;; ++i) {
        const Params p{{"n", base + i}, {"padding", std::string(200, 'x')}};
        sdk::analytics::EngineAnalytics::CustomEvent("song_start", &p);
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

}  // namespace
