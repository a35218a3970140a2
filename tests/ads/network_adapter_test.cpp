// The network adapter (AdsIronSource) over the local ad network: its start-up with the build
// settings, the interstitial load cycle and its three attempts, the preloads, the rewarded
// video, banners, and the whole game-side flow of the orchestration over a network that fails
// or never answers.
#include <gtest/gtest.h>

#include "ads/AdsIronSource.h"
#include "sdk/ads/AdOverlay.h"
#include "services/AdvertStart.h"
#include "services/GameInitialManager.h"
#include "tests/ads/ads_fixture.h"

namespace ads_test {
namespace {

using Quillon::Utils::AdsIronSource;
using Quillon::Utils::RewardType;

class AdapterTest : public AdsTest {
protected:
    // The start-up with build settings (the shipped ones with some values replaced), so the
    // adapter reads is_banner_active and is_intertitial_reward_active from them.
    void startWith(const nlohmann::json& changes = nlohmann::json::object(), sdk::ads::AdSettings network = {}) {
        sdk::ads::AdNetwork::Configure(network);
        std::ifstream in(std::filesystem::path(BK_SOURCE_DIR) / "assets/BuildGame/BuildSetting.json");
        nlohmann::json j = nlohmann::json::parse(in);
        for (const auto& [k, v] : changes.items()) j[k] = v;
        engine::GameObject* o = engine::GameObject::create("GameInitialManager");
        auto* start = o->addComponent<Quillon::Utils::GameInitialManager>();
        start->settingJson = Quillon::Utils::TextAsset{"BuildGame/BuildSetting.json", j.dump()};
        Quillon::Utils::AdvertStart::Register(nullptr);
        frames(1);  // the start-up reads its settings
        helper->Initialize("app-key", tracker);
        adapter = dynamic_cast<AdsIronSource*>(helper->GetAdsProvider("IronSource"));
        ASSERT_TRUE(adapter);
        subs += adapter->OnInterstitialRequestFailed.subscribe([this] { ++requestFailures; });
        subs += adapter->OnInterstitialRequestSuccess.subscribe([this] { ++loads; });
    }
    void TearDown() override {
        subs.reset();
        AdsTest::TearDown();
    }

    AdsIronSource* adapter = nullptr;
    int requestFailures = 0;
    int loads = 0;
    engine::Subscriptions subs;
};

TEST_F(AdapterTest, StartsBothListsPreloadsAnInterstitialAndStaggersTheVideos) {
    engine::LogCapture log;
    startWith();
    EXPECT_EQ(helper->InterstitialProviderCount(), 1);
    EXPECT_EQ(helper->RewardVideoProviderCount(), 1);
    EXPECT_TRUE(log.contains("Ads - Initializing IronSource:"));
    EXPECT_FALSE(log.contains("app-key")) << "the app key is never logged";
    EXPECT_TRUE(log.contains("Ads init notthing"));
    seconds(1.6);
    EXPECT_EQ(loads, 1) << "the preload 1 s after the start, loaded 0.5 s later";
    EXPECT_FALSE(helper->RewardVideoAvailable()) << "videos start 2 s after the start";
    seconds(1.5);
    EXPECT_TRUE(helper->RewardVideoAvailable()) << "started at 2 s, loaded 1 s later";
}

TEST_F(AdapterTest, WithoutTheStaggerVideosStartWithTheInterstitials) {
    startWith({{"is_intertitial_reward_active", false}});
    seconds(1.1);
    EXPECT_TRUE(helper->RewardVideoAvailable());
}

TEST_F(AdapterTest, AShowDuringALoadThatShowsIsAnsweredByTheReadyEventOnce) {
    startWith();
    seconds(2);  // the preload is in
    adapter->ShowInterstitial();
    frames(1);
    EXPECT_TRUE(sdk::ads::AdNetwork::IsShowing()) << "a ready interstitial shows at once";
    seconds(5.55);  // closed by itself at 5.5 s; a preload follows
    EXPECT_FALSE(sdk::ads::AdNetwork::IsShowing());
    EXPECT_TRUE(adapter->requesting());
    EXPECT_FALSE(adapter->showingInterstitial) << "the preload does not show";
    seconds(1);
    EXPECT_FALSE(sdk::ads::AdNetwork::IsShowing());
    EXPECT_TRUE(sdk::ads::AdNetwork::IsInterstitialReady());

    sdk::ads::AdOverlay::reset();
    sdk::ads::AdSettings slow;
    slow.interstitial.loadLatency_sec = 2;
    sdk::ads::AdNetwork::Configure(slow);
    sdk::ads::AdNetwork::ShowInterstitial();  // uses the ready one
    sdk::ads::AdOverlay::reset();
    frames(1);
    adapter->ShowInterstitial();  // loads with show-when-loaded
    adapter->ShowInterstitial();  // a load is under way: nothing
    seconds(2.1);
    EXPECT_TRUE(sdk::ads::AdNetwork::IsShowing());
}

TEST_F(AdapterTest, ThreeFailedLoadsEndTheRequestAndTheNextShowStartsAFreshCycle) {
    sdk::ads::AdSettings noFill;
    noFill.interstitial.fill = 0;
    startWith({}, noFill);
    seconds(3);  // the preload: three loads, three failures
    EXPECT_EQ(requestFailures, 3);
    EXPECT_FALSE(adapter->requesting());
    adapter->ShowInterstitial();
    EXPECT_TRUE(adapter->requesting());
    EXPECT_EQ(adapter->interstitialAttempts(), 0);
    EXPECT_TRUE(adapter->showingInterstitial);
    seconds(2);
    EXPECT_EQ(requestFailures, 6);
    EXPECT_FALSE(adapter->showingInterstitial);
}

TEST_F(AdapterTest, WithBannersOffTheirEventsAreNotHeardButABannerIsStillAskedFor) {
    startWith({{"is_banner_active", false}});
    engine::LogCapture log;
    helper->ShowBannerAds();
    seconds(1);
    EXPECT_TRUE(log.contains("[AdsIronSource] show banner"));
    EXPECT_FALSE(log.contains("Ads - IronSource banner loaded"));
    EXPECT_FALSE(sdk::ads::AdOverlay::bannerShown()) << "the banner unit never started";
}

TEST_F(AdapterTest, ABannerLoadsAndIsHidden) {
    startWith();
    engine::LogCapture log;
    helper->ShowBannerAds(RewardType::Ruby, Quillon::Utils::AdsBannerPosition::TOP);
    seconds(0.5);
    EXPECT_TRUE(log.contains("Ads - IronSource banner loaded"));
    EXPECT_TRUE(sdk::ads::AdOverlay::bannerShown());
    EXPECT_EQ(sdk::ads::AdOverlay::bannerRect().y, 0) << "at the top";
    helper->HideBannerAds();
    EXPECT_FALSE(sdk::ads::AdOverlay::bannerShown());
}

// The orchestration over the network: a video watched to the end grants once; a network that
// fails everything or never answers ends in the failure callback, and the game never hangs.
TEST_F(AdapterTest, OverTheNetworkAVideoGrantsOnceAndAFailingOrSilentNetworkFails) {
    struct Case {
        const char* name;
        sdk::ads::Answer answer;
        int granted, failedAtLeast;
        double within_sec;
    };
    for (const Case c : {Case{"watch", sdk::ads::Answer::Watch, 1, 0, 12},
                         Case{"fail", sdk::ads::Answer::Fail, 0, 1, 5},
                         Case{"silent", sdk::ads::Answer::Silent, 0, 1, 16}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        sdk::ads::AdSettings network;
        network.answer = c.answer;
        startWith({}, network);
        seconds(3.5);
        int granted = 0, failed = 0;
        helper->ShowRewardVideo(RewardType::Ruby, [&] { ++granted; }, [&] { ++failed; });
        seconds(c.within_sec);
        EXPECT_EQ(granted, c.granted);
        EXPECT_GE(failed, c.failedAtLeast);
        EXPECT_FALSE(sdk::ads::AdNetwork::IsShowing());
        EXPECT_FALSE(engine::Engine::paused());
        seconds(20);
        EXPECT_EQ(granted, c.granted) << "never a second grant";
    }
}

}  // namespace
}  // namespace ads_test
