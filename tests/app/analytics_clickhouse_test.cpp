// Headless sessions of several players sending their records to a real ClickHouse through
// the collector upload: every record on disk arrives once when read with deduplication, with
// its parameters; a store that is down or failing for a while loses nothing; a run killed
// mid-upload, or progress lost after the store took a batch, sends repeats that the table
// engine drops; and the saved questions answer with the figures the runs' reports imply.
#include <signal.h>

#include "tests/app/analytics_clickhouse_fixture.h"

namespace {

using bk_test::ClickHouseStore;

const std::string kContinueScript = std::string(BK_SOURCE_DIR) + "/tests/determinism/miss_continue_finish.json";
const std::string kUnlockScript = std::string(BK_SOURCE_DIR) + "/tests/determinism/unlock_locked_song.json";

TEST_F(ClickHouseStore, EveryRecordOfSeveralSessionsArrivesOnceWithItsParameters) {
    play("player-a", "--song 0 --autoplay --start-time 2026-03-01T09:00:00Z");
    play("player-a", "--song 0 --autoplay --input " + kContinueScript + " --start-time 2026-03-02T09:00:00Z");
    play("player-b", "--autoplay --ads watch --input " + kUnlockScript + " --start-time 2026-03-01T18:30:00Z");
    const auto faults = notArrivedOnce({"player-a", "player-b"});
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    EXPECT_EQ(count("SELECT uniqExact(device_id) FROM beat_kitchen.events"), 2u);
    EXPECT_EQ(count("SELECT uniqExact(session_id) FROM beat_kitchen.events"), 3u);
    EXPECT_EQ(count("SELECT uniqExact(event_date) FROM beat_kitchen.events"), 2u);
    // The parameters the questions read are columns of their own.
    EXPECT_GT(count("SELECT count() FROM beat_kitchen.events FINAL WHERE name = 'videoads_finish' AND reward != ''"), 0u);
}

TEST_F(ClickHouseStore, AStoreDownOrFailingForAWhileLosesNothingAndRepeatsAreDropped) {
    // Refused connections: the records wait on disk.
    stopServer();
    play("player-a", "--song 0 --autoplay");
    startServer();  // on the same port: the URL the game has stays good
    // The store answering errors (its table gone): sent again later, unchanged.
    exec("RENAME TABLE beat_kitchen.events TO beat_kitchen.events_away");
    play("player-a", "--song 0 --autoplay --input " + kContinueScript);
    exec("RENAME TABLE beat_kitchen.events_away TO beat_kitchen.events");
    EXPECT_EQ(count("SELECT count() FROM beat_kitchen.events"), 0u);

    // Parts not merged until the end, so that repeats stay visible.
    exec("SYSTEM STOP MERGES");
    // A game killed (SIGKILL) while it plays and sends, once its first records are on disk: a
    // press scripted far ahead keeps it running after its song until then.
    std::ofstream(dir / "later.json") << R"([{"t": 100000000, "type": "down", "x": 10, "y": 10}])";
    const std::string data = (dir / "player-b").string();
    const bk_test::GameRun killed = bk_test::shell(
        std::string("(") + BK_GAME_EXE + " --headless --song 0 --autoplay --input " + (dir / "later.json").string() +
        " --assets " + assets.string() + " --data-dir " + data + " --device-id player-b >/dev/null 2>&1 & game=$!; " +
        "for i in $(seq 400); do ls " + data + "/analytics/cloud-*.ndjson >/dev/null 2>&1 && break; sleep 0.05; done; " +
        "sleep 0.2; kill -KILL $game; wait $game; echo $?)");
    EXPECT_EQ(killed.out, "137\n") << "killed";
    EXPECT_FALSE(bk_test::recordsOnDisk(dir / "player-b").empty());
    // Progress lost after the store took the batches (a kill between the two): all sent again.
    play("player-b", "--seconds 1");
    for (const auto& e : std::filesystem::directory_iterator(dir / "player-b" / "analytics"))
        if (e.path().extension() == ".cursor") std::filesystem::remove(e.path());

    // The next starts send what is left.
    play("player-a", "--seconds 1");
    play("player-b", "--seconds 1");
    const auto faults = notArrivedOnce({"player-a", "player-b"});
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    const uint64_t records = bk_test::recordsOnDisk(dir / "player-a").size() + bk_test::recordsOnDisk(dir / "player-b").size();
    EXPECT_GT(count("SELECT count() FROM beat_kitchen.events"), records) << "player-b's records were sent twice";
    // Merged, the table keeps one row per event id.
    exec("SYSTEM START MERGES");
    exec("OPTIMIZE TABLE beat_kitchen.events FINAL");
    EXPECT_EQ(count("SELECT count() FROM beat_kitchen.events"), records);
}

// The figure of a question's row whose first columns are as given.
uint64_t figure(const std::vector<nlohmann::json>& rows, const nlohmann::json& where, const char* column) {
    for (const auto& row : rows) {
        bool match = true;
        for (const auto& [k, v] : where.items()) match = match && row[k] == v;
        if (match) return row[column].is_string() ? std::stoull(row[column].get<std::string>()) : row[column].get<uint64_t>();
    }
    ADD_FAILURE() << "no row " << where.dump() << " in " << nlohmann::json(rows).dump();
    return 0;
}

TEST_F(ClickHouseStore, TheSavedQuestionsAnswerWhatTheRunsDid) {
    std::vector<nlohmann::json> reports;
    const std::string day1 = " --start-time 2026-03-01T10:00:00Z", day2 = " --start-time 2026-03-02T10:00:00Z";
    reports.push_back(play("player-a", "--song 0 --autoplay" + day1).report);
    reports.push_back(play("player-a", "--song 0 --autoplay --input " + kContinueScript + day2).report);
    reports.push_back(play("player-b", "--autoplay --ads watch --input " + kUnlockScript + day1).report);
    reports.push_back(play("player-c", "--song 0 --autoplay --seconds 8" + day2).report);
    ASSERT_TRUE(notArrivedOnce({"player-a", "player-b", "player-c"}).empty());

    // What the reports say the runs did.
    std::map<std::string, uint64_t> finished, shown, granted;
    uint64_t unlockedByVideo = 0;
    for (const auto& r : reports) {
        if (r["state"] == "Finish") ++finished[r["song"]];
        for (const auto& a : r["adverts"]) {
            if (a["event"] == "shown") ++shown[a["kind"]];
            if (a["event"] == "granted") ++granted[a["kind"]];
        }
        unlockedByVideo += r["unlocked"].size();
    }
    ASSERT_EQ(finished.size(), 2u);

    const auto songs = question("songs");
    for (const auto& [song, n] : finished) EXPECT_EQ(figure(songs, {{"song", song}}, "finished"), n) << song;
    EXPECT_EQ(figure(songs, {{"song", "ode_to_joy"}, {"difficulty", "Easy"}}, "started"), 3u);
    EXPECT_EQ(figure(songs, {{"song", "ode_to_joy"}, {"difficulty", "Easy"}}, "continues"), 1u);
    EXPECT_EQ(figure(songs, {{"song", "ode_to_joy"}, {"difficulty", "Easy"}}, "failed"), 1u);

    const auto adverts = question("adverts");
    EXPECT_EQ(figure(adverts, {{"advert", "rewarded"}}, "rewarded"), granted["rewarded"]);
    EXPECT_EQ(figure(adverts, {{"advert", "rewarded"}}, "shown"), shown["rewarded"]);
    EXPECT_EQ(figure(adverts, {{"advert", "interstitial"}}, "shown"), shown["interstitial"]);
    EXPECT_GE(figure(adverts, {{"advert", "interstitial"}}, "asked"), shown["interstitial"]);

    EXPECT_EQ(figure(question("unlocks"), {{"how", "video"}}, "unlocks"), unlockedByVideo);

    const auto days = question("players_sessions_per_day");
    EXPECT_EQ(figure(days, {{"day", "2026-03-01"}}, "players"), 2u);
    EXPECT_EQ(figure(days, {{"day", "2026-03-01"}}, "sessions"), 2u);
    EXPECT_EQ(figure(days, {{"day", "2026-03-02"}}, "players"), 2u);

    const auto funnel = question("funnel");
    EXPECT_EQ(figure(funnel, {{"step", "1 opened the game"}}, "players"), 3u);
    EXPECT_EQ(figure(funnel, {{"step", "2 started a song"}}, "players"), 3u);
    EXPECT_EQ(figure(funnel, {{"step", "3 finished a song"}}, "players"), 2u);
    EXPECT_EQ(figure(funnel, {{"step", "4 unlocked a song"}}, "players"), 1u);

    uint64_t sessions = 0;
    for (const auto& row : question("session_length")) sessions += std::stoull(row["sessions"].get<std::string>());
    EXPECT_EQ(sessions, 4u);

    // And as charts a person can look at.
    const auto charts = db("charts " + (dir / "db").string() + " " + (dir / "charts").string());
    ASSERT_EQ(charts.status, 0) << charts.out;
    for (const char* q : {"songs", "adverts", "unlocks", "players_sessions_per_day", "funnel", "session_length"})
        EXPECT_GT(std::filesystem::file_size(dir / "charts" / (std::string(q) + ".png")), 1000u) << q;
}

}  // namespace
