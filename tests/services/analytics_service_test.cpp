// The analytics fan-out: the trace of every event, the destinations of every module value in
// their order, destinations skipped until ready (and events not kept for them), typed cloud
// parameters with valid names, text parameters for the attribution service, and the cloud
// SDK's exceptions caught.
#include "sdk/attribution/Attribution.h"
#include "sdk/cloud/CloudAnalytics.h"
#include "services/AnalyticsEventConst.h"
#include "tests/services/services_fixture.h"

using namespace Quillon::Utils;

namespace {

// Logs events through the AnalyticService singleton and reads back what the engine, cloud and
// attribution destinations recorded. The cloud and attribution destinations become ready some time
// after the services are built, and events logged before that are skipped there, so most tests
// call allReady() first. The helpers then pick a destination's event names or its latest record,
// while the trace is checked with a LogCapture that has to exist before the event is logged.
class Analytics : public bktest::ServicesTest {
protected:
    // Every destination ready: the cloud check has run, the attribution service started.
    void allReady() {
        buildServices(asset(settingsWith({})));
        ASSERT_TRUE(framesUntil([] { return FirebaseManager::Instance()->IsFirebaseAnalyticInitSuccess(); }));
        // The attribution service starts after the cloud check, so it gets a little more time
        // before the next line insists on it.
        run(0.2);
        ASSERT_TRUE(service()->IsInitAppFlyerSuccess());
    }
    static AnalyticService* service() { return AnalyticService::Instance(); }
    // The names of a destination's event records.
    std::vector<std::string> eventsOf(const std::string& destination) {
        std::vector<std::string> names;
        // Records of other kinds are passed over; the names keep the order in which they were
        // recorded.
        for (const auto& r : records(destination))
            if (r["kind"] == "event") names.push_back(r["name"]);
        return names;
    }
    nlohmann::json lastEvent(const std::string& destination) {
        // Takes the latest record of whatever kind, so call it straight after the event in
        // question; without records it gives a null value.
        const auto r = records(destination);
        return r.empty() ? nlohmann::json() : r.back();
    }
};

TEST_F(Analytics, EveryEventIsTracedWithItsParametersInOrder) {
    buildServices(std::nullopt);
    frames(1);
    AnalyticService* analytics = service();
    // Capturing starts after the services are built, so the exact comparison below sees the lines
    // of these two events and nothing from start-up.
    engine::LogCapture log;
    AnalyticEventData data;
    data.Set("reward", "Ruby");
    data.Set("ClickType", "RewardAds");
    analytics->LogEvent(AnalyticsEventConst::videoads_show, &data);
    // Logged without a parameter map: its trace is the name line alone, without the two rows of
    // stars that frame a parameter list.
    analytics->LogEvent(AnalyticsEventConst::fullads_enter);
    const std::string stars(72, '*');
    EXPECT_EQ(log.all(), "[info] ==========EVENT NAME: videoads_show=========\n[info] " + stars +
                             "\n[info] PARA NAME: reward - PARA VALUE: Ruby\n"
                             "[info] PARA NAME: ClickType - PARA VALUE: RewardAds\n[info] " + stars +
                             "\n[info] ==========EVENT NAME: fullads_enter=========\n");
}

TEST_F(Analytics, EachModuleReachesItsDestinationsAndOnlyThose) {
    allReady();
    // The expected routes cannot be read off the names: ENGINE_FACEBOOK reaches no destination,
    // FACEBOOK reaches all three, and 42, which is outside the listed values, is treated like ALL.
    const struct {
        ANALYTIC_MODULE module;
        bool engine, cloud, attribution;
    } routes[] = {
        {ANALYTIC_MODULE::ALL, true, true, true},
        {ANALYTIC_MODULE::ENGINE, true, false, false},
        {ANALYTIC_MODULE::FIREBASE, false, true, false},
        {ANALYTIC_MODULE::APPSFLYER, false, false, true},
        {ANALYTIC_MODULE::FACEBOOK, true, true, true},
        {ANALYTIC_MODULE::ENGINE_FIREBASE, true, true, false},
        {ANALYTIC_MODULE::ENGINE_APPFLYER, true, false, true},
        {ANALYTIC_MODULE::ENGINE_FACEBOOK, false, false, false},
        {ANALYTIC_MODULE::ENGINE_FIREBASE_APPSFLYER, true, true, true},
        {ANALYTIC_MODULE::ENGINE_APPFLYER_FACEBOOK, true, false, true},
        {ANALYTIC_MODULE::ENGINE_FACEBOOK_FIREBASE, true, true, false},
        {ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER, true, true, false},
        {static_cast<ANALYTIC_MODULE>(42), true, true, true},
    };
    for (const auto& r : routes) {
        // The event name carries the module's number, for example module_42, so all events can be
        // sent in one pass and each still be traced to its row afterwards.
        const std::string name = "module_" + std::to_string(static_cast<int>(r.module));
        service()->LogEvent(name, nullptr, r.module);
    }
    const auto engineEvents = eventsOf("engine"), cloudEvents = eventsOf("cloud"),
               attributionEvents = eventsOf("attribution");
    auto has = [](const std::vector<std::string>& v, const std::string& n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    for (const auto& r : routes) {
        const std::string name = "module_" + std::to_string(static_cast<int>(r.module));
        SCOPED_TRACE(name);
        // Comparing with the expected flag checks both directions: an event that is missing and
        // one that arrived where it should not.
        EXPECT_EQ(has(engineEvents, name), r.engine);
        EXPECT_EQ(has(cloudEvents, name), r.cloud);
        EXPECT_EQ(has(attributionEvents, name), r.attribution);
    }
}

TEST_F(Analytics, BeforeTheCloudIsReadyEventsReachTheEngineOnlyAndAreNotKeptForLater) {
    buildServices(asset(settingsWith({})));
    // One frame is too short for the cloud check to finish, so the next event meets destinations
    // that are not ready.
    frames(1);
    engine::LogCapture log;
    service()->LogEvent("fullads_click", nullptr, ANALYTIC_MODULE::ALL);
    EXPECT_TRUE(log.contains("==========EVENT NAME: fullads_click========="));
    ASSERT_TRUE(framesUntil([] { return FirebaseManager::Instance()->IsFirebaseAnalyticInitSuccess(); }));
    // Leaves time for a held-back event to turn up late; the lists below show that none does.
    run(0.5);
    // No module is given here, and the event reaches the engine and the cloud but not the
    // attribution service, although that has started by now.
    service()->LogEvent("fullads_show");
    EXPECT_EQ(eventsOf("engine"), (std::vector<std::string>{"fullads_click", "fullads_show"}));
    EXPECT_EQ(eventsOf("cloud"), (std::vector<std::string>{"fullads_show"}));
    // The test does not log af_open_session; the attribution service records it by itself.
    EXPECT_EQ(eventsOf("attribution"), (std::vector<std::string>{"af_open_session"}));
}

TEST_F(Analytics, CloudParametersAreTypedAndNamesMadeValid) {
    allReady();
    AnalyticEventData data;
    data.Set("delay-seconds", 2.5f);
    // The two integer widths part ways in the cloud: the 32-bit 5 is sent as the text "5", the
    // 64-bit 7 as an integer.
    data.Set("count", int32_t{5});
    data.Set("total", int64_t{7});
    data.Set("ratio", 0.25);
    data.Set("watched", true);
    data.Set("Click Type", "RewardAds");
    // A value that holds nothing is still sent, as an empty text, and not left out.
    data.Set("nothing", AnalyticValue());
    service()->LogEvent("video ads-show", &data);
    const nlohmann::json cloud = lastEvent("cloud");
    // The space and the hyphen each become an underscore, in the event name and in parameter keys
    // alike.
    EXPECT_EQ(cloud["name"], "video_ads_show");
    // The whole array is compared, so the order in which the parameters were set counts too. 2.5
    // and 0.25 are exact in binary, so the float and the double compare equal without a tolerance.
    EXPECT_EQ(cloud["params"], nlohmann::json::parse(R"([
        {"key": "delay_seconds", "double_value": 2.5}, {"key": "count", "string_value": "5"},
        {"key": "total", "int_value": 7}, {"key": "ratio", "double_value": 0.25},
        {"key": "watched", "string_value": "True"}, {"key": "Click_Type", "string_value": "RewardAds"},
        {"key": "nothing", "string_value": ""}])"));
    const nlohmann::json engineRecord = lastEvent("engine");
    EXPECT_EQ(engineRecord["name"], "video ads-show") << "the engine gets the map unchanged";
    // Index 1 is "count", the second parameter set; the engine keeps it as the integer 5 where the
    // cloud got text.
    EXPECT_EQ(engineRecord["params"][1], (nlohmann::json{{"key", "count"}, {"int_value", 5}}));
}

TEST_F(Analytics, TheAttributionServiceGetsTextsAndATestParameterWithoutAMap) {
    allReady();
    AnalyticEventData data;
    data.Set("level", 2);
    data.Set("ratio", 0.5);
    service()->LogEvent("level_up", &data, ANALYTIC_MODULE::APPSFLYER);
    // Numbers are turned into text for this service: 2 becomes "2" and 0.5 becomes "0.5".
    EXPECT_EQ(lastEvent("attribution")["params"], nlohmann::json::parse(R"([
        {"key": "level", "string_value": "2"}, {"key": "ratio", "string_value": "0.5"}])"));
    // With a null map the service still gets one parameter, the pair test/test, so its list is not
    // empty.
    service()->LogEvent("share", nullptr, ANALYTIC_MODULE::APPSFLYER);
    EXPECT_EQ(lastEvent("attribution")["params"], nlohmann::json::parse(R"([{"key": "test", "string_value": "test"}])"));
}

TEST_F(Analytics, TheCloudSdksExceptionsAreCaughtAndTheOtherDestinationsServed) {
    allReady();
    engine::LogCapture log;
    // The name starts with a digit, which the clean-up of spaces and hyphens leaves alone, so the
    // cloud SDK rejects it with an exception.
    service()->LogEvent("1st_song", nullptr, ANALYTIC_MODULE::ALL);
    EXPECT_TRUE(log.contains("Firebase LogEvent Exception:invalid event name '1st_song'")) << log.all();
    EXPECT_EQ(eventsOf("engine").back(), "1st_song");
    EXPECT_EQ(eventsOf("attribution").back(), "1st_song");
}

TEST_F(Analytics, SwitchedOffNothingIsSentOrTraced) {
    // The destinations are made ready first, so that the silence below comes from the switch and
    // not from services still starting.
    allReady();
    service()->isEnableAnalytics = false;
    engine::LogCapture log;
    service()->LogEvent("fullads_show", nullptr, ANALYTIC_MODULE::ALL);
    EXPECT_FALSE(log.contains("fullads_show"));
    // The list is empty altogether, which also shows that getting ready sends the engine no event
    // of its own.
    EXPECT_TRUE(eventsOf("engine").empty());
}

}  // namespace
