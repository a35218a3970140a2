// The whole game from the keyboard, headless with scripted keys: a play key on the title
// starts the song even with the mouse resting on another control (it presses the focused
// TAP TO START, never what lies under an idle mouse), Shift+Tab and Enter reach QUIT, a
// play key chosen on the settings page is kept and plays in the next run while the old one
// no longer does, and the first song waits on the how-to-play card, which shows only once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/game_process.h"
#include "tests/engine/store_fixtures.h"

namespace {

class KeyboardRun : public ::testing::Test {
protected:
    bk_test::ReportedRun run(const std::string& script, double seconds, const std::string& more = "") {
        const std::filesystem::path input = dir.path() / ("input-" + std::to_string(++runs) + ".json");
        std::ofstream(input) << script;
        return bk_test::runGameWithReport("--headless --seconds " + std::to_string(seconds) + " --data-dir " +
                                              (dir.path() / "data").string() + " --input " + input.string() + " " + more,
                                          dir.path() / "report.json");
    }
    bktest::TempDir dir;
    int runs = 0;
};

// The title's settings button, in screen units.
constexpr const char* kOnSettings = R"("x": 110, "y": 320)";

TEST_F(KeyboardRun, APlayKeyOnTheTitleStartsTheSongWhereverTheMouseRests) {
    const auto r = run(std::string(R"([{"t": 3.5, "type": "move", )") + kOnSettings + R"(},
        {"t": 4.0, "type": "keydown", "key": "Space"}, {"t": 4.05, "type": "keyup", "key": "Space"}])", 6);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.report["state"], "Playing") << r.output;
}

TEST_F(KeyboardRun, ShiftTabThenEnterReachesQuit) {
    const auto r = run(R"([{"t": 4.0, "type": "keydown", "key": "Left Shift"}, {"t": 4.05, "type": "keydown", "key": "Tab"},
        {"t": 4.1, "type": "keyup", "key": "Tab"}, {"t": 4.15, "type": "keyup", "key": "Left Shift"},
        {"t": 4.5, "type": "keydown", "key": "Return"}, {"t": 4.55, "type": "keyup", "key": "Return"}])", 30);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("QUIT on the title: quitting"), std::string::npos) << r.output;
    EXPECT_EQ(r.report["state"], "Title");
}

TEST_F(KeyboardRun, APlayKeyChosenInTheSettingsIsKeptAndPlays) {
    // The settings button, the first play key's chip, J, then Escape closes the page.
    const auto set = run(std::string(R"([{"t": 3.5, "type": "down", )") + kOnSettings + R"(}, {"t": 3.55, "type": "up"},
        {"t": 4.5, "type": "down", "x": 580, "y": 1595}, {"t": 4.55, "type": "up"},
        {"t": 5.0, "type": "keydown", "key": "J"}, {"t": 5.05, "type": "keyup", "key": "J"},
        {"t": 5.5, "type": "keydown", "key": "Escape"}, {"t": 5.55, "type": "keyup", "key": "Escape"}])", 6);
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(set.report["state"], "Title");
    const std::string space = R"([{"t": 4.0, "type": "keydown", "key": "Space"}, {"t": 4.05, "type": "keyup", "key": "Space"}])";
    const auto old = run(space, 6);
    EXPECT_EQ(old.report["state"], "Title") << "Space is no longer a play key";
    const auto j = run(R"([{"t": 4.0, "type": "keydown", "key": "J"}, {"t": 4.05, "type": "keyup", "key": "J"}])", 6);
    EXPECT_EQ(j.report["state"], "Playing") << j.output;
}

TEST_F(KeyboardRun, TheFirstSongWaitsOnTheHowToPlayCardShownOnce) {
    const std::string start = R"({"t": 4.0, "type": "keydown", "key": "Return"}, {"t": 4.05, "type": "keyup", "key": "Return"})";
    const auto waiting = run("[" + start + "]", 12, "--first-run-hint");
    EXPECT_NE(waiting.output.find("First-run hint shown"), std::string::npos) << waiting.output;
    EXPECT_EQ(waiting.report["state"], "Title") << "the stage waits while the card is up";
    // Not dismissed: it shows again, and GOT IT (Enter) starts the song.
    const auto read = run("[" + start + R"(, {"t": 6.0, "type": "keydown", "key": "Return"},
                                              {"t": 6.05, "type": "keyup", "key": "Return"}])", 8, "--first-run-hint");
    EXPECT_NE(read.output.find("First-run hint dismissed"), std::string::npos) << read.output;
    EXPECT_EQ(read.report["state"], "Playing");
    const auto later = run("[" + start + "]", 6, "--first-run-hint");
    EXPECT_EQ(later.output.find("First-run hint shown"), std::string::npos) << "seen once, kept in the settings";
    EXPECT_EQ(later.report["state"], "Playing");
}

}  // namespace
