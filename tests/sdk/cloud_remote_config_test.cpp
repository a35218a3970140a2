// The remote configuration stand-in: reads (activated, else default, else empty) of every
// kind; a fetch from a file or a local HTTP server completing on the cloud SDK's thread;
// activation kept for an offline start; the cache expiry; documents that are missing,
// damaged or slow leaving the values in force with one warning; throttling outside
// developer mode.
#include <fstream>

#include "engine/store/SettingsStore.h"
#include "sdk/cloud/RemoteConfig.h"
#include "tests/sdk/analytics_fixtures.h"
#include "tests/sdk/http_fixtures.h"
#include "tests/utils/download_fixture.h"

namespace fs = std::filesystem;
using namespace sdk::cloud;

namespace {

// Drives RemoteConfig through its static calls: a test sets a source, fetch() starts the download
// and runs frames until the continuation reports, and ActivateFetched() then puts the fetched
// values in force. A fetch alone changes nothing that GetValue returns, so the tests look at
// values on both sides of activation. Sources are files written into the test's temporary
// directory or URLs of a local server, whose request count tells a real download from an answer
// out of the cache. Info() shows how the last fetch ended, which the task status alone does not
// tell.
class RemoteConfigTest : public bktest::StandInTest {
protected:
    // Starts a fetch and runs frames until it completes; the status, and the thread the
    // continuation ran on.
    std::pair<TaskStatus, std::string> fetch(double expiry_hours = 0) {
        // Empty until the continuation has run, so the frame loop can tell "not finished yet" from
        // each real status.
        std::optional<TaskStatus> status;
        std::string thread;
        // The continuation stores the thread name first and the status last, because the wait
        // below looks at the status alone.
        RemoteConfig::FetchAsync(expiry_hours, [&](TaskStatus s) {
            thread = engine::Log::threadName();
            status = s;
        });
        EXPECT_TRUE(framesUntil([&] { return status.has_value(); }));
        // EXPECT_TRUE does not stop the function, so the status may still be empty here; Canceled
        // then stands in, and a caller expecting Completed or Faulted fails as well.
        return {status.value_or(TaskStatus::Canceled), thread};
    }
    fs::path document(const std::string& text) {
        // The counter gives each document its own path (config-1.json, config-2.json), so a second
        // one in the same test neither overwrites the first nor counts as the same source.
        const fs::path file = dir.path() / ("config-" + std::to_string(++documents) + ".json");
        // The stream is a temporary that closes at the end of the statement, so the text is in the
        // file before the path is handed out.
        std::ofstream(file) << text;
        return file;
    }
    int documents = 0;
};

TEST_F(RemoteConfigTest, ReadsGiveTheActivatedValueElseTheDefaultElseEmpty) {
    RemoteConfig::SetDefaults({{"text", std::string("default value")},
                               {"count", int64_t{1}},
                               {"delay", 2.0},
                               {"on", true},
                               {"word", std::string("abc")}});
    EXPECT_EQ(RemoteConfig::GetValue("text").StringValue(), "default value");
    EXPECT_EQ(RemoteConfig::GetValue("text").Source(), ValueSource::DefaultValue);
    EXPECT_EQ(RemoteConfig::GetValue("count").LongValue(), 1);
    // A double turned into text drops an empty fraction: 2.0 reads as "2".
    EXPECT_EQ(RemoteConfig::GetValue("delay").StringValue(), "2");
    EXPECT_EQ(RemoteConfig::GetValue("delay").DoubleValue(), 2.0);
    EXPECT_TRUE(RemoteConfig::GetValue("on").BooleanValue());
    EXPECT_EQ(RemoteConfig::GetValue("word").LongValue(), 0) << "not a number reads as 0";
    // A key with neither an activated value nor a default does not throw; its source is
    // StaticValue and each conversion gives the empty value of its kind.
    const ConfigValue none = RemoteConfig::GetValue("missing");
    EXPECT_EQ(none.Source(), ValueSource::StaticValue);
    EXPECT_EQ(none.StringValue(), "");
    EXPECT_EQ(none.LongValue(), 0);
    EXPECT_FALSE(none.BooleanValue());

    // The kinds differ from the defaults on purpose: 3.0 must read as the integer 3, the text
    // "4.5" as a number, and the array as compact JSON without its space. "on" is left out so that
    // its default has to answer after activation.
    RemoteConfig::SetSource(document(R"({"text": "served", "count": 3.0, "delay": "4.5", "extra": [1, 2]})").string());
    const auto [status, thread] = fetch();
    EXPECT_EQ(status, TaskStatus::Completed);
    EXPECT_EQ(thread, "cloud-sdk");
    EXPECT_EQ(RemoteConfig::Info().lastFetchStatus, LastFetchStatus::Success);
    EXPECT_EQ(RemoteConfig::GetValue("text").StringValue(), "default value") << "not active before activation";
    EXPECT_TRUE(RemoteConfig::ActivateFetched());
    EXPECT_FALSE(RemoteConfig::ActivateFetched()) << "nothing newer";
    EXPECT_EQ(RemoteConfig::GetValue("text").StringValue(), "served");
    EXPECT_EQ(RemoteConfig::GetValue("text").Source(), ValueSource::RemoteValue);
    EXPECT_EQ(RemoteConfig::GetValue("count").LongValue(), 3);
    EXPECT_EQ(RemoteConfig::GetValue("delay").DoubleValue(), 4.5);
    EXPECT_EQ(RemoteConfig::GetValue("extra").StringValue(), "[1,2]");
    EXPECT_EQ(RemoteConfig::GetValue("on").StringValue(), "true") << "defaults still answer for the others";
}

TEST_F(RemoteConfigTest, TheActivatedValuesAreThereForAStartWithoutTheNetwork) {
    RemoteConfig::SetSource(document(R"({"quillon_test_value": "from last time"})").string());
    fetch();
    RemoteConfig::ActivateFetched();
    frames(2);  // the settings store is written off the main thread
    engine::Requests::shutdown();

    RemoteConfig::resetForTests();  // a new run
    // Nothing creates this file, so the fetch below must fail, and the value read before it can
    // only come from what the earlier run stored.
    RemoteConfig::SetSource(dir.path() / "unreachable.json");
    EXPECT_EQ(RemoteConfig::GetValue("quillon_test_value").StringValue(), "from last time");
    EXPECT_EQ(fetch().first, TaskStatus::Faulted);
    // Read again after the failed fetch, since a failure must not drop the restored values either.
    EXPECT_EQ(RemoteConfig::GetValue("quillon_test_value").StringValue(), "from last time");
}

TEST_F(RemoteConfigTest, AFetchYoungerThanTheExpiryIsAnsweredFromTheCache) {
    bktest::HttpServer server;
    server.setDocument("/config.json", R"({"quillon_test_value": "one"})");
    RemoteConfig::SetSource(server.url("/config.json"));
    EXPECT_EQ(fetch(1.0).first, TaskStatus::Completed);
    // The expiry is in hours. This fetch follows the first well within one hour, so it completes
    // without a second request and the count stays at 1.
    EXPECT_EQ(fetch(1.0).first, TaskStatus::Completed);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(fetch(0.0).first, TaskStatus::Completed);
    EXPECT_EQ(server.requestCount(), 2) << "no expiry: always downloaded";
    // The server looks documents up by the whole path, query included, so this URL gets a 404. The
    // request is counted before the lookup, which is why the count is checked here and the status
    // is not.
    RemoteConfig::SetSource(server.url("/config.json?v=2"));
    fetch(1.0);
    EXPECT_EQ(server.requestCount(), 3) << "another source is not the cached one";
}

// Headless runs start their clock at the same instant every time: the cache's age is kept in
// real time, so a cached document expires across runs (and what the run shows stays the same).
TEST_F(RemoteConfigTest, TheCachesAgeIsRealTimeSoItExpiresAcrossHeadlessRuns) {
    bktest::HttpServer server;
    server.setDocument("/config.json", R"({"quillon_test_value": "served"})");
    auto newRun = [&] {
        frames(2);  // the settings store is written off the main thread
        engine::Requests::shutdown();
        engine::Time::reset();
        RemoteConfig::resetForTests();
        RemoteConfig::SetSource(server.url("/config.json"));
    };
    newRun();
    EXPECT_EQ(fetch(1.0).first, TaskStatus::Completed);
    const int64_t shown_ms = RemoteConfig::Info().fetchTime_ms;
    newRun();
    EXPECT_EQ(fetch(1.0).first, TaskStatus::Completed);
    EXPECT_EQ(server.requestCount(), 1) << "a run a moment later: the cache answers";

    // Two real hours later, at the same instant of the run's own clock.
    engine::SettingsStore& store = engine::SettingsStore::shared();
    nlohmann::json kept = nlohmann::json::parse(store.getString("cloud.remoteConfig.fetched"));
    kept["stored_ms"] = kept["stored_ms"].get<int64_t>() - 2 * 3600 * 1000;
    store.setString("cloud.remoteConfig.fetched", kept.dump());
    newRun();
    EXPECT_EQ(fetch(1.0).first, TaskStatus::Completed);
    EXPECT_EQ(server.requestCount(), 2) << "expired: fetched again";
    EXPECT_EQ(RemoteConfig::Info().fetchTime_ms, shown_ms) << "the run shows its own clock";
}

TEST_F(RemoteConfigTest, ADocumentThatCannotBeUsedLeavesTheValuesWithOneWarning) {
    bktest::HttpServer server, slow;
    slow.setDocument("/slow.json", R"({"quillon_test_value": "too late"})");
    slow.delayAnswers(std::chrono::milliseconds(600));
    bktest::DownloadServer hostile;
    hostile.set("/endless.json", bktest::DownloadServer::Answer::endlessBody());
    hostile.set("/declares-8-GB.json", bktest::DownloadServer::Answer::endlessBody(8ull << 30));
    hostile.set("/drip.json", bktest::DownloadServer::Answer::slow(R"({"quillon_test_value": "drip"})", 2, 50));
    App::standIn().fetchTimeout_sec = 0.2;
    RemoteConfig::SetSettings({.isDeveloperMode = true});  // more cases than downloads an hour allows
    RemoteConfig::SetDefaults({{"quillon_test_value", std::string("default value")}});
    const fs::path missing = dir.path() / "missing.json";
    const struct {
        std::string source;
        std::string warning;
    } cases[] = {
        {missing.string(), "Cannot read " + missing.string() + ": No such file or directory"},
        {document("{\"quillon_test_value\": ").string(), "is not JSON"},
        {document("[1, 2]").string(), "is not a JSON object"},
        // Refused before anything walks it (a value is printed as text when it is read).
        {document("{\"a\": " + std::string(80000, '[') + std::string(80000, ']') + "}").string(),
         "nests deeper than 256 levels"},
        {document("{\"a\": \"" + std::string(300 * 1024, 'x') + "\"}").string(), "larger than 256 KB"},
        {server.url("/absent.json"), "HTTP 404"},
        {slow.url("/slow.json"), "timed out"},
        {hostile.url("/endless.json"), "larger than the 256 KB allowed"},
        {hostile.url("/declares-8-GB.json"), "larger than the 256 KB allowed"},
        {hostile.url("/drip.json"), "timed out"},  // progress all the time, never done
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        engine::LogCapture log;
        RemoteConfig::SetSource(c.source);
        EXPECT_EQ(fetch().first, TaskStatus::Faulted);
        EXPECT_EQ(log.count("Remote configuration: "), 1) << log.all();
        EXPECT_TRUE(log.contains(c.warning)) << log.all();
        EXPECT_FALSE(RemoteConfig::ActivateFetched());
        EXPECT_EQ(RemoteConfig::GetValue("quillon_test_value").StringValue(), "default value");
        const ConfigInfo info = RemoteConfig::Info();
        EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
        EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Error);
    }
}

TEST_F(RemoteConfigTest, DownloadsAreThrottledOutsideDeveloperMode) {
    RemoteConfig::SetSource(document("{}").string());
    for (int i = 0; i < 5; ++i) fetch();
    // A throttled fetch still reports Completed; the refusal shows up just in Info(), as a Failure
    // with the reason Throttled.
    EXPECT_EQ(fetch().first, TaskStatus::Completed);
    ConfigInfo info = RemoteConfig::Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
    // The throttle ends one hour after the headless clock's epoch: 3600 * 1000 = 3,600,000 ms.
    EXPECT_EQ(info.throttledEndTime_ms, engine::SystemClock::kHeadlessEpoch_ms + 3600 * 1000);
    RemoteConfig::SetSettings({.isDeveloperMode = true});
    fetch();
    EXPECT_EQ(RemoteConfig::Info().lastFetchStatus, LastFetchStatus::Success);
}

}  // namespace
