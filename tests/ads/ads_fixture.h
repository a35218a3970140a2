// What the advert tests share: the stand-ins' fixture (own writable folder and analytics
// files, headless frames with the request pump), the ad network and the cross-promotion plug-in
// reset, the analytics service and the user-property tracker, and an AdHelper on its object.
// A scripted provider (FakeProvider) stands in for the network adapter where a test needs to
// say exactly what a network reports and when.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ads/AdHelper.h"
#include "ads/AdsProvider.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "sdk/ads/AdNetwork.h"
#include "sdk/crosspromo/InHouseAdsPlugin.h"
#include "services/AnalyticService.h"
#include "services/UserPropertiesTracker.h"
#include "tests/sdk/analytics_fixtures.h"
#include "utils/DebugLog.h"
#include "utils/Singleton.h"

namespace ads_test {

using Quillon::Utils::AdHelper;
using Quillon::Utils::AdsProvider;

// A provider that does what the test tells it: it counts every ask (with the frame time), and
// raises nothing by itself unless a reaction is set.
class FakeProvider : public AdsProvider {
public:
    std::string name = "IronSource";
    bool interstitialReady = true;  // IsInterstitialReady: joins the interstitial list
    bool rewardReady = true;
    bool available = true;
    std::vector<double> interstitialAsks;
    std::vector<double> rewardAsks;
    int bannerAsks = 0;
    int bannerHides = 0;
    std::vector<bool> pauses;
    // Run inside the ask, when set (a network that answers at once).
    std::function<void()> onShowInterstitial, onShowRewardVideo;

    std::string Name() const override { return name; }
    engine::Routine Initialize(std::string, Quillon::Utils::UserPropertiesTracker*) override {
        OnInitialized.raise();
        co_return;
    }
    void OnApplicationPaused(bool p) override { pauses.push_back(p); }
    void OnEnabled() override {}
    void ShowInterstitial() override {
        interstitialAsks.push_back(engine::Time::timeAsDouble());
        if (onShowInterstitial) onShowInterstitial();
    }
    void ShowRewardVideo() override {
        rewardAsks.push_back(engine::Time::timeAsDouble());
        if (onShowRewardVideo) onShowRewardVideo();
    }
    void ShowbannerAds(const Quillon::Utils::AdsBannerSize&, Quillon::Utils::AdsBannerPosition) override { ++bannerAsks; }
    void ShowBannerAdsPlacement(const Quillon::Utils::AdsBannerSize&, Quillon::Utils::AdsBannerPosition,
                                const std::string&) override {
        ++bannerAsks;
    }
    void HideBannerAds() override { ++bannerHides; }
    void DestroyBannerAds() override {}
    bool IsInterstitialReady() const override { return interstitialReady; }
    bool IsRewardVideoReady() const override { return rewardReady; }
    bool IsBannerReady() const override { return true; }
    bool IsRewardVideoAvailable() const override { return available; }
};

class AdsTest : public bktest::StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        engine::Paths::setAssetsDir(std::filesystem::path(BK_SOURCE_DIR) / "assets");
        engine::Input::reset();
        Development::SetActiveLog(true);
        SingletonQuitStates::ResetAll();  // the services a test made before may start again
        Singleton<Quillon::Utils::AnalyticService>::ResetQuitState();  // made, but maybe never asked for
        sdk::ads::AdNetwork::ResetForTests();
        sdk::crosspromo::resetForTests();
        AdHelper::ResetProviderMakers();
        engine::GameObject* services = engine::GameObject::create("AnalyticService");
        services->addComponent<Quillon::Utils::AnalyticService>();
        tracker = services->addComponent<Quillon::Utils::UserPropertiesTracker>();
        helper = engine::GameObject::create("AdHelper")->addComponent<AdHelper>();
        frames(1);
    }
    void TearDown() override {
        engine::World::reset();
        AdHelper::ResetProviderMakers();
        sdk::ads::AdNetwork::ResetForTests();
        sdk::crosspromo::resetForTests();
        engine::Input::reset();
        StandInTest::TearDown();
    }

    // Initialises the helper with one scripted provider; returns it.
    FakeProvider& withFake(std::function<void(FakeProvider&)> setUp = nullptr) {
        auto fake = std::make_unique<FakeProvider>();
        FakeProvider* raw = fake.get();
        if (setUp) setUp(*raw);
        auto holder = std::make_shared<std::unique_ptr<FakeProvider>>(std::move(fake));
        AdHelper::SetProviderMaker("IronSource", [holder]() -> std::unique_ptr<AdsProvider> { return std::move(*holder); });
        helper->Initialize("key", tracker);
        return *raw;
    }

    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    double now() const { return engine::Time::timeAsDouble(); }

    // The names of the advert events in the engine's analytics file, in order.
    std::vector<std::string> analyticsEvents(const std::string& prefix = "") {
        std::vector<std::string> names;
        for (const auto& r : records("engine")) {
            const std::string name = r.value("name", "");
            if (r.value("kind", "") == "event" && name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The records of one event.
    std::vector<nlohmann::json> analyticsRecords(const std::string& name) {
        std::vector<nlohmann::json> out;
        for (const auto& r : records("engine"))
            if (r.value("name", "") == name) out.push_back(r);
        return out;
    }
    static std::string param(const nlohmann::json& record, const std::string& key) {
        for (const auto& p : record.value("params", nlohmann::json::array()))
            if (p.value("key", "") == key) return p.value("string_value", "");
        return "";
    }

    Quillon::Utils::UserPropertiesTracker* tracker = nullptr;
    AdHelper* helper = nullptr;
};

}  // namespace ads_test
