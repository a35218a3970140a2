// The song events a player's stages send to the cloud analytics, from whole headless runs:
// a stage started, finished, lost to a miss and continued, left by quitting, and a song
// unlocked by a video, each with the figures the run's report shows. (The cloud analytics
// sends a truth value as the text "True" or "False".)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace fs = std::filesystem;

namespace {

const std::string kScripts = std::string(BK_SOURCE_DIR) + "/tests/determinism/";

// The cloud records named song_*, each as {name, parameters by key}.
std::vector<nlohmann::json> songEvents(const fs::path& data) {
    std::vector<nlohmann::json> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(data / "analytics"))
        if (e.path().filename().string().rfind("cloud-", 0) == 0) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        std::ifstream in(f);
        for (std::string line; std::getline(in, line);) {
            const auto r = nlohmann::json::parse(line);
            if (r["kind"] != "event" || r["name"].get<std::string>().rfind("song_", 0) != 0) continue;
            nlohmann::json params = nlohmann::json::object();
            for (const auto& p : r["params"])
                for (const auto& [field, value] : p.items())
                    if (field != "key") params[p["key"].get<std::string>()] = value;
            out.push_back({{"name", r["name"]}, {"params", params}});
        }
    }
    return out;
}

struct Case {
    const char* what;
    std::string args;
    // name and the parameters that must be as given, in order
    std::vector<std::pair<const char*, nlohmann::json>> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class SongEvents : public ::testing::TestWithParam<Case> {};

TEST_P(SongEvents, EveryStageSaysHowItBeganAndEndedWithTheReportsFigures) {
    const Case& c = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("bk-song-events-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto run = bk_test::runGameWithReport("--headless " + c.args + " --data-dir " + (dir / "data").string(),
                                                dir / "report.json");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto events = songEvents(dir / "data");
    ASSERT_EQ(events.size(), c.expected.size()) << nlohmann::json(events).dump(1);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["name"], c.expected[i].first) << i;
        for (const auto& [key, value] : c.expected[i].second.items())
            EXPECT_EQ(events[i]["params"][key], value) << events[i]["name"] << " " << key;
    }
    // The last stage's end carries the figures the report has.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if ((*it)["name"] != "song_end") continue;
        const nlohmann::json& p = (*it)["params"];
        EXPECT_EQ(p["song"], run.report["song"]);
        EXPECT_EQ(p["difficulty"], run.report["difficulty"]);
        EXPECT_EQ(p["score"], run.report["score"]);
        EXPECT_EQ(p["targets"], run.report["targets"]);
        break;
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SongEvents,
    ::testing::Values(
        Case{"finished", "--song 0 --autoplay",
             {{"song_start", {{"song", "ode_to_joy"}, {"difficulty", "Easy"}, {"continue", "False"}}},
              {"song_end", {{"result", "finished"}, {"reason", "finished"}, {"targets_hit", 155}, {"step", 154}}},
              {"song_result", {{"continued", "False"}, {"coins", 140}}}}},
        Case{"missed_continued_finished", "--song 0 --autoplay --input " + kScripts + "miss_continue_finish.json",
             {{"song_start", {{"continue", "False"}}},
              {"song_end", {{"result", "failed"}, {"reason", "miss"}, {"step", 1}, {"targets_hit", 1}}},
              {"song_fail", {{"reason", "miss"}, {"score", 100}}},
              {"song_start", {{"continue", "True"}}},
              {"song_end", {{"result", "finished"}}},
              {"song_result", {{"continued", "True"}}}}},
        Case{"unlocked_by_a_video", "--autoplay --ads watch --input " + kScripts + "unlock_locked_song.json",
             {{"song_unlock", {{"song", "greensleeves"}, {"how", "video"}}},
              {"song_start", {{"song", "greensleeves"}}},
              {"song_end", {{"result", "finished"}}},
              {"song_result", {}}}},
        Case{"quit_mid_stage", "--song 0 --autoplay --seconds 8",
             {{"song_start", {}}, {"song_end", {{"result", "left"}, {"reason", "quit"}}}}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
