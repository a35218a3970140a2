// Runs the game executable as a person or a script would, and gives back its exit status and
// what it printed (and the report it wrote, when asked for one).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace bk_test
