// The service start-up as the boot scene runs it: the lines of every step in their order
// and on their threads, the same frames on every run, a start-up without usable settings,
// with the development log switched off, with a failed cloud check, a fetch that completes
// before the defaults are in, a remote configuration served over HTTP, and one start-up per
// run however often the boot scene is loaded.
#include "sdk/attribution/Attribution.h"
#include "sdk/cloud/RemoteConfig.h"
#include "tests/sdk/http_fixtures.h"
#include "tests/services/services_fixture.h"

using namespace Quillon::Utils;

namespace {

// The lines of the start-up, in the order they must come.
const std::vector<std::string> kStartUpLines = {
    "GameInitialManager->",
    "Quillon ",
    "Firebase ",
    "RemoteConfig ",
    "Get Remote Config ==>",
    "Could not resolve",
};

class StartUp : public bktest::ServicesTest {};

TEST_F(StartUp, StepsLogInTheirOrderAndOnTheirThreads) {
    buildServices(asset(settingsWith({})));
    run(1.5);
    const std::vector<std::string> expected = {
        "GameInitialManager->GameInitialManager:InitialService",
        "GameInitialManager->Finish Initilal all third party services",
        "Quillon InitializeFirebase",
        "Firebase Messaging Initialized",
        "RemoteConfig Fetching data...",
        "RemoteConfig configured and ready!",
        "GameInitialManager->SetDefaultValueForRemoteConfig",
        "Firebase RemoteConfig Fetch completed successfully!, Developer to do with Firebase Remote Config Here",
        "RemoteConfig Remote data loaded and ready (last fetch time 2026-01-01 00:00:00Z).",
        "GameInitialManager->OnRemoteConfigFetchComplete:True",
        "Get Remote Config ==>default value,1,2,not setup variable",
    };
    EXPECT_EQ(transcript.texts(kStartUpLines), expected);
    // The service routine runs 0.1 s (6 frames, 7 with rounding) after the start on frame 1.
    const int routineFrame = transcript.find("GameInitialManager:InitialService")->frame;
    EXPECT_TRUE(routineFrame == 7 || routineFrame == 8) << routineFrame;
    EXPECT_EQ(transcript.find("Quillon InitializeFirebase")->thread, "cloud-sdk");
    EXPECT_EQ(transcript.find("RemoteConfig configured and ready!")->thread, "cloud-sdk");
    EXPECT_EQ(transcript.find("SetDefaultValueForRemoteConfig")->thread, "main");
    EXPECT_EQ(transcript.find("Get Remote Config ==>")->thread, "main");
    // The services started: adverts through the seam with the key of the settings, attribution.
    ASSERT_EQ(advertStarts.size(), 1u);
    EXPECT_FALSE(advertStarts[0].empty());
    EXPECT_EQ(trackerAtAdvertStart, UserPropertiesTracker::Instance());
    EXPECT_TRUE(sdk::attribution::Attribution::IsStarted());
    EXPECT_TRUE(AnalyticService::Instance()->IsInitAppFlyerSuccess());
    EXPECT_TRUE(FirebaseManager::Instance()->IsFirebaseAnalyticInitSuccess());
    // The service keys are passed on, never logged.
    const auto settings = InitialSettingData::FromJson(settingsWith({}));
    for (const auto& line : transcript.lines()) {
        EXPECT_EQ(line.text.find(settings->ironsrc_android_key), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(settings->appsflyer_dev_key), std::string::npos) << line.text;
    }
}

// The cloud SDK completes on its own thread; the frame on which each of its results reaches
// the game is fixed by the frame clock, also when the server answers slowly.
TEST_F(StartUp, EveryRunLogsTheSameLinesOnTheSameFrames) {
    bktest::HttpServer server;
    server.setDocument("/config.json", R"({"quillon_test_value": "served"})");
    server.delayAnswers(std::chrono::milliseconds(40));
    std::vector<bktest::Transcript::Line> first;
    for (int runIndex = 0; runIndex < 3; ++runIndex) {
        SCOPED_TRACE(runIndex);
        TearDown();
        SetUp();
        transcript.clear();
        buildServices(asset(settingsWith({{"remote_config_url", server.url("/config.json")}})));
        run(1.5);
        auto lines = transcript.lines();
        std::erase_if(lines, [](const auto& l) { return l.text.find("Singleton") != std::string::npos; });
        if (runIndex == 0) {
            first = lines;
        } else {
            EXPECT_EQ(lines, first);
        }
    }
    EXPECT_NE(transcript.find("Get Remote Config ==>served,1,2,not setup variable"), nullptr);
}

TEST_F(StartUp, WithoutASettingsFileOnlyTheCloudServicesStart) {
    buildServices(std::nullopt);
    run(1.5);
    EXPECT_EQ(transcript.count("GameInitialManager->Quillon Cannot Initial any Service dueto Error setting Json, "
                               "please drag BuildGame/BuildSetting.json to GameInitialManager->settingJson"),
              1);
    EXPECT_EQ(transcript.count("InitialService"), 0);
    EXPECT_TRUE(advertStarts.empty());
    EXPECT_FALSE(sdk::attribution::Attribution::IsStarted());
    EXPECT_TRUE(bktest::recordFiles(analyticsFolder(), "attribution").empty());
    EXPECT_TRUE(Development::IsActiveLog()) << "stays on";
    EXPECT_TRUE(GameInitialManager::IsCanShowLog());
    EXPECT_NE(transcript.find("Get Remote Config ==>default value,1,2,not setup variable"), nullptr);
}

TEST_F(StartUp, SettingsThatAreNotUsableSayWhyAndStartNoService) {
    const struct {
        std::string text;
        std::string exception;  // "" = none
    } cases[] = {
        {"", ""},
        {"{\"enable_log_analytics\": tru", "Quillon GameInitialManager Exception:[json.exception.parse_error"},
        {"{\"enable_gm_tool\": \"no\"}", "Quillon GameInitialManager Exception:'enable_gm_tool' must be true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TearDown();
        SetUp();
        transcript.clear();
        buildServices(asset(c.text));
        run(0.5);
        const auto lines = transcript.texts({"Quillon GameInitialManager", "GameInitialManager->Quillon"});
        ASSERT_EQ(lines.size(), c.exception.empty() ? 1u : 2u);
        if (!c.exception.empty()) {
            EXPECT_EQ(lines[0].rfind(c.exception, 0), 0u) << lines[0];
        }
        EXPECT_EQ(lines.back().rfind("GameInitialManager->Quillon Cannot Initial any Service", 0), 0u);
        EXPECT_EQ(transcript.count("InitialService"), 0);
        EXPECT_EQ(GameInitialManager::Live()->InitSettingData(), nullptr);
        EXPECT_TRUE(advertStarts.empty());
        EXPECT_FALSE(sdk::attribution::Attribution::IsStarted());
    }
}

TEST_F(StartUp, WithTheAnalyticsLogOffTheLinesStayOutAndTheLogIsOffBeforeTheAdverts) {
    buildServices(asset(settingsWith({{"enable_log_analytics", false}})));
    run(1.5);
    EXPECT_EQ(transcript.count("GameInitialManager->"), 0);
    EXPECT_EQ(transcript.count("Get Remote Config"), 0);
    EXPECT_EQ(transcript.count("Firebase Messaging Initialized"), 0);
    ASSERT_EQ(advertStarts.size(), 1u);
    EXPECT_FALSE(developmentLogAtAdvertStart);
    EXPECT_FALSE(GameInitialManager::IsCanShowLog());
}

TEST_F(StartUp, AFailedCloudCheckInstallsNoDefaultsAndFetchesNothing) {
    sdk::cloud::App::standIn().dependencyStatus = sdk::cloud::DependencyStatus::UnavailableMissing;
    buildServices(asset(settingsWith({})));
    run(1.5);
    EXPECT_EQ(transcript.texts(kStartUpLines),
              (std::vector<std::string>{"GameInitialManager->GameInitialManager:InitialService",
                                        "GameInitialManager->Finish Initilal all third party services",
                                        "Could not resolve all Firebase dependencies: UnavailableMissing"}));
    EXPECT_FALSE(FirebaseManager::Instance()->IsFirebaseAnalyticInitSuccess());
    EXPECT_EQ(sdk::cloud::RemoteConfig::GetValue("quillon_test_value").StringValue(), "");
    EXPECT_TRUE(advertStarts.size() == 1 && sdk::attribution::Attribution::IsStarted()) << "the rest starts";
}

// A fetch answered from the cache at once is queued before the cloud check's notification:
// its handler reads the values before the defaults are in.
TEST_F(StartUp, AFetchCompletingBeforeTheDefaultsAreInLogsEmptyValues) {
    const std::string source = (std::filesystem::path(BK_SOURCE_DIR) / "assets/BuildGame/RemoteConfig.json").string();
    engine::SettingsStore::shared().setString(
        "cloud.remoteConfig.fetched",
        nlohmann::json{{"source", source},
                       {"time_ms", engine::SystemClock::kHeadlessEpoch_ms},
                       {"stored_ms", engine::SystemClock::storedTime_ms()},  // kept a moment ago
                       {"values", {}}}
            .dump());
    sdk::cloud::App::standIn().cachedFetchCompletesInline = true;
    buildServices(asset(settingsWith({})));
    run(1.0);
    EXPECT_EQ(transcript.texts({"GameInitialManager->SetDefault", "Get Remote Config"}),
              (std::vector<std::string>{"Get Remote Config ==>,0,0,", "GameInitialManager->SetDefaultValueForRemoteConfig"}));
}

TEST_F(StartUp, ARemoteConfigurationServedOverHttpChangesTheValuesLine) {
    bktest::HttpServer server;
    server.setDocument("/config.json", R"({"quillon_test_value": "served by the kitchen",
        "default_max_games_between_interstitial_ads": 3, "delay_in_seconds_between_interstitial_ads": 4.5})");
    buildServices(asset(settingsWith({{"remote_config_url", server.url("/config.json")}})));
    run(1.5);
    EXPECT_NE(transcript.find("Get Remote Config ==>served by the kitchen,3,4.5,not setup variable"), nullptr);
    EXPECT_EQ(server.requestCount(), 1);
}

// The boot scene is loaded again on every continue, retry and home; the start-up objects
// it made the first time live on, so nothing starts twice.
TEST_F(StartUp, ReloadingTheBootSceneStartsNothingAgain) {
    engine::SceneManager::registerScene("services-boot", 0, [this](engine::Scene&) {
        if (!GameInitialManager::Live()) buildServices(asset(settingsWith({})));
        engine::GameObject::create("Boot screen");
    });
    engine::SceneManager::loadSceneNow("services-boot");
    run(1.0);
    for (int reload = 0; reload < 2; ++reload) {
        engine::SceneManager::loadScene(0);
        run(1.0);
    }
    EXPECT_EQ(transcript.count("GameInitialManager:InitialService"), 1);
    EXPECT_EQ(transcript.count("Get Remote Config ==>"), 1);
    EXPECT_EQ(advertStarts.size(), 1u);
    EXPECT_EQ(engine::findObjectsOfType<GameInitialManager>().size(), 1u);
}

}  // namespace
