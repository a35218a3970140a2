// Sections: the instance and start-up · interstitials · rewarded videos · banners · queries.
#include "ads/AdHelper.h"

#include "ads/AdsIronSource.h"
#include "ads/BannerViewController.h"
#include "audio/AppAudioController.h"
#include "engine/core/Log.h"
#include "services/AnalyticsEventConst.h"
#include "services/UserPropertiesTracker.h"
#include "utils/DebugLog.h"

namespace Quillon::Utils {
namespace ev = AnalyticsEventConst;

namespace {

void log(const std::string& text) { Development::Log(text); }

const char* truth(bool b) { return b ? "True" : "False"; }

// The map is filled on first use and again whenever it is found empty, so a lookup finds at least
// the default maker.
std::map<std::string, AdHelper::ProviderMaker>& makers() {
    static std::map<std::string, AdHelper::ProviderMaker> m;
    if (m.empty()) m[AdsIronSource::NAME] = [] { return std::make_unique<AdsIronSource>(); };
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The instance and start-up
// ---------------------------------------------------------------------------------------

AdHelper* AdHelper::Instance() {
    AdHelper* live = instance.get();
    if (!live) engine::Log::error("Adhelper instance is null, is this an error?");
    return live;
}

// Going through makers() puts the default in first. A maker set for the same name then replaces
// it, and one for another name stands beside it. Initialize reads the map once, so a maker set
// after that has no effect on this helper.
void AdHelper::SetProviderMaker(const std::string& name, ProviderMaker maker) { makers()[name] = std::move(maker); }

// Clearing alone would do, since the next use refills the map; the second call puts the default
// back at once.
void AdHelper::ResetProviderMakers() {
    makers().clear();
    makers();
}

// A second helper asks for its own destruction and leaves the handle alone, so the providers and
// requests of the first carry on undisturbed.
void AdHelper::awake() {
    if (AdHelper* live = instance.get(); live && live != this) {
        engine::GameObject::destroy(this);
        return;
    }
    instance.reset(this);
    allParamsDics.Reserve(3);
}

void AdHelper::onDestroy() {
    // The providers' notifications must not reach a helper that is going.
    _providerEvents.reset();
    // Gives the game its sound back if the helper goes while an advert shows; otherwise it does
    // nothing.
    fullScreen(false);
    // A duplicate turned away in awake is destroyed too, and must not clear the handle that points
    // to the first helper.
    if (instance.get() == this) instance.reset();
}

void AdHelper::onApplicationPause(bool paused) {
    for (auto& [name, provider] : adsProvidersMap) provider->OnApplicationPaused(paused);
}

// Works once per helper; later calls return at once, even with another key. All providers are made
// before any is started, because onProviderInitialized compares its count with the size of the
// map: a provider reporting while the map was half filled would have the lists made too early.
void AdHelper::Initialize(const std::string& keyIronsource, UserPropertiesTracker* userPropertiesTracker) {
    if (initialized) return;
    initialized = true;
    if (!adsProvidersMap.empty()) return;
    for (const std::string& name : adsProviders) {
        // A name listed twice gets one provider.
        if (adsProvidersMap.count(name)) continue;
        const auto maker = makers().find(name);
        // A name without a maker, or whose maker returns null, gets no map entry.
        // onProviderInitialized logs it later as not used.
        if (maker != makers().end() && maker->second)
            if (std::unique_ptr<AdsProvider> provider = maker->second()) adsProvidersMap[name] = std::move(provider);
    }
    // Zeroed before the first start, so that a report made during a start is counted.
    nInitializedAdsProviders = 0;
    for (auto& [name, provider] : adsProvidersMap) {
        // The handlers are in place before the provider starts, so nothing it raises while
        // starting is lost.
        subscribe(*provider);
        // The tracker goes on to the providers: the network adapter records the advertiser
        // id as the user id.
        startRoutine(provider->Initialize(keyIronsource, userPropertiesTracker));
    }
}

// Ties the notifications of one provider to the flows. The handlers capture this helper, so their
// subscriptions are kept in _providerEvents, which onDestroy drops. They are not told which
// provider spoke: the flows go by iInterstitalProvider and iRewardVideoProvider instead.
void AdHelper::subscribe(AdsProvider& p) {
    _providerEvents += p.OnInitialized.subscribe([this] { onProviderInitialized(); });
    _providerEvents += p.OnInterstitialRequest.subscribe([this] {
        log("Ads - OnInterstitialRequest");
        raise(ev::fullads_request_fail, {{"Error", std::string("Request fail")}});
    });
    _providerEvents += p.OnInterstitialRequestFailed.subscribe([this] { onInterstitialFailed(); });
    _providerEvents += p.OnInterstitialRequestSuccess.subscribe([this] {
        log("Ads - OnInterstitialRequestSuccess");
        raise(ev::fullads_request_finish);
    });
    _providerEvents += p.OnInterstitialShowSuccess.subscribe([this] { onInterstitialShown(); });
    _providerEvents += p.OnInterstitialShowFailed.subscribe([this] { onInterstitialShowFailed(); });
    _providerEvents += p.OnInterstitialClosed.subscribe([this] { onInterstitialClosed(); });
    _providerEvents += p.OnInterstitialRewareded.subscribe([] { log("Ads - OnInterstitialRewareded"); });
    _providerEvents += p.OnInterstitialClicked.subscribe([] { log("Ads - OnInterstitialClicked"); });
    _providerEvents += p.OnRewardVideoOpened.subscribe([this] { onRewardVideoOpened(); });
    _providerEvents += p.OnRewardVideoClosed.subscribe([this] { onRewardVideoClosed(); });
    _providerEvents += p.OnRewardedVideoAvailabilityChanged.subscribe(
        [] { log("Ads - OnRewardedVideoAvailabilityChanged"); });
    _providerEvents += p.OnRewardedVideoAdStarted.subscribe([this] { onRewardVideoStarted(); });
    _providerEvents += p.OnRewardedVideoAdEnded.subscribe([this] { onRewardVideoEnded(); });
    _providerEvents += p.OnRewardedVideoAdRewarded.subscribe([this] { onRewardVideoRewarded(); });
    _providerEvents += p.OnRewardedVideoAdShowFailed.subscribe([this] { onRewardVideoShowFailed(); });
    _providerEvents += p.OnRewardedVideoAdClicked.subscribe([this] {
        log("Ads - OnRewardVideoClicked");
        sdk::analytics::Params params{{"reward", std::string(ConvertTypeReward(typeReward))}};
        raise(ev::videoads_click, params);
        count(&UserPropertiesTracker::AddRewardVideoClickCount);
    });
    _providerEvents += p.OnBannerOpen.subscribe([] {});
    // The callback stays stored, so it runs for each notification until the next banner request
    // replaces it.
    _providerEvents += p.OnBannerWatched.subscribe([this] {
        if (onBannerWatched) onBannerWatched();
    });
    // Each load notification counts as one show. The flag is kept for a layout that does not exist
    // yet; TellBannerLayout passes it on later.
    _providerEvents += p.OnBannerAdLoaded.subscribe([this] {
        raise(ev::bannerads_show);
        count(&UserPropertiesTracker::AddBannerAdsShowCount);
        _bannerLoaded = true;
        if (BannerViewController* layout = BannerViewController::GetInstance()) layout->_OnBannerLoaded();
    });
    _providerEvents += p.OnBannerAdClicked.subscribe([this] {
        log("Ads - OnBannerAdClicked");
        raise(ev::bannerads_click);
        count(&UserPropertiesTracker::AddBannerAdsClickCount);
    });
    _providerEvents += p.OnBannerAdLoadFailed.subscribe([this] {
        if (onBannerFailed) onBannerFailed();
    });
    _providerEvents += p.OnBannerAdLeftApplication.subscribe([] {});
    _providerEvents += p.OnBannerAdScreenDismissed.subscribe([] {});
    _providerEvents += p.OnBannerAdScreenPresented.subscribe([] {});
}

// Counts the reports and makes the lists when the count equals the number of providers. With two
// providers the first report gives 1 and returns, the second gives 2 and goes on; a third would
// give 3 and change nothing.
void AdHelper::onProviderInitialized() {
    ++nInitializedAdsProviders;
    // The lists are made once, when the last provider has reported.
    if (nInitializedAdsProviders != static_cast<int>(adsProvidersMap.size())) return;
    // Goes through adsProviders and not the map, which is sorted by name, so that the lists keep
    // the priority order.
    for (const std::string& name : adsProviders) {
        const auto it = adsProvidersMap.find(name);
        if (it == adsProvidersMap.end()) {
            log("Ads - Ads provider " + name + " won't be used");
            continue;
        }
        // Readiness is asked only here: a provider that is not ready now stays out of that list.
        // One provider may be in both. The lists hold plain pointers; adsProvidersMap owns the
        // providers and must keep them as long as the lists are used.
        if (it->second->IsInterstitialReady()) interstitialProviders.push_back(it->second.get());
        if (it->second->IsRewardVideoReady()) rewardVideoProviders.push_back(it->second.get());
    }
}

// ---------------------------------------------------------------------------------------
// Interstitials
// ---------------------------------------------------------------------------------------

AdsProvider* AdHelper::currentInterstitialProvider() const {
    // The index may run past the end, since onInterstitialFailed raises it without a check; null
    // then means that no provider is left to try.
    return iInterstitalProvider >= 0 && iInterstitalProvider < InterstitialProviderCount()
               ? interstitialProviders[iInterstitalProvider]
               : nullptr;
}

// Stores the callbacks, starts the time-out and asks the first provider. The outcome comes later
// through the provider's notifications or the time-out. The rewarded flow uses this too, with its
// own callbacks and the type NoRewardCallIntertitial, which other methods test to tell a fallback
// from an ordinary interstitial.
void AdHelper::ShowInterstitial(Action successCallback, Action failCallback, ClickShowAdsType type) {
    log("Ads - Trigger interstitial");
    raise(ev::fullads_enter);
    clickShowAdsType = type;
    onIntertitialFailed = std::move(failCallback);
    onIntertitialWatched = std::move(successCallback);
    indexIntertitialAdsRetry = 0;
    // An earlier request's time-out keeps running.
    TimeOutIntertitialCoroutine = startRoutine(TimeOutIntertitial());
    // Neither callback runs in this case: the time-out started above also ends quietly when the
    // list is empty.
    if (interstitialProviders.empty()) {
        log("Ads - There is no interstitial provider");
        return;
    }
    raise(ev::fullads_click);
    count(&UserPropertiesTracker::AddInterstitialClickCount);
    raise(ev::fullads_request);
    // Set before the ask, because a failure reported during the call moves on from this index.
    iInterstitalProvider = 0;
    interstitialProviders.front()->ShowInterstitial();
    raise(ev::fullads_user_all_show);
}

// One wait and one further ask; it starts itself again while retries remain. The counter reads 1,
// 2 and 3 after the first three waits, each within the limit of 3, and 4 after the fourth, which
// ends in the failure report.
engine::Routine AdHelper::TimeOutIntertitial() {
    co_await engine::waitSeconds(kTimeOut_sec);
    // Without a provider there is nobody to ask again, and (as for the request itself) nothing
    // to report: the time-out ends.
    if (interstitialProviders.empty()) co_return;
    // Each retry begins again at the first provider, even if failures had moved the index further.
    iInterstitalProvider = 0;
    ++indexIntertitialAdsRetry;
    interstitialProviders.front()->ShowInterstitial();
    if (indexIntertitialAdsRetry <= NumberRetryIntertitial) {
        TimeOutIntertitialCoroutine = startRoutine(TimeOutIntertitial());
        co_return;
    }
    raise(ev::fullads_fail_load);
    indexIntertitialAdsRetry = 0;
    // Stopped before the callback runs: a callback that makes a new request stores a new time-out
    // in this handle, and a later stop would end that one.
    TimeOutIntertitialCoroutine.stop();
    if (onIntertitialFailed) {
        Action failed = onIntertitialFailed;  // the callback may ask for another advert
        failed();
    }
}

// Moves on to the next provider. With two, the first failure takes the index from 0 to 1 and asks
// the second; the next takes it to 2, where none is left. The time-out is not stopped here, so it
// may still ask again.
void AdHelper::onInterstitialFailed() {
    log("Ads - Cannot open interstitial from ");
    ++iInterstitalProvider;
    // The failure of a rewarded request's fallback ends that request's time-out. (An
    // interstitial of its own failing meanwhile leaves a rewarded request in progress alone:
    // stopping its time-out would leave it in progress for good, and every later rewarded
    // request would be dropped.)
    if (clickShowAdsType == ClickShowAdsType::NoRewardCallIntertitial) {
        // Time-out numbers start at 1, so 0 matches none of them and a wait that still wakes up
        // ends itself.
        indexTimeout = 0;
        TimeOutRewardAdsCoroutine.stop();
    }
    if (AdsProvider* next = currentInterstitialProvider()) {
        log("Ads - Try to open interstitial from " + next->Name());
        next->ShowInterstitial();
    } else {
        log("Ads - Opening interstitial completely failed");
    }
    // Runs even when another provider has just been asked, so the caller may hear of a failure
    // before an advert shows.
    if (onIntertitialFailed) {
        // Called through a copy, because the callback may make or end a request, which overwrites
        // the member while it is running.
        Action failed = onIntertitialFailed;
        failed();
        raise(ev::fullads_fail_load);
    }
}

void AdHelper::onInterstitialShown() {
    log("Ads - OnInterstitialShowSuccess");
    // Without this the time-out would ask for another interstitial while this one shows.
    TimeOutIntertitialCoroutine.stop();
    raise(ev::fullads_show, {{"ClickType", std::string(ConvertTypeClick(clickShowAdsType))}});
    count(&UserPropertiesTracker::AddInterstitialShowCount);
    fullScreen(true);
    OnAdvertEvent.raise("interstitial", "shown");
}

// Ends the retries, but unlike onInterstitialFailed it tries no other provider and runs no
// callback; the outcome goes out through OnAdvertEvent.
void AdHelper::onInterstitialShowFailed() {
    log("Ads - OnInterstitialShowFailed");
    TimeOutIntertitialCoroutine.stop();
    raise(ev::fullads_fail_load);
    OnAdvertEvent.raise("interstitial", "failed");
}

// The sound returns and the full-screen flag is cleared before the callback runs, so the callback
// finds no advert showing.
void AdHelper::onInterstitialClosed() {
    log("Ads - OnInterstitialClosed");
    TimeOutIntertitialCoroutine.stop();
    fullScreen(false);
    // With the index past the end no provider is current: the finish event and its count are left
    // out, but the callback below still runs.
    if (currentInterstitialProvider()) {
        raise(ev::fullads_finish, {{"ClickType", std::string(ConvertTypeClick(clickShowAdsType))}});
        count(&UserPropertiesTracker::AddInterstitialFinishCount);
    }
    OnAdvertEvent.raise("interstitial", "closed");
    // For a rewarded request's fallback this is the wrapper made in ShowRewardVideo, so closing
    // grants the reward. As it stays stored, a second close calls it again, and the wrapper's
    // granted flag stops a second reward.
    if (onIntertitialWatched) {
        Action watched = onIntertitialWatched;  // stays stored
        watched();
    }
}

// Asks directly, with no time-out and no change to the stored callbacks, so those of an earlier
// request still run when this advert closes.
void AdHelper::TestInterstitial() {
    if (interstitialProviders.empty()) {
        log("Ads - There is no interstitial provider");
        return;
    }
    iInterstitalProvider = 0;
    interstitialProviders.front()->ShowInterstitial();
}

// ---------------------------------------------------------------------------------------
// Rewarded videos
// ---------------------------------------------------------------------------------------

AdsProvider* AdHelper::currentRewardVideoProvider() const {
    return iRewardVideoProvider >= 0 && iRewardVideoProvider < RewardVideoProviderCount()
               ? rewardVideoProviders[iRewardVideoProvider]
               : nullptr;
}

void AdHelper::ShowRewardVideo(RewardType type, Action onWatched, Action onFailed) {
    clickShowAdsType = ClickShowAdsType::RewardVideoAds;
    raise(ev::videoads_enter);
    if (openingRewardVideo) return;  // the request in progress keeps its callbacks
    // One grant per request, whatever the providers report: every path to the reward (the
    // rewarded notification, the close, the fallback interstitial's close) calls this one
    // wrapper, and a failure after the grant is not reported.
    auto granted = std::make_shared<bool>(false), over = std::make_shared<bool>(false);
    // Each request has its own pair of flags, shared by all copies of its callbacks. A copy left
    // in the interstitial flow thus still sees that its request was granted or ended.
    _rewardGranted = granted;
    _rewardOver = over;
    onRewardVideoWatched = nullptr;
    if (onWatched)
        onRewardVideoWatched = [granted, over, onWatched = std::move(onWatched)] {
            // The flag is set before the callback runs, so a notification arriving during the
            // callback cannot grant again.
            if (*granted || *over) return;
            *granted = true;
            OnAdvertEvent.raise("rewarded", "granted");
            onWatched();
        };
    onRewardVideoFailed = nullptr;
    if (onFailed)
        onRewardVideoFailed = [granted, over, onFailed = std::move(onFailed)] {
            if (*granted || *over) return;
            onFailed();  // as often as the providers report it
        };
    typeReward = type;
    // The request is stored but not marked as opening, and no callback runs.
    // RewardVideoRequestUnderWay does not count it, and EndRewardVideoRequest can still report it
    // as failed.
    if (rewardVideoProviders.empty()) {
        log("Ads - There is no rewarded video provider");
        return;
    }
    // Set before the ask: onRewardVideoShowFailed falls back to an interstitial only while this is
    // true, and the provider may answer during the call.
    openingRewardVideo = true;
    askRewardVideo();
    // Gives this request's time-out its own number. If the number is 1 and EndRewardVideoRequest
    // raises the member to 2, a wait that wakes with 1 sees the difference and ends.
    ++indexTimeout;
    TimeOutRewardAdsCoroutine = startRoutine(TimeOutRewardAds(indexTimeout));
}

// The list must not be empty, as front() needs an element; both callers check. It neither marks
// the request as opening nor starts a time-out: ShowRewardVideo does that itself.
void AdHelper::askRewardVideo() {
    raise(ev::videoads_click, {{"reward", std::string(ConvertTypeReward(typeReward))}});
    count(&UserPropertiesTracker::AddRewardVideoClickCount);
    log("Ads - Opening rewarded video from " + rewardVideoProviders.front()->Name());
    iRewardVideoProvider = 0;
    rewardVideoProviders.front()->ShowRewardVideo();
}

engine::Routine AdHelper::TimeOutRewardAds(int countIndex) {
    indexTimeout = countIndex;
    co_await engine::waitSeconds(kTimeOut_sec);
    if (indexTimeout != countIndex) co_return;  // a newer time-out, or a failure reset it
    log(std::string("Ads - Loading rewarded video time out ") + truth(openingRewardVideo) + " isOpen " +
        truth(openingRewardVideo) + " callback " + (onRewardVideoFailed ? "Action" : ""));
    raise(ev::fullads_request_fail, {{"Error", std::string("Time out")}});
    if (!openingRewardVideo) co_return;
    // Without a failure callback there is no interstitial fallback, and the request just stops
    // opening.
    if (onRewardVideoFailed) {
        raise(ev::videoads_fail_load);
        // The rewarded callbacks become the interstitial's: closing it grants the reward.
        ShowInterstitial(onRewardVideoWatched, onRewardVideoFailed, ClickShowAdsType::NoRewardCallIntertitial);
    }
    // From here the fallback's own time-out or its full-screen advert keeps the request under way.
    openingRewardVideo = false;
}

void AdHelper::onRewardVideoOpened() {
    log("Ads - OnRewardVideoOpened");
    // Set again because the video may open after the time-out has given up, or from the loading
    // retry; otherwise onRewardVideoRewarded would ignore its reward.
    openingRewardVideo = true;
    TimeOutRewardAdsCoroutine.stop();
    raiseRewarded(ev::videoads_show);
    count(&UserPropertiesTracker::AddRewardVideoShowCount);
    fullScreen(true);
    OnAdvertEvent.raise("rewarded", "shown");
}

void AdHelper::onRewardVideoStarted() {
    log("Ads - OnRewardedVideoAdStarted");
    raiseRewarded(ev::videoads_show);
    count(&UserPropertiesTracker::AddRewardVideoShowCount);
}

// The end of playback grants nothing; the rewarded notification or the close does.
void AdHelper::onRewardVideoEnded() {
    log("Ads - OnRewardedVideoAdEnded");
    TimeOutRewardAdsCoroutine.stop();
    raise(ev::videoads_end);
}

void AdHelper::onRewardVideoRewarded() {
    const AdsProvider* current = currentRewardVideoProvider();
    log("Ads - on reward video watched " + (current ? current->Name() : std::string()));
    TimeOutRewardAdsCoroutine.stop();
    // Ignores a repeated notification, and one that comes after the close, which may already have
    // granted.
    if (!openingRewardVideo) return;
    // Cleared before the callback, so that a new rewarded request made from it is not turned away.
    openingRewardVideo = false;
    if (onRewardVideoWatched) {
        // Taken out of the member first, because the callback may store a new request's wrapper
        // there. A moved-from function has no defined content, hence the explicit null.
        Action watched = std::move(onRewardVideoWatched);
        onRewardVideoWatched = nullptr;
        watched();
    }
    raiseRewarded(ev::videoads_finish);
    count(&UserPropertiesTracker::AddRewardVideoFinishCount);
}

// After a rewarded notification the watched callback is already gone, so closing only restores the
// sound and clears the state.
void AdHelper::onRewardVideoClosed() {
    log("Ads - OnRewardVideoClosed");
    TimeOutRewardAdsCoroutine.stop();
    fullScreen(false);
    OnAdvertEvent.raise("rewarded", "closed");
    // Closing grants when the rewarded notification has not come first.
    if (onRewardVideoWatched) {
        Action watched = std::move(onRewardVideoWatched);
        onRewardVideoWatched = nullptr;
        watched();
    }
    openingRewardVideo = false;
}

// Tries the remaining providers in order, then an interstitial.
void AdHelper::onRewardVideoShowFailed() {
    const AdsProvider* current = currentRewardVideoProvider();
    log("Ads - Cannot open rewarded video from " + (current ? current->Name() : std::string()));
    ++iRewardVideoProvider;
    if (AdsProvider* next = currentRewardVideoProvider()) {
        log("Ads - Try to open rewarded video from " + next->Name());
        next->ShowRewardVideo();
        return;
    }
    // A late failure, after the time-out has already fallen back or the request has ended, must
    // not start another fallback.
    if (!openingRewardVideo) return;
    raise(ev::videoads_fail_load);
    interstitialCheck();
    // Must be false when the loading retry wakes up, since LoadingRewardRetry asks only when no
    // video is being opened.
    openingRewardVideo = false;
}

// Uses the interstitial as fallback where a provider has one ready, and otherwise starts the
// loading retry. With an empty list it does neither.
void AdHelper::interstitialCheck() {
    // Copied: ShowInterstitial may change nothing here, but a provider's answer might.
    const std::vector<AdsProvider*> providers = interstitialProviders;
    for (AdsProvider* provider : providers) {
        if (provider->IsInterstitialReady())
            ShowInterstitial(onRewardVideoWatched, onRewardVideoFailed, ClickShowAdsType::NoRewardCallIntertitial);
        else
            LoadingRewardRetryCoroutine = startRoutine(LoadingRewardRetry());
    }
}

void AdHelper::EndInterstitialRequest() {
    // A rewarded request's fallback is ended by EndRewardVideoRequest, not here.
    if (_fullScreen || clickShowAdsType == ClickShowAdsType::NoRewardCallIntertitial) return;
    if (TimeOutIntertitialCoroutine.running()) log("Ads - Interstitial request ended before it showed");
    TimeOutIntertitialCoroutine.stop();
    indexIntertitialAdsRetry = 0;
    onIntertitialWatched = nullptr;
    onIntertitialFailed = nullptr;
    for (AdsProvider* provider : interstitialProviders) provider->CancelPendingInterstitialShow();
}

// The full-screen flag and the interstitial time-out also serve ordinary interstitials, so this is
// true during one of those as well.
bool AdHelper::RewardVideoRequestUnderWay() const {
    return openingRewardVideo || _fullScreen || TimeOutIntertitialCoroutine.running() ||
           LoadingRewardRetryCoroutine.running();
}

void AdHelper::EndRewardVideoRequest(const char* outcome) {
    // The flag does not exist before the first rewarded request, and is already set when the
    // request was ended before. It is set before the event goes out, so a listener that calls this
    // again changes nothing.
    if (!_rewardOver || *_rewardOver) return;
    *_rewardOver = true;
    if (!*_rewardGranted) OnAdvertEvent.raise("rewarded", outcome);
    log(std::string("Ads - Rewarded request ended: ") + (*_rewardGranted ? "granted" : outcome));
    onRewardVideoWatched = nullptr;
    onRewardVideoFailed = nullptr;
    openingRewardVideo = false;
    ++indexTimeout;  // a time-out still on its way finds itself outdated
    TimeOutRewardAdsCoroutine.stop();
    LoadingRewardRetryCoroutine.stop();
    // The type tells whether the interstitial callbacks belong to this request; those of an
    // ordinary interstitial are left alone.
    if (clickShowAdsType == ClickShowAdsType::NoRewardCallIntertitial) {
        // Its fallback interstitial is asked for no more.
        TimeOutIntertitialCoroutine.stop();
        onIntertitialWatched = nullptr;
        onIntertitialFailed = nullptr;
    }
}

// Asks once more with the callbacks still stored. openingRewardVideo stays false until the video
// opens, so if no provider can show it, onRewardVideoShowFailed returns early and no second retry
// follows.
engine::Routine AdHelper::LoadingRewardRetry() {
    co_await engine::waitSeconds(kLoadingRetry_sec);
    log("Ads - Loading rewarded video time out 20 ");
    if (!openingRewardVideo && !rewardVideoProviders.empty()) askRewardVideo();
}

// ---------------------------------------------------------------------------------------
// Banners
// ---------------------------------------------------------------------------------------

void AdHelper::ShowBannerAds(RewardType, AdsBannerPosition position, Action onWatched, Action onFailed) {
    // The reward type plays no part in a banner; the empty placement selects the plain call.
    ShowBannerAdsPlacement(RewardType::Ruby, position, "", std::move(onWatched), std::move(onFailed));
}

void AdHelper::ShowBannerAdsPlacement(RewardType, AdsBannerPosition position, const std::string& placement,
                                      Action onWatched, Action onFailed) {
    onBannerWatched = std::move(onWatched);
    onBannerFailed = std::move(onFailed);
    iRewardVideoProvider = 0;
    _bannerAsked = true;
    // Cleared before the provider is asked, so a load reported during the call is not wiped out.
    _bannerLoaded = false;
    if (BannerViewController* layout = BannerViewController::GetInstance()) layout->ShowBanner();
    // The layout has already been told to show the banner, and neither callback runs.
    if (rewardVideoProviders.empty()) {
        log("Ads - There is no banner provider");
        return;
    }
    const AdsBannerSize size(350, 100);
    if (placement.empty()) rewardVideoProviders.front()->ShowbannerAds(size, position);
    else rewardVideoProviders.front()->ShowBannerAdsPlacement(size, position, placement);
}

// _bannerLoaded may stay true; TellBannerLayout also checks _bannerAsked, and the next request
// clears it.
void AdHelper::HideBannerAds() {
    _bannerAsked = false;
    if (!rewardVideoProviders.empty()) rewardVideoProviders.front()->HideBannerAds();
    if (BannerViewController* layout = BannerViewController::GetInstance()) layout->_OnBannerHide();
}

// Repeats the calls in the order a layout present from the start would have had them: asked for,
// then loaded.
void AdHelper::TellBannerLayout(BannerViewController& layout) const {
    if (_bannerAsked) layout.ShowBanner();
    if (_bannerAsked && _bannerLoaded) layout._OnBannerLoaded();
}

// ---------------------------------------------------------------------------------------
// Queries and the advert's sound
// ---------------------------------------------------------------------------------------

bool AdHelper::RewardVideoAvailable() const {
    // Asks the providers now, while the list itself reflects their readiness at start-up.
    for (const AdsProvider* p : rewardVideoProviders)
        if (p->IsRewardVideoAvailable()) return true;
    return false;
}

bool AdHelper::CanShowInterstitial() {
    // Called only for the error line it logs when there is no helper; the answer does not depend
    // on it.
    Instance();
    return true;
}

// Null for an unknown name. The map keeps ownership, so the caller must not delete the provider.
AdsProvider* AdHelper::GetAdsProvider(const std::string& name) const {
    const auto it = adsProvidersMap.find(name);
    return it == adsProvidersMap.end() ? nullptr : it->second.get();
}

// Answers by whether an interstitial is ready, not by the provider's report that it has started.
bool AdHelper::IsAdsProviderInitialized(const std::string& name) const {
    const AdsProvider* p = GetAdsProvider(name);
    return p && p->IsInterstitialReady();
}

void AdHelper::fullScreen(bool showing) {
    // Keeps the sound hooks in pairs: a second close, or a close with nothing shown, does not call
    // the finish hook again.
    if (showing == _fullScreen) return;
    _fullScreen = showing;
    // The game's music and effects step aside while an advert plays.
    if (AppAudioController* audio = AppAudioController::Instance()) {
        if (showing) audio->onAdsAudioStart();
        else audio->onAdsAudioFinish();
    }
}

}  // namespace Quillon::Utils
