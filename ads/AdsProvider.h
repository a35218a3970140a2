// An ad provider: the orchestration's (AdHelper's) view of one advertising network. It is
// started once (a routine), asked to show interstitials, rewarded videos and banners, and says
// what happened through its notifications, one engine::Event<> each, which the orchestration
// subscribes to. Raising a notification nobody listens to does nothing.
//
// IsInterstitialReady and IsRewardVideoReady answer whether the provider can serve that kind
// of advert at all (they decide which of the orchestration's lists it joins);
// IsRewardVideoAvailable whether a rewarded video can be shown now.
#pragma once

#include <string>

#include "ads/AdsBannerTypes.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace Quillon::Utils {

class UserPropertiesTracker;

class AdsProvider {
public:
    virtual ~AdsProvider() = default;

    virtual std::string Name() const = 0;
    virtual engine::Routine Initialize(std::string keyIronsource = "", UserPropertiesTracker* userPropertiesTracker = nullptr) = 0;
    virtual void OnApplicationPaused(bool isPaused) = 0;
    virtual void OnEnabled() = 0;
    virtual void ShowInterstitial() = 0;
    // A show asked for that waits for its load is not made when the load comes (the advert
    // stays loaded for the next show).
    virtual void CancelPendingInterstitialShow() {}
    virtual void ShowRewardVideo() = 0;
    virtual void ShowbannerAds(const AdsBannerSize& size, AdsBannerPosition position) = 0;
    virtual void ShowBannerAdsPlacement(const AdsBannerSize& size, AdsBannerPosition position,
                                        const std::string& placementName) = 0;
    virtual void HideBannerAds() = 0;
    virtual void DestroyBannerAds() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual bool IsRewardVideoReady() const = 0;
    virtual bool IsBannerReady() const = 0;
    virtual bool IsRewardVideoAvailable() const = 0;

    // ---- notifications, in the order the orchestration subscribes to them ----
    engine::Event<> OnInitialized;
    engine::Event<> OnInterstitialRequest;
    engine::Event<> OnInterstitialRequestFailed;
    engine::Event<> OnInterstitialRequestSuccess;
    engine::Event<> OnInterstitialShowSuccess;
    engine::Event<> OnInterstitialShowFailed;
    engine::Event<> OnInterstitialClosed;
    engine::Event<> OnInterstitialRewareded;
    engine::Event<> OnInterstitialClicked;
    engine::Event<> OnRewardVideoOpened;
    engine::Event<> OnRewardVideoClosed;
    engine::Event<> OnRewardedVideoAvailabilityChanged;
    engine::Event<> OnRewardedVideoAdStarted;
    engine::Event<> OnRewardedVideoAdEnded;
    engine::Event<> OnRewardedVideoAdRewarded;
    engine::Event<> OnRewardedVideoAdShowFailed;
    engine::Event<> OnRewardedVideoAdClicked;
    engine::Event<> OnBannerOpen;
    engine::Event<> OnBannerWatched;
    engine::Event<> OnBannerAdLoaded;
    engine::Event<> OnBannerAdClicked;
    engine::Event<> OnBannerAdLoadFailed;
    engine::Event<> OnBannerAdLeftApplication;
    engine::Event<> OnBannerAdScreenDismissed;
    engine::Event<> OnBannerAdScreenPresented;
};

}  // namespace Quillon::Utils
