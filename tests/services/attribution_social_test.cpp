// The attribution start-up and the social SDK's: what reaches their files, that the
// developer key never does (nor the log), the conversion data's receiver, and the social
// SDK's lines.
#include <fstream>

#include "sdk/attribution/Attribution.h"
#include "sdk/social/Social.h"
#include "tests/services/services_fixture.h"

using namespace Quillon::Utils;

namespace {

// Each test here runs the services for some frames and then reads back what they left: records
// grouped by destination and captured log lines. The attribution tests go through buildServices
// with an altered copy of the shipped settings, while the social tests add a lone
// FacebookController. Log capture is set up before the frames run, so it sees the lines written
// during the start-up.
class Attribution : public bktest::ServicesTest {};

TEST_F(Attribution, TheStartReportsTheLaunchAndTheSessionWithoutTheKey) {
    const std::string key = "kitchen-secret-key-9";
    buildServices(asset(settingsWith({{"appsflyer_dev_key", key}, {"android_bundle_id", "org.example.kitchen"}})));
    // buildServices makes no object with this name, so the test adds the receiver before the first
    // frame; without it the missing-receiver line would be logged.
    engine::GameObject::create(AppsFlyerService::kConversionReceiver);
    engine::LogCapture log;
    run(1.0);
    const auto r = records("attribution");
    // Asserted rather than expected, because the checks below index r[0] to r[2].
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["kind"], "start");
    EXPECT_EQ(r[0]["params"], nlohmann::json::parse(R"([{"key": "app_id", "string_value": "org.example.kitchen"},
                                                         {"key": "dev_key_set", "bool_value": true}])"));
    EXPECT_EQ(r[1]["kind"], "launch");
    EXPECT_EQ(r[2]["name"], "af_open_session");
    EXPECT_EQ(r[2]["params"], nlohmann::json::parse(R"([{"key": "af_count", "string_value": "1"}])"));
    EXPECT_TRUE(log.contains("AppsFlyerService: starting the install attribution service"));
    EXPECT_FALSE(log.contains("no object named StartUp")) << "the scene's receiver is found";
    // The key is in no record of any destination and in no line.
    store().flush();
    // Scans every file in the folder, not just the attribution records, so a key leaking through
    // another destination also fails.
    for (const auto& e : std::filesystem::directory_iterator(analyticsFolder())) {
        std::ifstream in(e.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find(key), std::string::npos) << e.path();
    }
    EXPECT_FALSE(log.contains(key));
}

TEST_F(Attribution, WithoutADeveloperKeyTheServiceStaysStoppedAndReportsNothing) {
    buildServices(asset(settingsWith({{"appsflyer_dev_key", ""}})));
    engine::LogCapture log;
    run(1.0);
    EXPECT_FALSE(sdk::attribution::Attribution::IsStarted());
    EXPECT_TRUE(log.contains("Attribution: no developer key; the service does not start"));
    EXPECT_TRUE(records("attribution").empty());
    // No receiver was created here, and its absence is reported even though the service stays
    // stopped.
    EXPECT_TRUE(log.contains("Attribution: no object named StartUp receives the conversion data"));
}

class SocialStart : public bktest::ServicesTest {
protected:
    void startController() {
        engine::ConstructionScope scope;
        engine::GameObject::create("FacebookController")->addComponent<FacebookController>();
    }
};

TEST_F(SocialStart, TheControllerInitialisesTheSdkAndReportsTheLaunch) {
    engine::LogCapture log;
    startController();
    run(0.5);
    EXPECT_TRUE(log.contains("Facebook SDK inited"));
    const auto r = records("social");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["kind"], "launch");
    // An initialised SDK is told at once.
    startController();
    // No frame runs between the second controller and this check, so its launch must be recorded
    // synchronously: one record from before plus one now.
    EXPECT_EQ(records("social").size(), 2u);
}

TEST_F(SocialStart, AFailedInitialisationIsLoggedAndReportsNothing) {
    // Armed before the controller exists, so that the controller's own initialisation is the one
    // that fails.
    sdk::social::Social::failNextInit();
    engine::LogCapture log;
    startController();
    run(0.5);
    EXPECT_TRUE(log.contains("Failed to Initialize the Facebook SDK"));
    EXPECT_TRUE(records("social").empty());
}

}  // namespace
