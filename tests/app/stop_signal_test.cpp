// A headless run stopped from outside (Ctrl-C, a kill, a closed terminal) quits as it always
// does, the save at quit and the report included, says so in its log, and exits with 128 + the
// signal's number so that whoever started it knows it did not run to its end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/engine/store_fixtures.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The game started in the background with its output in `log`; -1 when it could not start.
pid_t startGame(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<std::string> all{BK_GAME_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, BK_GAME_EXE, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to 20 s for the child to end; its wait status, or -1 (then it is killed).
int waitFor(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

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
        const pid_t pid = startGame({"--headless", "--seconds", "1000000", "--data-dir", (dir / "data").string(),
                                     "--report", report.string()},
                                    log);
        ASSERT_GT(pid, 0);
        // Once the start-up's services have answered, frames are running.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (bk_test::readText(log).find("RemoteConfig Remote data loaded") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(kill(pid, c.signal), 0);
        const int status = waitFor(pid);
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
