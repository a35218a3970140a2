// Sending the analytics files to a collector (a local HTTP server here): NDJSON batches
// with the destination named and the parameters also as flat arrays, progress kept across
// restarts so nothing accepted is sent again, errors and silence retried later with nothing
// lost, a line the collector cannot read moved aside without holding back the others, and
// files the collector has not accepted never pruned.
#include <set>

#include "sdk/analytics/StoreShape.h"

#include "sdk/analytics/EngineAnalytics.h"
#include "sdk/analytics/EventRecord.h"
#include "tests/sdk/analytics_fixtures.h"
#include "tests/sdk/http_fixtures.h"

namespace fs = std::filesystem;
using sdk::analytics::Destination;
using sdk::analytics::Params;

namespace {

// Runs the process-wide event store against a local HTTP server and compares what the server took,
// what the store's files hold and what was moved aside. The base SetUp() configures the store
// through the overridden storeSettings(), so the collector is in place before a test body starts.
// A test then chooses how the server answers, records numbered events and waits with
// waitDelivered() or refusedReaches(). Only after that wait do the posts, counters and files give
// a settled picture, since sending goes on while the test runs.
class AnalyticsCollector : public bktest::StandInTest {
protected:
    // Tests call this again to restart the store. The folder and server stay the same within one
    // test, so the second configure() finds the files and progress of the first.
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
    // Numbers run from `from` to `from + count - 1`, and `refusedOne` is compared with that
    // number, not with a position in the call. "n" is set first because the tests read the number
    // back as params[0]; the default -1 matches no event here.
    static void events(int count, int from = 0, int refusedOne = -1) {
        for (int i = from; i < from + count; ++i) {
            Params p{{"n", i}};
            if (i == refusedOne) p.Set("tag", std::string("unreadable-here"));
            sdk::analytics::EngineAnalytics::CustomEvent("song_start", &p);
        }
    }
    // Waits (at most 10 s) until that many lines have been moved aside.
    static bool refusedReaches(uint64_t count) {
        for (int i = 0; i < 2000; ++i) {
            if (store().counters(Destination::Engine).refused >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // The folder scan does not descend into subfolders, so these lines never show up in
    // records("engine"). Nothing is flushed here, so wait with refusedReaches() first.
    std::vector<nlohmann::json> refusedLines() const {
        return bktest::readRecords(analyticsFolder() / "refused", "engine");
    }
    // Every record the collector has taken, in arrival order.
    std::vector<nlohmann::json> delivered() const {
        // Repeats are kept, so a size check on this list also catches a line that was sent twice.
        // A body line that is not JSON makes parse() throw, which fails the test.
        std::vector<nlohmann::json> out;
        for (const auto& post : server.posts()) {
            std::istringstream lines(post.body);
            for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }
    // A set hides repeats: comparing two of these shows that nothing is missing, while sending
    // only once needs a size check as well.
    static std::set<std::string> idsOf(const std::vector<nlohmann::json>& records) {
        std::set<std::string> ids;
        for (const auto& r : records) ids.insert(r["event_id"].get<std::string>());
        return ids;
    }

    // Built before SetUp() asks for its URL and destroyed only after TearDown() has configured the
    // store away from it.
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
    // Numbers 0 to 24 are used, so 25 marks the new event. Had the progress been lost, 26 lines in
    // batches of 10 would have added three posts instead of one.
    events(1, 25);
    ASSERT_TRUE(store().waitDelivered(5));
    ASSERT_EQ(server.posts().size(), 4u);
    EXPECT_EQ(delivered().back()["params"][0]["int_value"], 25);
}

TEST_F(AnalyticsCollector, ErrorsAreRetriedLaterAndNothingIsLost) {
    server.failWith(503, 3);
    engine::LogCapture log;
    events(5);
    ASSERT_TRUE(store().waitDelivered(5));
    EXPECT_EQ(delivered().size(), 5u);
    // Three failures and one success. requestCount() includes the failed attempts, which posts()
    // leaves out.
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
    // Longer than the 0.3 s post timeout, so at least one attempt has run out by the time the log
    // is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(store().counters(Destination::Engine).delivered, 0u);
    EXPECT_TRUE(log.contains("timed out")) << log.all();
    EXPECT_FALSE(log.contains("secret")) << log.all();
    server.answerAgain();
    ASSERT_TRUE(store().waitDelivered(5));
    // Compared as sets, so a batch that arrives more than once after the silence would not fail
    // the test.
    EXPECT_EQ(idsOf(delivered()), idsOf(records("engine")));
}

TEST(StoreShape, ParametersTravelAlsoAsParallelArraysOfText) {
    const std::string line =
        R"({"event_id":"e1","name":"x","params":[{"key":"s","string_value":"a\"b"},{"key":"i","int_value":-3},)"
        R"({"key":"f","float_value":0.5},{"key":"d","double_value":1e+300},{"key":"b","bool_value":true},)"
        R"({"key":"n","null_value":true},{"key":"nan","double_value":"nan"}]})";
    const auto shaped = sdk::analytics::shapeForStore(line);
    ASSERT_TRUE(shaped);
    const nlohmann::json j = nlohmann::json::parse(*shaped);
    EXPECT_EQ(j["params"], nlohmann::json::parse(line)["params"]) << "the record itself goes as written";
    // The three arrays run in parallel: index i of each describes the same parameter, in the order
    // of the record.
    EXPECT_EQ(j["param_keys"], nlohmann::json({"s", "i", "f", "d", "b", "n", "nan"}));
    // The type follows the field that holds the value, not its JSON kind: "nan" is stored as a
    // string under double_value and still counts as a double.
    EXPECT_EQ(j["param_types"], nlohmann::json({"string", "int", "float", "double", "bool", "null", "double"}));
    EXPECT_EQ(j["param_values"], nlohmann::json({"a\"b", "-3", "0.5", "1e+300", "true", "", "nan"}));

    // A record without params is valid and gets empty arrays, whereas params of the wrong kind, as
    // in the list below, reject the line.
    const auto none = sdk::analytics::shapeForStore(R"({"event_id":"e2","name":"y"})");
    ASSERT_TRUE(none);
    EXPECT_EQ(nlohmann::json::parse(*none)["param_keys"], nlohmann::json::array());

    for (const char* bad : {"", "not json", "[1]", R"({"name":"no id"})", R"({"event_id":"e","params":{}})",
                            R"({"event_id":"e","params":[{"key":"k"}]})", R"({"event_id":"e","params":[3]})",
                            R"({"event_id":"e","name":"half)"})
        EXPECT_FALSE(sdk::analytics::shapeForStore(bad)) << bad;
}

TEST_F(AnalyticsCollector, ALineTheCollectorCannotReadIsMovedAsideAndTheOthersGoOn) {
    // As ClickHouse answers a row it cannot parse: 500 and its error code.
    server.refuseBodiesWith("unreadable-here", 500, "Code: 27, e.displayText() = DB::Exception: Cannot parse input");
    engine::LogCapture log;
    // Event 13 falls in the second batch of ten, 10 to 19, so its nine readable neighbours must
    // get through although a body holding all ten is refused.
    events(25, 0, 13);
    ASSERT_TRUE(refusedReaches(1));
    ASSERT_TRUE(store().waitDelivered(5));
    const auto got = delivered();
    EXPECT_EQ(got.size(), 24u);
    std::set<std::string> numbers;
    // 24 lines with 24 different numbers mean that each readable event arrived exactly once. The
    // values are compared as text because param_values holds strings.
    for (const auto& r : got) numbers.insert(r["param_values"][0].get<std::string>());
    EXPECT_EQ(numbers.size(), 24u);
    EXPECT_FALSE(numbers.count("13"));
    const auto aside = refusedLines();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0]["params"][0]["int_value"], 13) << "moved aside as it was written";
    EXPECT_EQ(log.count("refused by the collector"), 1) << log.all();
    EXPECT_TRUE(log.contains("1 engine analytics event refused by the collector 3 times (HTTP 500: Code: 27"))
        << log.all();
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(AnalyticsCollector, ALineTheGameCannotReadIsMovedAsideAtOnce) {
    events(2);
    store().flush();
    ASSERT_TRUE(store().waitDelivered(5));
    // Closed before the file is edited from outside, with both events delivered, so the added line
    // is the first unsent one at the restart.
    store().close();
    {
        std::ofstream out(bktest::recordFiles(analyticsFolder(), "engine").back(), std::ios::app);
        // Valid JSON but without an event_id, so shapeForStore() rejects it. The newline makes it
        // a whole line; a half line would be cut off at the next start instead.
        out << "{\"not\":\"a record\"}\n";
    }
    engine::LogCapture log;
    store().configure(storeSettings());
    events(2, 2);
    ASSERT_TRUE(store().waitDelivered(5));
    EXPECT_EQ(delivered().size(), 4u);
    EXPECT_EQ(store().counters(Destination::Engine).refused, 1u);
    EXPECT_TRUE(log.contains("could not be read here")) << log.all();
}

// A refused login, a missing table, a full server: not the batch's fault, so it is sent
// again, unchanged, until the collector takes it.
TEST_F(AnalyticsCollector, AnswersThatAreNotTheBatchsFaultAreRetriedWithNothingMovedAside) {
    // 500 also appears in the ClickHouse test above, where a line is moved aside, so the status
    // alone does not decide. Four failures are one more than the three refusals logged there.
    for (const int status : {401, 404, 429, 500}) {
        server.failWith(status, 4);
        // Multiplying by 10 keeps the numbers of the rounds apart: 4010 to 4012 for 401, 4040 to
        // 4042 for 404.
        events(3, status * 10);
        ASSERT_TRUE(store().waitDelivered(10)) << status;
        EXPECT_EQ(store().counters(Destination::Engine).refused, 0u) << status;
    }
    EXPECT_EQ(delivered().size(), 12u);
}

TEST_F(AnalyticsCollector, EveryRefusalForGoodIsIsolated) {
    server.refuseBodiesWith("unreadable-here", 400, "bad row");
    // The refused numbers are 0, 14 and 28, at positions 0, 4 and 8 of their tens, so isolation is
    // tried at the start, middle and near the end. Nine of each ten remain, 27 in all.
    for (int round = 0; round < 3; ++round) events(10, round * 10, round * 10 + round * 4);
    ASSERT_TRUE(refusedReaches(3));
    ASSERT_TRUE(store().waitDelivered(5));
    EXPECT_EQ(delivered().size(), 27u);
    EXPECT_EQ(refusedLines().size(), 3u);
}

// Small files make thirty events rotate several times, and keeping just one rotated file would
// prune most of them if delivery were not taken into account.
class AnalyticsCollectorPruning : public AnalyticsCollector {
    sdk::analytics::StoreSettings storeSettings() override {
        auto s = AnalyticsCollector::storeSettings();
        s.rotateBytes = 800;
        s.keepRotatedFiles = 1;
        return s;
    }
};

TEST_F(AnalyticsCollectorPruning, FilesTheCollectorHasNotTakenAreKept) {
    // Given no count, the failure lasts until failWith(0, 0) below lifts it.
    server.failWith(500);
    events(30);
    store().flush();
    const size_t files = bktest::recordFiles(analyticsFolder(), "engine").size();
    // One kept rotated file and the one being written make two, so more than two shows that
    // pruning held back.
    EXPECT_GT(files, 2u) << "none removed while undelivered";
    EXPECT_EQ(records("engine").size(), 30u);
    server.failWith(0, 0);
    ASSERT_TRUE(store().waitDelivered(5));
    EXPECT_EQ(delivered().size(), 30u);
}

}  // namespace
