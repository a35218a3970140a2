// Sending the analytics files to a collector (a local HTTP server here): NDJSON batches
// with the destination named, progress kept across restarts so nothing accepted is sent
// again, errors and silence retried later with nothing lost, and files the collector has
// not accepted never pruned.
#include <set>

#include "sdk/analytics/EngineAnalytics.h"
#include "sdk/analytics/EventRecord.h"
#include "tests/sdk/analytics_fixtures.h"
#include "tests/sdk/http_fixtures.h"

namespace fs = std::filesystem;
using sdk::analytics::Destination;
using sdk::analytics::Params;

namespace {

class AnalyticsCollector : public bktest::StandInTest {
protected:
    // Small numbers keep the tests quick: retries wait 20 to 50 ms and a post gives up after 0.3
    // s. Batches of 10 lines make the number of posts easy to foresee, and the query carries a
    // token that must not reach the log.
    sdk::analytics::StoreSettings storeSettings() override {
        auto s = StandInTest::storeSettings();
        s.collectorUrl = server.url("/collect?token=secret");
        s.batchLines = 10;
        s.writeInterval_sec = 0.01;
        s.firstBackoff_sec = 0.02;
        s.maxBackoff_sec = 0.05;
        s.postTimeout_sec = 0.3;
        return s;
    }
    // The parameter from lets a later call carry on the numbering: events(25) sends 0 to 24, then
    // events(1, 25) sends 25.
    static void events(int count, int from = 0) {
        for (int i = from; i < from + count; ++i) {
            const Params p{{"n", i}};
            sdk::analytics::EngineAnalytics::CustomEvent("song_start", &p);
        }
    }
    // Every record the collector has taken, in arrival order.
    std::vector<nlohmann::json> delivered() const {
        std::vector<nlohmann::json> out;
        for (const auto& post : server.posts()) {
            std::istringstream lines(post.body);
            // Each line of a body must be a JSON record by itself. A broken line makes parse
            // throw, which fails the test.
            for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }
    // A set ignores order and repeats, so a test that cares about records sent twice must check
    // the number delivered as well.
    static std::set<std::string> idsOf(const std::vector<nlohmann::json>& records) {
        std::set<std::string> ids;
        for (const auto& r : records) ids.insert(r["event_id"].get<std::string>());
        return ids;
    }

    // As a member it is running before SetUp, so its address is known when the settings are built.
    bktest::HttpServer server;
};

TEST_F(AnalyticsCollector, BatchesArriveAsNdjsonAndWhatWasTakenIsNotSentAgain) {
    ASSERT_TRUE(server.ok());
    events(25);
    ASSERT_TRUE(store().waitDelivered(5));
    const auto posts = server.posts();
    ASSERT_EQ(posts.size(), 3u) << "10 + 10 + 5";
    EXPECT_EQ(posts[0].path, "/collect?token=secret");
    EXPECT_NE(posts[0].headers.find("Content-Type: application/x-ndjson"), std::string::npos);
    EXPECT_NE(posts[0].headers.find("X-Analytics-Destination: engine"), std::string::npos);
    const auto got = delivered();
    ASSERT_EQ(got.size(), 25u);
    EXPECT_EQ(idsOf(got), idsOf(records("engine")));

    // A restart reads the kept progress.
    store().configure(storeSettings());
    events(1, 25);
    ASSERT_TRUE(store().waitDelivered(5));
    ASSERT_EQ(server.posts().size(), 4u);
    EXPECT_EQ(delivered().back()["params"][0]["int_value"], 25);
}

TEST_F(AnalyticsCollector, ErrorsAreRetriedLaterAndNothingIsLost) {
    // Three requests are refused and the fourth is taken, which makes the 4 requests counted below
    // for a single batch of 5.
    server.failWith(503, 3);
    engine::LogCapture log;
    events(5);
    ASSERT_TRUE(store().waitDelivered(5));
    EXPECT_EQ(delivered().size(), 5u);
    EXPECT_EQ(server.requestCount(), 4);
    // One warning for the whole spell, and the URL without its query (it may hold a token).
    EXPECT_EQ(log.count("did not take a batch"), 1) << log.all();
    EXPECT_TRUE(log.contains("The analytics collector " + server.url("/collect") + " did not take a batch (HTTP 503)"))
        << log.all();
    EXPECT_FALSE(log.contains("secret"));
    EXPECT_TRUE(log.contains("The analytics collector takes events again"));
}

TEST_F(AnalyticsCollector, ACollectorThatNeverAnswersTimesOutAndGetsEverythingLater) {
    server.goSilent();
    engine::LogCapture log;
    events(3);
    store().flush();
    // Longer than two post timeouts of 0.3 s with the short wait between them, so at least one
    // attempt has surely been given up.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(store().counters(Destination::Engine).delivered, 0u);
    EXPECT_TRUE(log.contains("timed out")) << log.all();
    EXPECT_FALSE(log.contains("secret")) << log.all();
    server.answerAgain();
    ASSERT_TRUE(store().waitDelivered(5));
    EXPECT_EQ(idsOf(delivered()), idsOf(records("engine")));
}

// Files rotate after 800 bytes and one rotated file is to be kept, so 30 events fill more files
// than pruning would normally leave.
class AnalyticsCollectorPruning : public AnalyticsCollector {
    sdk::analytics::StoreSettings storeSettings() override {
        auto s = AnalyticsCollector::storeSettings();
        s.rotateBytes = 800;
        s.keepRotatedFiles = 1;
        return s;
    }
};

TEST_F(AnalyticsCollectorPruning, FilesTheCollectorHasNotTakenAreKept) {
    // Without a count the refusals go on until failWith(0, 0) below ends them.
    server.failWith(500);
    events(30);
    store().flush();
    const size_t files = bktest::recordFiles(analyticsFolder(), "engine").size();
    // One rotated file and the one being written make 2, so a higher count shows that pruning has
    // held back.
    EXPECT_GT(files, 2u) << "none removed while undelivered";
    EXPECT_EQ(records("engine").size(), 30u);
    server.failWith(0, 0);
    ASSERT_TRUE(store().waitDelivered(5));
    EXPECT_EQ(delivered().size(), 30u);
}

}  // namespace
