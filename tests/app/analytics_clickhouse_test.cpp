// Headless sessions of several players sending their records to a real ClickHouse through
// the collector upload: every record on disk arrives once when read with deduplication, with
// its parameters; a store that is down or failing for a while loses nothing; a run killed
// mid-upload, or progress lost after the store took a batch, sends repeats that the table
// engine drops.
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
    // A game killed (SIGKILL) while it plays and sends.
    const bk_test::GameRun killed = bk_test::runShell(
        "--headless --song 0 --autoplay --assets " + assets.string() + " --data-dir " + (dir / "player-b").string() +
            " --device-id player-b",
        ">/dev/null 2>&1", "timeout -s KILL 0.3");
    EXPECT_NE(killed.status, 0);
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

}  // namespace
