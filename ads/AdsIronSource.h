// The ad network adapter: the one AdsProvider, over the ad network SDK (sdk/ads). It decides
// when the network is asked to load, retries a failed interstitial load (three loads per
// request), staggers the rewarded-video start 1 s after the first interstitial load when the
// build settings say so (is_intertitial_reward_active), starts banners only when they are on
// (is_banner_active), and turns each SDK event into one provider notification and one log line
// ("Ads - IronSource ..."). Never raises OnInterstitialRequest, OnBannerOpen or OnBannerWatched.
//
// The app key is a service key: kept, passed to the SDK, never written to a log. Main thread.
#pragma once

#include <string>

#include "ads/AdsProvider.h"
#include "engine/core/Event.h"

namespace Quillon::Utils {

class AdsIronSource : public AdsProvider {
public:
    static constexpr const char* NAME = "IronSource";
    static constexpr int MAX_INTERSTITIAL_ATTEMPTS = 3;

    bool showingInterstitial = false;  // show the interstitial as soon as it has loaded

    std::string Name() const override { return NAME; }
    engine::Routine Initialize(std::string keyIronsource = "", UserPropertiesTracker* userPropertiesTracker = nullptr) override;
    void OnApplicationPaused(bool isPaused) override;
    void OnEnabled() override {}
    void ShowInterstitial() override;
    void CancelPendingInterstitialShow() override { showingInterstitial = false; }
    void ShowRewardVideo() override;
    void ShowbannerAds(const AdsBannerSize& size, AdsBannerPosition position) override;
    void ShowBannerAdsPlacement(const AdsBannerSize& size, AdsBannerPosition position,
                                const std::string& placementName) override;
    void HideBannerAds() override;
    void DestroyBannerAds() override;
    bool IsInterstitialReady() const override { return initialized; }
    bool IsRewardVideoReady() const override { return initialized; }
    // Not supported by this adapter (the orchestration never asks): throws std::logic_error.
    bool IsBannerReady() const override;
    bool IsRewardVideoAvailable() const override;

    // Read-outs (tests).
    bool requesting() const { return requestingInterstitial; }
    int interstitialAttempts() const { return nInterstitialAttempts; }

private:
    void startInterstitials();
    void startBanners();
    void startRewardedVideos();
    // A load request: the attempts start again; with showWhenLoaded the ready event shows it.
    void requestInterstitial(bool showWhenLoaded);
    void showLoadedInterstitial();
    void showBanner(const AdsBannerSize& size, AdsBannerPosition position, const std::string* placementName);

    std::string APP_KEY;
    bool initialized = false;
    int nInterstitialAttempts = 0;
    bool requestingInterstitial = false;
    bool isIniBannerAds = false;
    bool isInitInterstitialAds = false;
    bool isInitRewardVideoAds = false;
    engine::Subscriptions _sdkEvents;
};

}  // namespace Quillon::Utils
