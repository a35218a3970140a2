// Every shipped song, at every difficulty, played headless by the perfect autoplayer: the run
// must reach the success page with every judged input PERFECT. This keeps the charts, the
// music and the judgment honest together.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

// A list that is absent or does not parse gives 0, because parsing is told not to throw and its
// discarded result is not an array.
int songCount() {
    std::ifstream in(std::string(BK_SOURCE_DIR) + "/assets/songs.json");
    const auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_array() ? static_cast<int>(j.size()) : 0;
}

class AutoplaySong : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(AutoplaySong, EveryDifficultyFinishesWithOnlyPerfectGrades) {
    const int song = GetParam();
    if (song >= songCount()) GTEST_SKIP() << "no song " << song;
    // The process id and song number keep cases that run at the same time out of each other's
    // folders.
    const fs::path dir = fs::temp_directory_path() / ("bk-autoplay-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(song));
    for (const char* difficulty : {"SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"}) {
        // Emptied for each difficulty, so a report or save from the previous run cannot be taken
        // for this one's.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path report = dir / "report.json";
        const std::string command = std::string(BK_GAME_EXE) + " --headless --autoplay --song " +
                                    std::to_string(song) + " --difficulty " + difficulty + " --report " +
                                    report.string() + " --data-dir " + (dir / "data").string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(report);
        const auto r = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(r.is_object()) << "no report for song " << song << " " << difficulty;
        EXPECT_EQ(r["state"], "Finish") << song << " " << difficulty;
        EXPECT_EQ(r["difficulty"], difficulty);
        int perfect = 0;
        for (const auto& j : r["judgments"]) {
            // TICK entries are not counted as targets: three PERFECT and two TICK judgments must
            // match a target count of 3.
            if (j["grade"] == "TICK") continue;
            EXPECT_EQ(j["grade"], "PERFECT") << song << " " << difficulty << " step " << j["step"];
            ++perfect;
        }
        // A target that got no judgment at all would pass the loop unseen. Comparing the totals
        // catches it, for example 49 judged out of 50.
        EXPECT_EQ(perfect, r["targets"].get<int>()) << song << " " << difficulty;
    }
    fs::remove_all(dir);
}

// The range gives songs 0 to 7 and is fixed when the tests are registered. Indexes past the end of
// a shorter list are skipped, and a ninth song needs a larger bound here.
INSTANTIATE_TEST_SUITE_P(ShippedSongs, AutoplaySong, ::testing::Range(0, 8));
