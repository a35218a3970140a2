// Console commands given on the command line (--gm-exec T=COMMAND) in a headless run: each runs
// at its frame time through the command registry, in the order given, with its result in the
// log as a warning, and the same line gives the same output on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/game_process.h"
#include "tests/engine/store_fixtures.h"

namespace {

// The console's lines of a run's output, in order: each "Execute:" line and the result after it.
std::vector<std::string> consoleLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    bool resultNext = false;
    for (std::string line; std::getline(in, line);) {
        if (resultNext) lines.push_back(line);
        resultNext = line.find("[main] Execute:") != std::string::npos;
        if (resultNext) lines.push_back(line);
    }
    return lines;
}

TEST(GmExec, CommandsRunAtTheirTimesInOrderWithTheirResultsLogged) {
    bktest::TempDir dir;
    const std::string args = "--headless --seconds 2 --data-dir " + (dir.path() / "data").string() +
                             " --gm-exec '1.5=help nothing' --gm-exec '0.5=quality 1' --gm-exec '0.5=checkquality'"
                             " --gm-exec '1=bogus (checkquality)' --gm-exec '9=quality 2'";
    const bk_test::GameRun first = bk_test::runGameMerged(args);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(consoleLines(first.out), (std::vector<std::string>{
                                           "[info] [main] Execute:quality 1",
                                           "[warning] [main] Quality now set to: Low (1)",
                                           "[info] [main] Execute:checkquality",
                                           "[warning] [main] Low (1)",
                                           "[info] [main] Execute:bogus (checkquality)",
                                           "[warning] [main] ERROR: Unknown command \"bogus\"",
                                           "[info] [main] Execute:help nothing",
                                           "[warning] [main] Command \"nothing\" not found.",
                                       }));
    const bk_test::GameRun second = bk_test::runGameMerged(args);
    EXPECT_EQ(consoleLines(second.out), consoleLines(first.out));
}

// The (name, seconds of the run) of the engine's analytics events whose names begin with prefix.
std::vector<std::pair<std::string, double>> analyticsEvents(const std::filesystem::path& data, const std::string& prefix) {
    constexpr int64_t kHeadlessEpoch_ms = 1767225600000;  // where a headless run's clock starts
    std::vector<std::pair<std::string, double>> events;
    for (const auto& e : std::filesystem::directory_iterator(data / "analytics")) {
        if (e.path().filename().string().rfind("engine-", 0) != 0) continue;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object() || j.value("kind", "") != "event" || j.value("name", "").rfind(prefix, 0) != 0) continue;
            events.emplace_back(j.value("name", ""), double(j.value("time_ms", int64_t{0}) - kHeadlessEpoch_ms) / 1000);
        }
    }
    return events;
}

// The built game's advert commands run its own adverts: an interstitial of a network that
// never answers is given up 12 s after the command; a rewarded video is watched.
TEST(GmExec, TheAdvertCommandsRunTheGamesAdverts) {
    bktest::TempDir dir;
    const std::filesystem::path silent = dir.path() / "silent";
    const bk_test::GameRun full = bk_test::runGameMerged("--headless --seconds 14 --ads silent --data-dir " +
                                                         silent.string() + " --gm-exec 1=adsfull");
    ASSERT_EQ(full.status, 0) << full.out;
    EXPECT_NE(full.out.find("[warning] [main] Call Open Ads Full"), std::string::npos) << full.out;
    EXPECT_EQ(analyticsEvents(silent, "fullads_"), (std::vector<std::pair<std::string, double>>{
                                                       {"fullads_enter", 1.0},
                                                       {"fullads_click", 1.0},
                                                       {"fullads_request", 1.0},
                                                       {"fullads_user_all_show", 1.0},
                                                       {"fullads_fail_load", 13.0},
                                                   }));

    const bk_test::GameRun reward = bk_test::runGameMerged("--headless --seconds 20 --ads watch --data-dir " +
                                                           (dir.path() / "watch").string() + " --gm-exec 5=adsreward");
    ASSERT_EQ(reward.status, 0) << reward.out;
    EXPECT_NE(reward.out.find("[info] [main] GMTool: on watched ad reward"), std::string::npos) << reward.out;
    EXPECT_EQ(reward.out.find("Adhelper instance is null"), std::string::npos) << reward.out;
}

}  // namespace
