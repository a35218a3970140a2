// A cross-promotion provider: the entry point's view of the publisher's plug-in. Started once
// (a routine), asked to show an interstitial, a rewarded video or a banner, and telling what
// happened through its notifications (one engine::Event<> each).
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"

namespace Quillon::CrossPromotion {

class InHouseCrossPromotionProvider {
public:
    virtual ~InHouseCrossPromotionProvider() = default;

    virtual std::string Name() const = 0;
    virtual void ActiveEngine(const std::string& parmas) = 0;
    virtual engine::Routine Initialize() = 0;
    virtual void OnApplicationPaused(bool isPaused) = 0;
    virtual void OnEnabled() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowRewardVideo() = 0;
    virtual void ShowBanner() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual bool IsRewardVideoReady() const = 0;

    engine::Event<> OnInitIntertitialAds;
    engine::Event<> OnInterstitialRequest;
    engine::Event<> OnInterstitialRequestFailed;
    engine::Event<> OnInterstitialRequestSuccess;
    engine::Event<> OnInterstitialShowSuccess;
    engine::Event<> OnInterstitialClosed;
    engine::Event<> OnInterstitialEnd;
    engine::Event<> OnInterstitialClicked;
    engine::Event<> OnInitRewardAds;
    engine::Event<> OnRewardVideoRequest;
    engine::Event<> OnRewardVideoShowSuccess;
    engine::Event<> OnRewardVideoClosed;
    engine::Event<> OnRewardedVideoAdsRequestSuccess;
    engine::Event<> OnRewardedVideoAdEnded;
    engine::Event<> OnRewardedVideoAdRequestFailed;
    engine::Event<> OnRewardedVideoAdClicked;
};

}  // namespace Quillon::CrossPromotion
