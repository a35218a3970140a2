// Whether the start-up shows the console: the build setting enable_gm_tool, or --gm on the
// command line, which wins over the start-up's hiding and holds even when the build settings
// cannot be read. And initads starts the advert orchestration with the settings' advert key and
// the tracker.
#include <gtest/gtest.h>

#include "devtools/CommandLineCommands.h"
#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommandMobileConsole.h"
#include "tests/ads/ads_fixture.h"
#include "tests/services/services_fixture.h"

namespace {

using Brantle::GMConsole::GMCommandMobileConsole;

// Runs the game's start-up with a console object attached and checks two results: whether the
// console ends up active, and what the advert commands do afterwards. Each test passes settings
// text to build, lets frames pass with run, then reads the console's active flag, the command
// replies or the transcript. The --gm flag, the command table and the provider makers outlive a
// single test, so TearDown puts them back before the base fixture finishes.
class ConsoleStartUp : public bktest::ServicesTest {
protected:
    void TearDown() override {
        Quillon::Utils::GameInitialManager::AlwaysShowGM = false;
        Brantle::GMConsole::ConsoleCommands::Clear();
        // The initads test registers a maker that captures its locals by reference; those are gone
        // once the test body returns, so the maker must not stay registered.
        Quillon::Utils::AdHelper::ResetProviderMakers();
        ServicesTest::TearDown();
    }
    // The console and the start-up, as the boot scene makes them.
    GMCommandMobileConsole* build(std::optional<Quillon::Utils::TextAsset> settings) {
        engine::GameObject* object = engine::GameObject::create("GMCommandMobileConsole");
        auto* console = object->addComponent<GMCommandMobileConsole>();
        console->render = false;
        buildServices(std::move(settings));
        // Live() is asked only after buildServices, and the console is attached before the
        // caller's first run, so the start-up frames find it.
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
    // Set before build, so the flag already holds when the start-up begins.
    Quillon::Utils::GameInitialManager::AlwaysShowGM = c.gmFlag;
    std::optional<Quillon::Utils::TextAsset> settings;
    // "shipped" and "gm tool" are keywords for generated settings; any other text, such as "{ not
    // json", becomes the asset as it stands. A null pointer leaves the optional empty and must not
    // reach std::string.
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

// A provider that tells what the orchestration started it with.
class StartedProvider : public ads_test::FakeProvider {
public:
    std::vector<std::string>* keys = nullptr;
    // Records the key before it is moved into the fake's own Initialize; keys must be set by then,
    // as it is dereferenced unchecked.
    engine::Routine Initialize(std::string key, Quillon::Utils::UserPropertiesTracker* tracker) override {
        keys->push_back(key);
        started_tracker = tracker;
        return FakeProvider::Initialize(std::move(key), tracker);
    }
    Quillon::Utils::UserPropertiesTracker* started_tracker = nullptr;
};

TEST_F(ConsoleStartUp, InitAdsStartsTheAdvertsWithTheSettingsKey) {
    build(asset(settingsWith({{"ironsrc_android_key", "key-from-settings"}})));
    run(0.5);
    std::vector<std::string> keys;
    StartedProvider* provider = nullptr;
    Quillon::Utils::AdHelper::SetProviderMaker("IronSource", [&]() -> std::unique_ptr<Quillon::Utils::AdsProvider> {
        auto p = std::make_unique<StartedProvider>();
        p->keys = &keys;
        // The unique_ptr is handed to the caller, so this plain pointer is the test's only way
        // back to the provider.
        provider = p.get();
        return p;
    });
    auto* ads = engine::GameObject::create("AdHelper")->addComponent<Quillon::Utils::AdHelper>();
    EXPECT_EQ(Brantle::GMConsole::runConsoleCommand("initads"), "Call Open Ads initialized");
    run(0.1);
    // An assertion rather than an expectation: a recorded key proves the maker ran, so provider is
    // not null on the next line.
    ASSERT_EQ(keys, std::vector<std::string>{"key-from-settings"});
    EXPECT_NE(provider->started_tracker, nullptr);
    EXPECT_EQ(ads->InterstitialProviderCount(), 1) << "the provider reported it started";
    EXPECT_EQ(transcript.count("key-from-settings"), 0);  // a service key never reaches the log

    EXPECT_EQ(Brantle::GMConsole::runConsoleCommand("initads"), "Call Open Ads initialized");
    // The second reply is the same as the first, so only the unchanged key count shows that
    // nothing was started again.
    EXPECT_EQ(keys.size(), 1u) << "the adverts start once";
}

TEST_F(ConsoleStartUp, AdvertCommandsWithoutAnOrchestrationSaySoAndShowNothing) {
    build(asset(settingsWith({})));
    run(0.5);
    for (const char* command : {"initads", "adsfull", "adsreward", "adsbanner"}) {
        // Cleared for each command, so the count of 1 belongs to that command alone.
        transcript.clear();
        // rfind from position 0 yields 0 only when the reply begins with this text; the rest of
        // the reply is free to differ.
        EXPECT_EQ(Brantle::GMConsole::runConsoleCommand(command).rfind("Call Open Ads", 0), 0u) << command;
        EXPECT_EQ(transcript.count("Adhelper instance is null, is this an error?"), 1) << command;
    }
}

}  // namespace
