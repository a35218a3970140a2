// What a player meets around adverts, played through the executable as a person would: a script
// of taps and drags (--input), the local ad network's behaviour (--ads-settings) and the report
// of what happened (--report). Each case is a fault a player met once: the song list after a
// failed unlock, the adverts' close button, the unlock requests' outcomes, the house adverts'
// songs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace fs = std::filesystem;

namespace {

// Taps in screen units (1080 × 1920, top left): the title's home button, then the song list's
// rows. With the list at its top, Greensleeves (the fourth song, locked) has its camera at
// (910, 1196). On the game-over page: "No thanks" at (540, 1350), then RETRY at (740, 1120).
std::string tap(double t, int x, int y) {
    return R"({"t": )" + std::to_string(t) + R"(, "type": "down", "x": )" + std::to_string(x) + R"(, "y": )" +
           std::to_string(y) + R"(}, {"t": )" + std::to_string(t + 0.05) + R"(, "type": "up", "x": )" +
           std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}";
}
std::string homeAt(double t) { return tap(t, 110, 140); }
std::string greensleevesAt(double t) { return tap(t, 910, 1196); }
std::string noThanksAt(double t) { return tap(t, 540, 1350); }
std::string retryAt(double t) { return tap(t, 740, 1120); }
// The CANCEL of the message "Getting the video ready...".
std::string cancelWaitAt(double t) { return tap(t, 895, 1660); }
// A full-screen advert's close button.
std::string closeAdvertAt(double t) { return tap(t, 965, 125); }
// A drag up the list from (540, 1500) to (540, 700) over half a second.
std::string dragUpAt(double t) {
    std::string s = R"({"t": )" + std::to_string(t) + R"(, "type": "down", "x": 540, "y": 1500})";
    for (int i = 1; i <= 4; ++i)
        s += R"(, {"t": )" + std::to_string(t + 0.1 * i) + R"(, "type": "move", "x": 540, "y": )" +
             std::to_string(1500 - 175 * i) + "}";
    return s + R"(, {"t": )" + std::to_string(t + 0.5) + R"(, "type": "up", "x": 540, "y": 700})";
}
std::string script(const std::vector<std::string>& events) {
    std::string s = "[";
    for (size_t i = 0; i < events.size(); ++i) s += (i ? ", " : "") + events[i];
    return s + "]";
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The grades judged (ticks left out) with their times.
std::vector<std::pair<double, std::string>> grades(const nlohmann::json& report) {
    std::vector<std::pair<double, std::string>> out;
    for (const auto& j : report.value("judgments", nlohmann::json::array()))
        if (j.value("grade", "") != "TICK") out.emplace_back(j.value("t", 0.0), j.value("grade", ""));
    return out;
}

// The time of the first advert event of that kind and name; -1 when there is none.
double advertAt(const nlohmann::json& report, const std::string& kind, const std::string& event) {
    for (const auto& a : report.value("adverts", nlohmann::json::array()))
        if (a.value("kind", "") == kind && a.value("event", "") == event) return a.value("t", 0.0);
    return -1;
}

std::vector<std::string> advertEvents(const nlohmann::json& report) {
    std::vector<std::string> out;
    for (const auto& a : report.value("adverts", nlohmann::json::array()))
        out.push_back(a.value("kind", "") + " " + a.value("event", ""));
    return out;
}

class FairAdverts : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bk-fair-ads-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One headless run of the script under the network settings; its report and log.
    bk_test::ReportedRun play(const std::string& input, const std::string& adsSettings, const std::string& extra) {
        std::ofstream(dir / "input.json") << input;
        std::ofstream(dir / "ads.json") << adsSettings;
        return bk_test::runGameWithReport("--headless --input " + (dir / "input.json").string() + " --ads-settings " +
                                              (dir / "ads.json").string() + " --data-dir " + (dir / "data").string() +
                                              " " + extra,
                                          dir / "report.json");
    }

    fs::path dir;
};

constexpr const char* kNoAdverts = R"({"interstitial": {"fill": 0}, "rewarded_video": {"fill": 0}})";

// The list comes back after "No video could be shown" (once the fallback's asks are over, 12 s
// on) where it was laid out: the same camera tap finds the same song again, and a drag scrolls
// it (the grid's cells of the first opening are gone by then and must not be touched).
TEST_F(FairAdverts, TheSongListAfterAFailedUnlockIsWhereItWasAndScrolls) {
    const auto run = play(script({homeAt(4), greensleevesAt(6), greensleevesAt(22), dragUpAt(38)}), kNoAdverts,
                          "--seconds 40");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    EXPECT_EQ(count(run.output, "watchAd: no video could be shown"), 2u)
        << "the second tap on the reopened list found Greensleeves' camera";
    EXPECT_EQ(advertEvents(run.report), (std::vector<std::string>{"rewarded failed", "rewarded failed"}));
    EXPECT_EQ(run.report.value("state", ""), "Menu");
}

// The autoplayer keeps its hands off an advert: a player who leaves the video's "Reward earned"
// card up for 20 s closes it with its close button.
TEST_F(FairAdverts, AShownCloseButtonClosesTheVideoUnderTheAutoplayer) {
    const auto run = play(script({homeAt(4), greensleevesAt(6), closeAdvertAt(36)}), R"({"viewer_closes": false})",
                          "--autoplay --seconds 48");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    EXPECT_EQ(advertEvents(run.report),
              (std::vector<std::string>{"rewarded shown", "rewarded granted", "rewarded closed"}));
    const auto adverts = run.report.value("adverts", nlohmann::json::array());
    ASSERT_EQ(adverts.size(), 3u);
    EXPECT_NEAR(adverts[2].value("t", 0.0), 36.05, 0.02) << "closed by the tap on its close button";
    // The unlocked song's stage waited under the card: its count-down began when it went.
    const auto judged = grades(run.report);
    ASSERT_FALSE(judged.empty());
    EXPECT_GE(judged.front().first, 36.05 + 3) << "nothing judged under the card or during the count-down";
    for (const auto& [t, grade] : judged) EXPECT_NE(grade, "MISS") << t;
}

// A continue under a 20 s interstitial: nothing is judged while it shows, the count-down runs
// once it has gone, the music starts where the run stopped (1.75 s: the last hit target's note
// less 2 s) and every target is due by that music.
TEST_F(FairAdverts, AContinuedStageWaitsForTheInterstitialToGo) {
    const auto run = play(R"([{"t": 10.0, "type": "down"}, {"t": 10.05, "type": "up"},
        {"t": 13.5, "type": "down", "x": 540, "y": 1130}, {"t": 13.55, "type": "up", "x": 540, "y": 1130}])",
                          R"({"interstitial": {"close_after_sec": 20}})", "--song 0 --autoplay --seconds 45");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    const double shown = advertAt(run.report, "interstitial", "shown");
    const double closed = advertAt(run.report, "interstitial", "closed");
    ASSERT_GT(shown, 13);
    ASSERT_GT(closed, shown + 20);
    const auto judged = grades(run.report);
    ASSERT_GE(judged.size(), 3u);
    EXPECT_EQ(judged[1].second, "MISS") << "the scripted early press";
    for (size_t i = 2; i < judged.size(); ++i) {
        EXPECT_GE(judged[i].first, closed + 3) << "judged under the advert or its count-down";
        EXPECT_EQ(judged[i].second, "PERFECT") << judged[i].first;
    }
    EXPECT_NE(run.output.find("The music starts at 1.7"), std::string::npos) << "the continue's music";
    EXPECT_EQ(run.report.value("state", ""), "Playing");
}

// An interstitial asked for by a retry whose load comes in 20 s late (after the stage's
// count-down has begun) is not shown over the stage.
TEST_F(FairAdverts, AnInterstitialThatLoadsAfterTheCountDownBeganIsNotShown) {
    const auto run = play(script({noThanksAt(15.6), retryAt(17)}), R"({"interstitial": {"load_latency_sec": 20}})",
                          "--song 0 --seconds 40");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    EXPECT_EQ(count(run.output, "Change state to GameOver"), 2u) << "missed, retried, missed again";
    EXPECT_TRUE(advertEvents(run.report).empty()) << run.report.dump();
}

// No video, an interstitial fallback that fills half the time: a request that the orchestration
// says has failed while its fallback may still come ends one way only. Seeds 4, 14, 20 and 23
// once said "No video could be shown" and then showed the fallback, whose close unlocked the
// song; with nothing to fill, the failure is said once, when the asks are over.
TEST_F(FairAdverts, AnUnlockRequestHasOneOutcome) {
    for (const int seed : {4, 14, 20, 23}) {
        SCOPED_TRACE(seed);
        fs::remove_all(dir / "data");
        const auto run = play(script({homeAt(4), greensleevesAt(6)}),
                              R"({"rewarded_video": {"fill": 0}, "interstitial": {"fill": 0.5}, "seed": )" +
                                  std::to_string(seed) + "}",
                              "--seconds 30");
        ASSERT_TRUE(run.report.is_object()) << run.output;
        EXPECT_EQ(count(run.output, "no video could be shown"), 0u);
        EXPECT_EQ(run.report.value("unlocked", nlohmann::json::array()), nlohmann::json::array({"greensleeves"}));
        EXPECT_EQ(advertEvents(run.report),
                  (std::vector<std::string>{"interstitial shown", "interstitial closed", "rewarded granted"}));
    }
    fs::remove_all(dir / "data");
    const auto none = play(script({homeAt(4), greensleevesAt(6)}),
                           R"({"rewarded_video": {"fill": 0}, "interstitial": {"fill": 0}})", "--seconds 40");
    ASSERT_TRUE(none.report.is_object()) << none.output;
    EXPECT_EQ(count(none.output, "no video could be shown"), 1u);
    EXPECT_EQ(advertEvents(none.report), (std::vector<std::string>{"rewarded failed"}));
    EXPECT_TRUE(none.report.value("unlocked", nlohmann::json::array()).empty());
    EXPECT_EQ(none.report.value("state", ""), "Menu");
}

// "Getting the video ready..." can be cancelled: the list comes back, and the fallback that
// would have shown at 10.5 s (seed 4) never does, nor unlocks anything.
TEST_F(FairAdverts, ACancelledUnlockRequestShowsAndGrantsNothingLater) {
    const auto run = play(script({homeAt(4), greensleevesAt(6), cancelWaitAt(8)}),
                          R"({"rewarded_video": {"fill": 0}, "interstitial": {"fill": 0.5}, "seed": 4})",
                          "--seconds 40");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    EXPECT_EQ(advertEvents(run.report), (std::vector<std::string>{"rewarded cancelled"}));
    EXPECT_TRUE(run.report.value("unlocked", nlohmann::json::array()).empty());
    EXPECT_EQ(count(run.output, "no video could be shown"), 0u);
    EXPECT_EQ(run.report.value("state", ""), "Menu") << "back on the song list";
}

// The title's › steps Easy to Normal: the stage that TAP TO START begins plays the Normal chart.
TEST_F(FairAdverts, TheDifficultySelectorPicksTheChartPlayed) {
    const auto run = play(script({tap(4.5, 780, 1570), tap(5.5, 540, 1260)}), "{}", "--autoplay --seconds 12");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.report.is_object()) << run.output;
    EXPECT_EQ(run.report.value("difficulty", ""), "Normal");
    EXPECT_EQ(run.report.value("state", ""), "Playing");
}

// A retry reloads the scenes; the banner layout kept from the first load serves the second,
// and no second one is made (to warn and remove itself).
TEST_F(FairAdverts, AReloadKeepsOneBannerLayout) {
    const auto run = play(script({noThanksAt(30), retryAt(32)}), R"({"interstitial": {"fill": 0}})",
                          "--song 0 --seconds 40");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(count(run.output, "Change state to GameOver"), 2u) << "missed, retried, missed again";
    EXPECT_EQ(count(run.output, "More than 1 BannerViewController"), 0u);
}

}  // namespace
