// The game executable run headless, as tests, benchmarks and song authors run it: it starts,
// stops when told, writes screenshots and gives identical results for identical arguments.
// (What it refuses on the command line: command_line_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status;
    std::string output;
};

RunResult runGame(const std::string& args) {
    const std::string command = std::string(BK_GAME_EXE) + " " + args + " 2>&1";
    RunResult r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bk-app-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dataDir(const std::string& name) { return "--data-dir " + (dir / name).string(); }
    fs::path dir;
};

}  // namespace

TEST_F(HeadlessRun, ScreenshotsAreWrittenAndIdenticalAcrossRuns) {
    const fs::path a = dir / "a.png", b = dir / "b.png";
    const RunResult first = runGame("--headless --seconds 1.5 --screenshot 1=" + a.string() + " " + dataDir("d1"));
    const RunResult second = runGame("--headless --seconds 1.5 --screenshot 1=" + b.string() + " " + dataDir("d2"));
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    ASSERT_TRUE(fs::exists(a));
    const std::string pngA = readFile(a);
    EXPECT_EQ(pngA.substr(1, 3), "PNG");
    EXPECT_EQ(pngA, readFile(b));
}
