// Runs the game executable as a person or a script would, and gives back its exit status and
// what it printed (and the report it wrote, when asked for one).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace bk_test {

struct GameRun {
    int status = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `environment BK_GAME_EXE args redirect` through the shell (environment: NAME=VALUE
// settings for the game alone, or nothing); gives back the exit status (-1 when the game did
// not exit by itself) and what it wrote to stdout.
inline GameRun runShell(const std::string& args, const std::string& redirect, const std::string& environment = "") {
    const std::string command = environment + " " + std::string(BK_GAME_EXE) + " " + args + " " + redirect;
    GameRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// `args` go through the shell as written; stderr is kept apart from stdout in `errFile`.
inline GameRun runGameProcess(const std::string& args, const std::filesystem::path& errFile) {
    GameRun r = runShell(args, "2>" + errFile.string());
    r.err = readText(errFile);
    std::filesystem::remove(errFile);
    return r;
}

// stdout and stderr together in `out`, in the order they were written (the log's lines).
inline GameRun runGameMerged(const std::string& args) { return runShell(args, "2>&1"); }

struct ReportedRun {
    int status = -1;
    std::string output;     // stdout and stderr, merged
    nlohmann::json report;  // discarded (is_discarded()) when the game wrote none that parses
};

// A run with `--report report` added; its report read back.
inline ReportedRun runGameWithReport(const std::string& args, const std::filesystem::path& report) {
    const GameRun run = runGameMerged(args + " --report " + report.string());
    std::ifstream in(report);
    return {run.status, run.out, nlohmann::json::parse(in, nullptr, false)};
}

// The game started in the background with its output in `log`; -1 when it could not start.
inline pid_t startGame(const std::vector<std::string>& args, const std::filesystem::path& log) {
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
inline int waitFor(pid_t pid) {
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

}  // namespace bk_test
