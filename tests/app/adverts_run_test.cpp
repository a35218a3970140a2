// The executable with its adverts, as a headless run meets them: a locked song's play mark
// pressed by a script shows the rewarded video, which a headless viewer watches to its end;
// the song is unlocked, played, and still unlocked in the next run; the report and the
// analytics files tell what the adverts did. With --ads fail the song stays locked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"

namespace fs = std::filesystem;

namespace {

// The title's home button, then Greensleeves' play mark (the fourth song of the list), in
// screen units.
constexpr const char* kUnlockScript = R"([
  {"t": 4.0, "type": "down", "x": 110, "y": 140}, {"t": 4.05, "type": "up", "x": 110, "y": 140},
  {"t": 6.0, "type": "down", "x": 910, "y": 1196}, {"t": 6.05, "type": "up", "x": 910, "y": 1196}])";

class AdvertsRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bk-ads-run-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "unlock.json") << kUnlockScript;
    }
    void TearDown() override { fs::remove_all(dir); }

    nlohmann::json play(const std::string& extra, const std::string& name) {
        const fs::path report = dir / (name + ".json");
        const bk_test::GameRun r = bk_test::runGameProcess(
            "--headless --autoplay --input " + (dir / "unlock.json").string() + " --data-dir " +
                (dir / "data").string() + " --report " + report.string() + " " + extra,
            dir / (name + ".err"));
        EXPECT_EQ(r.status, 0) << r.err;
        std::ifstream in(report);
        return nlohmann::json::parse(in, nullptr, false);
    }
    // The names of the events the engine's analytics kept, in order.
    std::vector<std::string> analyticsEvents() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "data" / "analytics")) {
            if (e.path().filename().string().rfind("engine-", 0) != 0) continue;
            std::ifstream in(e.path());
            for (std::string line; std::getline(in, line);) {
                const auto j = nlohmann::json::parse(line, nullptr, false);
                if (j.is_object() && j.value("kind", "") == "event") names.push_back(j.value("name", ""));
            }
        }
        return names;
    }

    fs::path dir;
};

std::vector<std::string> advertEvents(const nlohmann::json& report) {
    std::vector<std::string> out;
    for (const auto& a : report.value("adverts", nlohmann::json::array()))
        out.push_back(a.value("kind", "") + " " + a.value("event", ""));
    return out;
}

TEST_F(AdvertsRun, AWatchedVideoUnlocksTheSongForThisRunAndTheNext) {
    const nlohmann::json first = play("--ads watch", "first");
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first.value("unlocked", nlohmann::json::array()), nlohmann::json::array({"greensleeves"}))
        << "no advert was shown: has the song list moved? " << first.dump();
    EXPECT_EQ(advertEvents(first),
              (std::vector<std::string>{"rewarded shown", "rewarded granted", "rewarded closed"}));
    EXPECT_EQ(first.value("song", ""), "greensleeves");
    EXPECT_EQ(first.value("state", ""), "Finish") << "played through by the autoplayer";
    const auto events = analyticsEvents();
    for (const char* e : {"videoads_enter", "videoads_click", "videoads_show", "videoads_end", "videoads_finish"})
        EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;

    const nlohmann::json second = play("", "second");
    EXPECT_TRUE(advertEvents(second).empty()) << "owned now: no video";
    EXPECT_EQ(second.value("song", ""), "greensleeves");
    EXPECT_EQ(second.value("state", ""), "Finish");
}

TEST_F(AdvertsRun, WithAFailingNetworkTheSongStaysLocked) {
    const nlohmann::json report = play("--ads fail --seconds 25", "fail");
    ASSERT_TRUE(report.is_object());
    EXPECT_TRUE(report.value("unlocked", nlohmann::json::array()).empty());
    EXPECT_EQ(advertEvents(report), (std::vector<std::string>{"rewarded failed"}));
    EXPECT_EQ(report.value("state", ""), "Menu") << "back on the song list";
}

}  // namespace
