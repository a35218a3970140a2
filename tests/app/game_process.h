// Runs the game executable as a person or a script would, and gives back its exit status and
// what it printed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// `args` go through the shell as written; stderr is kept apart from stdout in `errFile`.
inline GameRun runGameProcess(const std::string& args, const std::filesystem::path& errFile) {
    const std::string command = std::string(BK_GAME_EXE) + " " + args + " 2>" + errFile.string();
    GameRun r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readText(errFile);
    std::filesystem::remove(errFile);
    return r;
}

}  // namespace bk_test
