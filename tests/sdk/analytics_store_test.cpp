// The analytics files: one typed JSON record per line with a unique id, rotation by size
// with a count of files kept, a half line left by a kill cut off at the next start, and a
// folder that cannot be written (or a disk that fills up) holding records in memory up to
// a bound without ever leaving a half line.
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <set>

#include "sdk/analytics/EngineAnalytics.h"
#include "sdk/analytics/EventRecord.h"
#include "tests/sdk/analytics_fixtures.h"

namespace fs = std::filesystem;
using sdk::analytics::Destination;
using sdk::analytics::EngineAnalytics;
using sdk::analytics::Params;

namespace {

class AnalyticsStore : public bktest::StandInTest {};

void customEvents(int count, int from = 0) {
    for (int i = from; i < from + count; ++i) {
        const Params p{{"n", i}};
        EngineAnalytics::CustomEvent("song_start", &p);
    }
}

TEST_F(AnalyticsStore, RecordsAreTypedJsonLinesWithUniqueIdsOfOneSessionAndDevice) {
    const Params p{{"text", std::string("say \"hi\"\n\tbye \xff")},
                   {"int", int32_t{5}},
                   {"long", int64_t{9000000000}},
                   {"float", 2.5f},
                   {"double", 0.1},
                   {"truth", true},
                   {"none", sdk::analytics::Value()}};
    EngineAnalytics::CustomEvent("song start", &p);
    EngineAnalytics::CustomEvent("song_end", nullptr);
    const auto r = records("engine");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["destination"], "engine");
    EXPECT_EQ(r[0]["kind"], "event");
    EXPECT_EQ(r[0]["name"], "song start");
    EXPECT_EQ(r[0]["time_ms"], engine::SystemClock::kHeadlessEpoch_ms);
    EXPECT_EQ(r[0]["time"], "2026-01-01T00:00:00.000Z");
    const nlohmann::json params = r[0]["params"];
    ASSERT_EQ(params.size(), 7u);
    EXPECT_EQ(params[0], (nlohmann::json{{"key", "text"}, {"string_value", "say \"hi\"\n\tbye \xef\xbf\xbd"}}));
    EXPECT_EQ(params[1]["int_value"], 5);
    EXPECT_EQ(params[2]["int_value"], 9000000000);
    EXPECT_EQ(params[3]["float_value"], 2.5);
    EXPECT_EQ(params[4]["double_value"], 0.1);
    EXPECT_EQ(params[5]["bool_value"], true);
    EXPECT_EQ(params[6]["null_value"], true);
    EXPECT_TRUE(r[1]["params"].empty());
    EXPECT_NE(r[0]["event_id"], r[1]["event_id"]);
    EXPECT_EQ(r[0]["session_id"], r[1]["session_id"]);
    // The device id is the install's: kept in the settings store by the writer.
    EXPECT_EQ(r[0]["device_id"], engine::SettingsStore::shared().getString("analytics.deviceId"));
}

// One run of the game in a data folder, as far as the ids go: a store of its own (as a new
// process has), the folder's settings store, and the ids of two records.
struct SessionIds {
    std::string device, session, first, second;
};
SessionIds runIn(const fs::path& folder, const std::string& newDeviceId) {
    engine::Paths::setDataDir(folder);
    engine::SettingsStore::resetShared();
    sdk::analytics::EventStore store;
    store.setNewDeviceId(newDeviceId);
    sdk::analytics::StoreSettings settings;
    settings.folder = folder / "analytics";
    store.configure(settings);
    const auto a = nlohmann::json::parse(sdk::analytics::formatRecord(store, Destination::Cloud, "event", "x", nullptr));
    const auto b = nlohmann::json::parse(sdk::analytics::formatRecord(store, Destination::Cloud, "event", "y", nullptr));
    store.close();  // the writer has kept the device id and the session's number
    engine::SettingsStore::resetShared();
    return {a["device_id"], a["session_id"], a["event_id"], b["event_id"]};
}

// Headless runs of fresh data folders must not look like one player to a store that drops
// repeated ids: the device id is the folder's, sessions are numbered per folder, and every
// id follows from those, the same on every run.
TEST_F(AnalyticsStore, DevicesAndSessionsNeverShareIdsAndAHeadlessRunGivesTheSameIdsAgain) {
    bktest::TempDir a, b, again;
    const SessionIds a1 = runIn(a.path(), "device-a");
    const SessionIds b1 = runIn(b.path(), "device-b");
    const SessionIds a2 = runIn(a.path(), "device-other");  // the folder keeps its own id
    const SessionIds a1again = runIn(again.path(), "device-a");
    EXPECT_EQ(a1.device, "device-a");
    EXPECT_EQ(b1.device, "device-b");
    EXPECT_EQ(a2.device, "device-a");
    std::set<std::string> sessions{a1.session, b1.session, a2.session};
    EXPECT_EQ(sessions.size(), 3u);
    std::set<std::string> ids{a1.first, a1.second, b1.first, b1.second, a2.first, a2.second};
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(a1again.session, a1.session) << "the same device's first session, in a copy of its fresh folder";
    EXPECT_EQ(a1again.first, a1.first);
    EXPECT_EQ(a1again.second, a1.second);
    const SessionIds fallback = runIn(bktest::TempDir().path(), "");
    EXPECT_EQ(fallback.device, sdk::analytics::kHeadlessDeviceId);
    EXPECT_TRUE(sdk::analytics::EventStore::validDeviceId("a-Z_0.9"));
    for (const char* bad : {"", "a b", "a/b", "é"}) EXPECT_FALSE(sdk::analytics::EventStore::validDeviceId(bad)) << bad;
    EXPECT_FALSE(sdk::analytics::EventStore::validDeviceId(std::string(65, 'a')));
    engine::Paths::setDataDir(dir.path());
}

class AnalyticsStoreRotation : public bktest::StandInTest {
    sdk::analytics::StoreSettings storeSettings() override {
        auto s = StandInTest::storeSettings();
        s.rotateBytes = 1000;
        s.keepRotatedFiles = 2;
        return s;
    }
};

TEST_F(AnalyticsStoreRotation, FilesRotateBySizeAndOnlyTheNewestAreKept) {
    customEvents(60);
    store().flush();
    const auto files = bktest::recordFiles(analyticsFolder(), "engine");
    ASSERT_EQ(files.size(), 3u) << "two rotated files and the one being written";
    for (const auto& f : files) EXPECT_LE(fs::file_size(f), 1000u) << f;
    const auto r = records("engine");
    ASSERT_FALSE(r.empty());
    // The newest records are all there, in order, up to the last one.
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i]["params"][0]["int_value"], 60 - int(r.size()) + int(i));
}

TEST_F(AnalyticsStore, AHalfLineLeftByAKillIsCutOffAtTheNextStart) {
    store().close();
    fs::create_directories(analyticsFolder());
    const fs::path file = analyticsFolder() / "engine-000003.ndjson";
    std::ofstream(file) << "{\"event_id\":\"a\"}\n{\"event_id\":\"b\"}\n{\"event_id\":\"c\",\"na";
    engine::LogCapture log;
    customEvents(1);
    const auto r = records("engine");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1]["event_id"], "b");
    EXPECT_EQ(r[2]["params"][0]["int_value"], 0);
    EXPECT_TRUE(log.contains("Cut a half-written analytics line (19 bytes) off " + file.string())) << log.all();
}

class AnalyticsStoreUnwritable : public bktest::StandInTest {
protected:
    sdk::analytics::StoreSettings storeSettings() override {
        auto s = StandInTest::storeSettings();
        s.folder = blocked();
        s.memoryLines = 5;
        s.retryWrite_sec = 0.05;
        s.writeInterval_sec = 0.01;
        return s;
    }
    // A folder under a plain file cannot be made, whoever runs the test.
    fs::path blocked() const { return dir.path() / "not-a-folder" / "analytics"; }
};

TEST_F(AnalyticsStoreUnwritable, EventsAreHeldUpToABoundWithOneErrorAndWrittenOnceItCanBe) {
    std::ofstream(dir.path() / "not-a-folder") << "in the way";
    engine::LogCapture log;
    customEvents(8);
    store().flush();
    store().flush();
    EXPECT_EQ(log.count("Cannot write analytics events to " + (blocked() / "engine-000001.ndjson").string()), 1)
        << log.all();
    auto c = store().counters(Destination::Engine);
    EXPECT_EQ(c.held, 5u);
    EXPECT_EQ(c.dropped, 3u);
    EXPECT_EQ(c.written, 0u);

    fs::remove(dir.path() / "not-a-folder");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (store().counters(Destination::Engine).written < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    store().flush();
    const auto r = bktest::readRecords(blocked(), "engine");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r.front()["params"][0]["int_value"], 3) << "the oldest were dropped";
    EXPECT_TRUE(log.contains("3 engine analytics events were dropped while they could not be written")) << log.all();
}

// A disk that fills up in the middle of a write (here: a file size limit) keeps whole lines
// only; what did not fit is held and written once there is room again.
class AnalyticsStoreRetrying : public bktest::StandInTest {
    sdk::analytics::StoreSettings storeSettings() override {
        auto s = StandInTest::storeSettings();
        s.retryWrite_sec = 0.05;
        s.writeInterval_sec = 0.01;
        return s;
    }
};

TEST_F(AnalyticsStoreRetrying, ADiskFillingUpMidWriteLeavesNoHalfLine) {
    customEvents(1);
    store().flush();
    const fs::path file = bktest::recordFiles(analyticsFolder(), "engine").at(0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = fs::file_size(file) + 700;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    customEvents(20, 1);
    store().flush();
    const auto whileFull = bktest::readRecords(analyticsFolder(), "engine");
    const auto held = store().counters(Destination::Engine).held;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(whileFull.size(), 1u) << "the failed write was cut back to whole lines";
    EXPECT_EQ(held, 20u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (store().counters(Destination::Engine).written < 21 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto r = records("engine");
    ASSERT_EQ(r.size(), 21u);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(r[size_t(i)]["params"][0]["int_value"], i);
}

}  // namespace
