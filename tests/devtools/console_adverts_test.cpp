// The console's advert commands over the game's own advert code, as a headless run meets them:
// the start-up, the orchestration started 0.1 s in, the network adapter over the local ad
// network, and the commands given as --gm-exec. With the network set never to answer, adsfull
// asks the adapter five times, 3 s apart (the request and four retries: 1, 4, 7, 10 and 13 s
// for a command at 1 s), and gives up with "fullads_fail_load" in the analytics file 12 s
// after the command, on the frame of the fifth ask. A watched video logs the console's watched
// line; a banner shows.
#include <gtest/gtest.h>

#include <cmath>

#include "ads/AdsIronSource.h"
#include "devtools/CommandLineCommands.h"
#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommandMobileConsole.h"
#include "engine/core/SystemClock.h"
#include "sdk/ads/AdOverlay.h"
#include "services/AdvertStart.h"
#include "services/GameInitialManager.h"
#include "tests/ads/ads_fixture.h"

namespace {

using Quillon::Utils::AdHelper;
using Quillon::Utils::AdsIronSource;

// The network adapter, telling the frame time of every interstitial the orchestration asks of it.
class WatchedAdapter : public AdsIronSource {
public:
    explicit WatchedAdapter(std::vector<double>* asks) : _asks(asks) {}
    void ShowInterstitial() override {
        _asks->push_back(engine::Time::timeAsDouble());
        AdsIronSource::ShowInterstitial();
    }

private:
    std::vector<double>* _asks;
};

class ConsoleAdverts : public ads_test::AdsTest {
protected:
    void TearDown() override {
        if (commandHook) engine::Engine::removeHook(commandHook);
        Quillon::Utils::AdvertStart::Register(nullptr);
        Brantle::GMConsole::ConsoleCommands::Clear();
        Brantle::GMConsole::GMCommandMobileConsole::cmdInstance.reset();
        sdk::ads::AdOverlay::reset();
        AdsTest::TearDown();
    }

    // A headless run's command line, and what the boot scene makes of it: the start-up with the
    // shipped build settings, which starts the orchestration (and so the adapter) at 0.1 s.
    void start(sdk::ads::Answer answer, std::vector<Brantle::GMConsole::TimedCommand> commands) {
        sdk::ads::AdSettings settings;
        settings.answer = answer;
        sdk::ads::AdNetwork::Configure(settings);
        AdHelper::SetProviderMaker(AdsIronSource::NAME, [this] { return std::make_unique<WatchedAdapter>(&asks); });
        Quillon::Utils::AdvertStart::Register([](const std::string& key, Quillon::Utils::UserPropertiesTracker* t) {
            if (AdHelper* ads = AdHelper::Instance()) ads->Initialize(key, t);
        });
        engine::GameObject* o = engine::GameObject::create("GameInitialManager");
        o->addComponent<Quillon::Utils::GameInitialManager>()->settingJson =
            Quillon::Utils::TextAsset::Load("BuildGame/BuildSetting.json");
        commandHook = Brantle::GMConsole::scheduleCommandLineCommands(std::move(commands));
    }

    // Seconds of the run's clock at which an analytics record was written.
    static double at(const nlohmann::json& record) {
        return static_cast<double>(record.value("time_ms", int64_t{0}) - engine::SystemClock::kHeadlessEpoch_ms) / 1000.0;
    }

    std::vector<double> asks;
    int commandHook = 0;
};

TEST_F(ConsoleAdverts, AnInterstitialOfASilentNetworkIsAskedFiveTimesThreeSecondsApartAndFails12SecondsLater) {
    start(sdk::ads::Answer::Silent, {{1, "adsfull"}});
    seconds(0.9);
    ASSERT_EQ(helper->InterstitialProviderCount(), 1) << "the adapter started at 0.1 s";
    EXPECT_TRUE(asks.empty());
    seconds(14);
    ASSERT_EQ(asks.size(), 5u);
    for (size_t i = 0; i < asks.size(); ++i)
        EXPECT_NEAR(asks[i], 1.0 + 3.0 * static_cast<double>(i), 1e-6) << "ask " << i << " on its frame";

    const auto enter = analyticsRecords("fullads_enter");
    const auto failed = analyticsRecords("fullads_fail_load");
    ASSERT_EQ(enter.size(), 1u);
    ASSERT_EQ(failed.size(), 1u) << "one failure, when the retries are used up";
    EXPECT_EQ(at(enter[0]), 1.0);
    EXPECT_EQ(at(failed[0]), 13.0) << "12 s after the command, with the fifth ask";
    EXPECT_TRUE(analyticsRecords("fullads_show").empty());
}

TEST_F(ConsoleAdverts, AWatchedVideoLogsTheWatchedLineAndABannerShows) {
    start(sdk::ads::Answer::Watch, {{4, "adsreward"}, {20, "adsbanner"}});
    engine::LogCapture log;
    seconds(4.1);
    EXPECT_TRUE(sdk::ads::AdOverlay::isOpen()) << "the video plays";
    ASSERT_TRUE(framesUntil([&] { return log.contains("GMTool: on watched ad reward"); }, 15 * 60));
    EXPECT_EQ(log.count("GMTool: on watched ad reward"), 1);
    EXPECT_FALSE(log.contains("GMTool: on failed watch video reward"));
    EXPECT_FALSE(log.contains("Adhelper instance is null"));
    seconds(20.5 - now());
    EXPECT_TRUE(sdk::ads::AdOverlay::bannerShown());
    EXPECT_EQ(sdk::ads::AdOverlay::bannerRect().y + sdk::ads::AdOverlay::bannerRect().height, 1920) << "at the bottom";
}

}  // namespace
