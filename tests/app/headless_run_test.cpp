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

#include "tests/app/game_process.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status;
    std::string output;
};

RunResult runGame(const std::string& args) {
    const bk_test::GameRun run = bk_test::runGameMerged(args);
    return {run.status, run.out};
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

// Every run keeps its presses and releases as a replay in the scripted-input format; played
// back with --input it gives the same report, also when it was recorded on another clock (a
// window's, after a while in the menus): a replay lines itself up on the stage that plays it.
TEST_F(HeadlessRun, AReplayReproducesItsRunsReport) {
    const fs::path recorded = dir / "rec" / "replays" / "ode_to_joy.Easy.last.json";
    const RunResult run = runGame("--headless --song 0 --autoplay --report " + (dir / "a.json").string() + " " +
                                  dataDir("rec"));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(fs::exists(recorded)) << run.output;
    ASSERT_TRUE(fs::exists(dir / "rec" / "replays" / "ode_to_joy.Easy.best.json")) << "a first finish is a best";
    const std::string original = readFile(dir / "a.json");
    ASSERT_NE(original.find("\"Finish\""), std::string::npos);

    // The same file, and one moved 37.25 s later as if recorded in a window.
    std::string moved = "[";
    {
        std::istringstream lines(readFile(recorded));
        std::string line;
        while (std::getline(lines, line)) {
            const auto at = line.find("\"t\":");
            if (at == std::string::npos) continue;
            const auto end = line.find(',', at);
            const double t = std::stod(line.substr(at + 4, end - at - 4));
            char event[96];
            std::snprintf(event, sizeof event, "%s{\"t\": %.17g, \"type\": \"%s\"}", moved.size() > 1 ? "," : "",
                          t + 37.25, line.find("\"down\"") != std::string::npos ? "down" : "up");
            moved += event;
        }
    }
    moved += "]";
    std::ofstream(dir / "moved.json") << moved;

    for (const auto& [name, script] : {std::pair{"as_recorded", recorded}, std::pair{"moved", dir / "moved.json"}}) {
        SCOPED_TRACE(name);
        const fs::path report = dir / (std::string(name) + ".json");
        const RunResult replay = runGame("--headless --song 0 --input " + script.string() + " --report " +
                                         report.string() + " " + dataDir(std::string("play-") + name));
        ASSERT_EQ(replay.status, 0) << replay.output;
        EXPECT_EQ(readFile(report), original);
    }
}
