// AdHelper: the one place through which the game asks for adverts. It owns the ad providers
// (by default the one network adapter, "IronSource"), starts them, sorts them into an
// interstitial list and a rewarded-video list once every one has said it is initialised, and
// runs three flows on top of them:
//   - the interstitial request, with a 3 s time-out that asks again up to four times
//     (asks at 0, 3, 6, 9 and 12 s; the failure callback at 12 s);
//   - the rewarded-video request, with a 3 s time-out that falls back to an interstitial
//     whose close grants the reward, the same fallback when no provider can show the video,
//     and a loading retry 10 s later when no interstitial is ready either;
//   - a banner pass-through to the first rewarded-video provider, which also tells the banner
//     layout (BannerViewController) when a banner is asked for, has loaded and is hidden.
// Every provider notification becomes log lines ("Ads - ..."), analytics events (through
// AnalyticService, not to the install attribution) and per-user counters.
//
// It does not pace interstitials: the game controller's 30-second gate does.
//
// A reward is granted at most once per rewarded request, whatever the providers report and in
// whatever order: the watched callback is cleared the moment it runs, and the interstitial
// fallback's close grants only while the request's reward is still owed. The failure callback
// may run while a fallback is still to come (and run again): the caller decides when the
// request is over (RewardVideoRequestUnderWay) and ends it (EndRewardVideoRequest), after which
// nothing of it shows, grants or fails any more. While a full-screen
// advert shows, the game's sound steps aside (the audio controller's advert hooks).
//
// A scene behaviour: the first one made is the instance, a later one removes itself. The
// boot scene keeps one across scene loads. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "ads/AdsProvider.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "sdk/analytics/Params.h"

class BannerViewController;

namespace Quillon::Utils {

class UserPropertiesTracker;

class AdHelper : public engine::Behaviour {
public:
    using Action = std::function<void()>;

    static constexpr int NumberRetryIntertitial = 3;
    static constexpr float kTimeOut_sec = 3;
    static constexpr float kLoadingRetry_sec = 10;

    // The instance; none, with the error line "Adhelper instance is null, is this an error?".
    static AdHelper* Instance();
    // The instance without the error line (code that may run without adverts).
    static AdHelper* Live() { return instance.get(); }

    // Names of the providers to use, in priority order (scene value).
    std::vector<std::string> adsProviders{"IronSource"};

    // The callbacks of the current requests (the flows fill them).
    Action onRewardVideoWatched, onRewardVideoFailed;
    Action onIntertitialWatched, onIntertitialFailed;

    void Initialize(const std::string& keyIronsource = "", UserPropertiesTracker* userPropertiesTracker = nullptr);
    void ShowInterstitial(Action successCallback, Action failCallback,
                          ClickShowAdsType clickShowAdsType = ClickShowAdsType::IntertitialAds);
    void ShowRewardVideo(RewardType type, Action onWatched, Action onFailed);
    void ShowBannerAds(RewardType type = RewardType::Ruby, AdsBannerPosition position = AdsBannerPosition::BOTTOM,
                       Action onWatched = nullptr, Action onFailed = nullptr);
    void ShowBannerAdsPlacement(RewardType type = RewardType::Ruby,
                                AdsBannerPosition position = AdsBannerPosition::BOTTOM,
                                const std::string& placement = "", Action onWatched = nullptr, Action onFailed = nullptr);
    void HideBannerAds();
    void DestroyBannerAds() {}
    // Tells a banner layout that starts after a banner was asked for (or has loaded) so.
    void TellBannerLayout(::BannerViewController& layout) const;
    bool IsBannerReady() const { return true; }

    bool RewardVideoAvailable() const;
    int RewardVideoProviderCount() const { return static_cast<int>(rewardVideoProviders.size()); }
    int InterstitialProviderCount() const { return static_cast<int>(interstitialProviders.size()); }
    bool LoadingRewardVideo() const { return openingRewardVideo; }
    // Something may still come of the rewarded request: its video is being opened or shows, an
    // interstitial (its fallback) is asked for or shows, or its loading retry waits.
    bool RewardVideoRequestUnderWay() const;
    // Ends the rewarded request: its time-outs, its fallback's asks and its loading retry stop,
    // and its callbacks are dropped. Reported (OnAdvertEvent "rewarded", outcome: "failed" or
    // "cancelled") unless it was granted. Nothing when no request is in progress.
    void EndRewardVideoRequest(const char* outcome = "failed");
    // Ends the interstitial request in progress (not a rewarded request's fallback) before it
    // shows: it is asked for no more, a show waiting for its load is not made, and its callbacks
    // are dropped. What has loaded stays loaded for the next request. Nothing while one shows.
    void EndInterstitialRequest();
    // A full-screen advert (an interstitial or a video) shows now.
    bool ShowingFullScreenAdvert() const { return _fullScreen; }
    // An interstitial request's time-out is running (it may still ask again or fail).
    bool WaitingForInterstitial() const { return TimeOutIntertitialCoroutine.running(); }
    bool IsInitialized() const { return initialized; }

    static bool CanShowInterstitial();
    bool IsAbleToShowInterstitial() const { return true; }
    bool IsInGamePlayScene() const { return false; }
    AdsProvider* GetAdsProvider(const std::string& name) const;
    bool IsAdsProviderInitialized(const std::string& name) const;
    void TestInterstitial();

    // How Initialize makes the provider of a name in adsProviders: by default only
    // "IronSource" has a maker (the network adapter). Tests put stand-ins in its place.
    using ProviderMaker = std::function<std::unique_ptr<AdsProvider>()>;
    static void SetProviderMaker(const std::string& name, ProviderMaker maker);
    static void ResetProviderMakers();

    // What happened to the adverts, for reports and tests: ("interstitial" | "rewarded",
    // "shown" | "closed" | "granted" | "failed" | "cancelled"; a rewarded request's "failed"
    // comes when it is ended with nothing granted).
    static inline engine::Event<const char*, const char*> OnAdvertEvent;

protected:
    void awake() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;

private:
    // ---- the flows (AdHelper.cpp) ----
    void subscribe(AdsProvider& provider);
    void onProviderInitialized();
    engine::Routine TimeOutIntertitial();
    engine::Routine TimeOutRewardAds(int countIndex);
    engine::Routine LoadingRewardRetry();
    void askRewardVideo();
    void onInterstitialFailed();
    void onInterstitialShown();
    void onInterstitialShowFailed();
    void onInterstitialClosed();
    void onRewardVideoOpened();
    void onRewardVideoClosed();
    void onRewardVideoStarted();
    void onRewardVideoEnded();
    void onRewardVideoRewarded();
    void onRewardVideoShowFailed();
    void interstitialCheck();
    AdsProvider* currentInterstitialProvider() const;
    AdsProvider* currentRewardVideoProvider() const;
    void fullScreen(bool showing);

    // ---- analytics (AdAnalytics.cpp) ----
    void raise(const char* eventName);
    void raise(const char* eventName, const sdk::analytics::Params& params);
    void raiseRewarded(const char* eventName);  // "reward" and "ClickType", in allParamsDics
    void count(void (UserPropertiesTracker::*counter)());

    std::map<std::string, std::unique_ptr<AdsProvider>> adsProvidersMap;
    int nInitializedAdsProviders = 0;
    std::vector<AdsProvider*> interstitialProviders;
    int iInterstitalProvider = 0;
    std::vector<AdsProvider*> rewardVideoProviders;
    int iRewardVideoProvider = 0;
    RewardType typeReward = RewardType::Ruby;
    ClickShowAdsType clickShowAdsType = ClickShowAdsType::RewardVideoAds;
    bool openingRewardVideo = false;
    int indexTimeout = 0;
    Action onBannerWatched, onBannerFailed;
    engine::RoutineHandle TimeOutIntertitialCoroutine;
    engine::RoutineHandle TimeOutRewardAdsCoroutine;
    engine::RoutineHandle LoadingRewardRetryCoroutine;
    // The rewarded request in progress: granted, and ended (every copy of its callbacks, the
    // fallback interstitial's among them, looks at these).
    std::shared_ptr<bool> _rewardGranted, _rewardOver;
    bool initialized = false;
    int indexIntertitialAdsRetry = 0;
    sdk::analytics::Params allParamsDics;
    UserPropertiesTracker* _tracker = nullptr;

    bool _fullScreen = false;
    bool _bannerAsked = false;   // asked for and not hidden since
    bool _bannerLoaded = false;  // the provider said it has loaded, since the ask
    engine::Subscriptions _providerEvents;
    static inline engine::Handle<AdHelper> instance;
};

}  // namespace Quillon::Utils
