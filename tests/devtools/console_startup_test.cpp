// Whether the start-up shows the console: the build setting enable_gm_tool, or --gm on the
// command line, which wins over the start-up's hiding and holds even when the build settings
// cannot be read. And initads hands the settings' advert key and the tracker to the advert start.
#include <gtest/gtest.h>

#include "devtools/CommandLineCommands.h"
#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommandMobileConsole.h"
#include "engine/platform/CommandLine.h"
#include "tests/services/services_fixture.h"

namespace {

using Brantle::GMConsole::GMCommandMobileConsole;

class ConsoleStartUp : public bktest::ServicesTest {
protected:
    void TearDown() override {
        engine::CommandLine::set({});
        Brantle::GMConsole::ConsoleCommands::Clear();
        ServicesTest::TearDown();
    }
    // The console and the start-up, as the boot scene makes them.
    GMCommandMobileConsole* build(std::optional<Quillon::Utils::TextAsset> settings) {
        engine::GameObject* object = engine::GameObject::create("GMCommandMobileConsole");
        auto* console = object->addComponent<GMCommandMobileConsole>();
        console->render = false;
        buildServices(std::move(settings));
        Quillon::Utils::GameInitialManager::Live()->gmCommand.reset(object);
        return console;
    }
};

struct ShowCase {
    const char* name;
    const char* settings;  // the build settings' text; none: no settings asset
    bool gmFlag;
    bool shown;
};

class ConsoleShown : public ConsoleStartUp, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ConsoleShown, TheBuildSettingOrGmOnTheCommandLineShowsTheConsole) {
    const ShowCase& c = GetParam();
    if (c.gmFlag) engine::CommandLine::set({{"gm", ""}});
    std::optional<Quillon::Utils::TextAsset> settings;
    if (c.settings) settings = asset(std::string(c.settings) == "shipped" ? settingsWith({})
                                     : std::string(c.settings) == "gm tool" ? settingsWith({{"enable_gm_tool", true}})
                                                                            : std::string(c.settings));
    GMCommandMobileConsole* console = build(std::move(settings));
    run(0.5);
    EXPECT_EQ(console->gameObject().activeSelf(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(StartUps, ConsoleShown,
                         ::testing::Values(ShowCase{"ShippedSettings", "shipped", false, false},
                                           ShowCase{"EnableGmTool", "gm tool", false, true},
                                           ShowCase{"GmFlag", "shipped", true, true},
                                           ShowCase{"GmFlagWithoutSettings", nullptr, true, true},
                                           ShowCase{"GmFlagWithDamagedSettings", "{ not json", true, true},
                                           ShowCase{"NoSettings", nullptr, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleStartUp, InitAdsStartsTheAdvertsWithTheSettingsKey) {
    build(asset(settingsWith({{"ironsrc_android_key", "key-from-settings"}})));
    run(0.5);
    advertStarts.clear();
    EXPECT_EQ(Brantle::GMConsole::runConsoleCommand("initads"), "Call Open Ads initialized");
    ASSERT_EQ(advertStarts.size(), 1u);
    EXPECT_EQ(advertStarts[0], "key-from-settings");
    EXPECT_NE(trackerAtAdvertStart, nullptr);
    EXPECT_EQ(transcript.count("key-from-settings"), 0);  // a service key never reaches the log
}

}  // namespace
