// A headless run stopped from outside (Ctrl-C, a kill, a closed terminal) quits as it always
// does, the save at quit and the report included, says so in its log, and exits with 128 + the
// signal's number so that whoever started it knows it did not run to its end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;

namespace {

TEST(StopSignal, AHeadlessRunStoppedFromOutsideSavesReportsAndSaysWhy) {
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        bktest::TempDir dir;
        const fs::path log = dir / "log", report = dir / "report.json";
        // Game time enough for hours of real time: only the signal ends this run.
        const pid_t pid = bk_test::startGame({"--headless", "--seconds", "1000000", "--data-dir", (dir / "data").string(),
                                     "--report", report.string()},
                                    log);
        ASSERT_GT(pid, 0);
        // Once the start-up's services have answered, frames are running.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (bk_test::readText(log).find("RemoteConfig Remote data loaded") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(kill(pid, c.signal), 0);
        const int status = bk_test::waitFor(pid);
        const std::string output = bk_test::readText(log);
        ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "the game did not quit by itself\n" << output;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
        EXPECT_NE(output.find(std::string("Stopped by ") + c.name + ": saving and quitting"), std::string::npos)
            << output;
        std::ifstream in(report);
        const nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(r.is_discarded()) << "the report is written at quit\n" << output;
        EXPECT_EQ(r.value("saved", false), true) << "the save at quit ran\n" << output;
    }
}

}  // namespace
