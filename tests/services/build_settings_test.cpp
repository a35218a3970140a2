// Reading the build settings: keys left out keep their defaults, texts that are not
// settings are refused with a reason naming the key, the shipped file carries our values,
// and without settings the start-up's lines stay visible.
#include <fstream>

#include "tests/services/services_fixture.h"

using Quillon::Utils::GameInitialManager;
using Quillon::Utils::InitialSettingData;
using Quillon::Utils::SettingsFormatError;

namespace {

// Covers the three outcomes of InitialSettingData::FromJson: filled settings, an empty result, or
// a SettingsFormatError. Those tests call the parser directly and need no engine. The last test
// uses the services fixture instead, because it checks how GameInitialManager logs when it is
// given no settings at all.
TEST(BuildSettings, KeysLeftOutKeepTheirDefaults) {
    // Two known keys differ from their defaults and one key is unknown; the unknown one must be
    // ignored rather than refused, so newer files still load.
    const auto d = InitialSettingData::FromJson(R"({"ironsrc_android_key": "abc", "is_banner_active": false,
                                                   "some_future_key": 3})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ironsrc_android_key, "abc");
    EXPECT_FALSE(d->is_banner_active);
    EXPECT_TRUE(d->is_intertitial_reward_active);
    EXPECT_EQ(d->android_project_android_name, "BuildGame");
    EXPECT_EQ(d->android_script_pc, "build_win.bat");
    EXPECT_EQ(d->android_script_mac, "build_mac.bash");
    EXPECT_EQ(d->ios_build_version, "1.0.0");
    EXPECT_EQ(d->appsflyer_dev_key, "");
    EXPECT_TRUE(d->enable_appsflyer);
    EXPECT_TRUE(d->enable_log_analytics);
    EXPECT_FALSE(d->enable_gm_tool);
    EXPECT_EQ(d->remote_config_url, "");
    EXPECT_EQ(d->analytics_collector_url, "");
    EXPECT_EQ(d->ads_creatives_url, "");
}

TEST(BuildSettings, TextsThatAreNotSettingsGiveNothingOrAReason) {
    // Blank texts and a JSON null count as absent settings: the result is empty and nothing is
    // thrown, as an escaping exception would fail the test.
    for (const char* nothing : {"", "  \n", "null"}) EXPECT_FALSE(InitialSettingData::FromJson(nothing)) << nothing;
    const struct {
        const char* text;
        const char* reason;
    } refused[] = {
        {"{\"enable_gm_tool\": tru", "parse_error"},
        {"[1, 2]", "the settings are a JSON array, not an object"},
        {"{\"enable_gm_tool\": \"yes\"}", "'enable_gm_tool' must be true or false, not string"},
        {"{\"appsflyer_dev_key\": 5}", "'appsflyer_dev_key' must be a text, not number"},
    };
    for (const auto& c : refused) {
        try {
            InitialSettingData::FromJson(c.text);
            // Reached only when FromJson returns normally, so a text that is wrongly accepted
            // cannot pass unnoticed.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const SettingsFormatError& e) {
            // Matches a fragment, so the parser's longer message with its position details passes
            // as long as it contains parse_error.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(BuildSettings, TheShippedFileCarriesTheServiceKeysAndOurSwitches) {
    std::ifstream in(std::filesystem::path(BK_SOURCE_DIR) / "assets/BuildGame/BuildSetting.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto d = InitialSettingData::FromJson(text);
    // Also catches a missing file: the stream then yields an empty text, FromJson returns nothing,
    // and the test stops before dereferencing d.
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->enable_gm_tool);
    EXPECT_TRUE(d->enable_log_analytics);
    // Only presence is checked for the service keys, so replacing one needs no change here and a
    // failure does not print its value.
    EXPECT_FALSE(d->ironsrc_android_key.empty());
    EXPECT_FALSE(d->appsflyer_dev_key.empty());
    EXPECT_EQ(d->analytics_collector_url, "") << "nothing leaves the machine by default";
    EXPECT_EQ(d->ads_creatives_url, "ads/") << "the advert pictures come from the packaged assets";
}

class BuildSettingsShowLog : public bktest::ServicesTest {};

TEST_F(BuildSettingsShowLog, WithoutSettingsTheLinesAreAlwaysWritten) {
    engine::LogCapture log;
    // Called before this test has built a GameInitialManager, so the line must get through without
    // an instance or settings to consult.
    GameInitialManager::ShowLog("before any start-up");
    buildServices(std::nullopt);
    // Comes to 3 frames (0.05 * 60 + 0.5, truncated), enough for the manager to start, which
    // happens on frame 1.
    run(0.05);
    EXPECT_TRUE(GameInitialManager::IsCanShowLog());
    GameInitialManager::ShowLog("after a start-up without settings");
    EXPECT_TRUE(log.contains("GameInitialManager->before any start-up"));
    EXPECT_TRUE(log.contains("GameInitialManager->after a start-up without settings"));
}

}  // namespace
