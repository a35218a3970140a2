// Sections: start-up · interstitials · rewarded videos · banners.
#include "ads/AdsIronSource.h"

#include <exception>
#include <stdexcept>

#include "ads/AdHelper.h"
#include "engine/core/Log.h"
#include "sdk/ads/AdNetwork.h"
#include "services/GameInitialManager.h"
#include "services/UserPropertiesTracker.h"
#include "utils/DebugLog.h"

namespace Quillon::Utils {
namespace {

using sdk::ads::AdNetwork;

void log(const std::string& text) { Development::Log(text); }

// The build settings the adapter reads; the defaults when there are none.
InitialSettingData settings() {
    // Returns a copy, so that Initialize keeps the same settings across its waits, even if the
    // manager goes meanwhile.
    const GameInitialManager* start = GameInitialManager::Live();
    const InitialSettingData* data = start ? start->InitSettingData() : nullptr;
    return data ? *data : InitialSettingData{};
}

std::string errorText(const sdk::ads::AdError& e) {
    return std::to_string(e.code) + ", description : " + e.description;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------

engine::Routine AdsIronSource::Initialize(std::string keyIronsource, UserPropertiesTracker* userPropertiesTracker) {
    // Stored first, because each of the start methods below passes it to the network's Init.
    APP_KEY = keyIronsource;
    Development::Log("Ads - Initializing IronSource:", engine::LogLevel::Warning);
    initialized = false;
    const InitialSettingData build = settings();
    // Guards the start-up as a whole: a throw skips the remaining steps, so initialized stays
    // false and the tracker gets no user id.
    try {
        AdNetwork::SetClientSideCallbacks(true);
        const std::string advertiserId = AdNetwork::GetAdvertiserId();
        log("Ads - IronSource Advertiser Id : " + advertiserId);
        log("Ads - IronSource validateIntegration");
        AdNetwork::ValidateIntegration();
        log("Ads - IronSource plug-in version " + AdNetwork::PluginVersion());
        log("Ads - IronSource Init");
        AdNetwork::SetUserId(advertiserId);
        startInterstitials();
        if (build.is_banner_active) startBanners();
        // With this setting on, rewarded videos are not started here but at the end of the
        // routine, after both one-second waits.
        if (build.is_intertitial_reward_active) engine::Log::info("Ads init notthing");
        else startRewardedVideos();
        OnEnabled();
        initialized = true;
        if (userPropertiesTracker) userPropertiesTracker->SetUID(advertiserId);
    } catch (const std::exception&) {
        // The start-up failed: the adapter stays uninitialised and serves nothing.
    }
    // Raised after a failed start-up too. AdHelper builds its lists only when every provider has
    // reported, so a silent adapter would also hold back the others.
    OnInitialized.raise();

    co_await engine::waitSeconds(1);
    try {
        // Preloads the first interstitial without showing it, so that a later ShowInterstitial can
        // find one ready.
        requestInterstitial(false);
    } catch (const std::exception&) {
    }
    if (build.is_intertitial_reward_active) {
        co_await engine::waitSeconds(1);
        startRewardedVideos();
    }
}

void AdsIronSource::OnApplicationPaused(bool isPaused) {
    // An exception from the plug-in ends here; otherwise it would break AdHelper's loop before the
    // remaining providers heard of the pause.
    try {
        AdNetwork::OnApplicationPause(isPaused);
    } catch (const std::exception&) {
    }
}

void AdsIronSource::startInterstitials() {
    // Runs once per adapter. A second pass would subscribe again, and each network event would
    // then be raised twice.
    if (isInitInterstitialAds) return;
    isInitInterstitialAds = true;
    AdNetwork::Init(APP_KEY, sdk::ads::AdUnit::Interstitial);
    sdk::ads::AdEvents& e = AdNetwork::Events();
    _sdkEvents += e.interstitialReady.subscribe([this] {
        log("Ads - IronSource interstitial ready");
        // Cleared before showing, since the load is over whatever happens to the advert. Only a
        // load asked for by ShowInterstitial is shown here; a preload stays ready for the next
        // ask.
        requestingInterstitial = false;
        if (showingInterstitial) showLoadedInterstitial();
        OnInterstitialRequestSuccess.raise();
    });
    _sdkEvents += e.interstitialLoadFailed.subscribe([this](const sdk::ads::AdError& error) {
        log("Ads - IronSource interstitial not loaded, code: " + errorText(error));
        ++nInterstitialAttempts;
        // The first and second failure load again at once, and the third gives up. During the
        // retries requestingInterstitial stays true, so ShowInterstitial starts no load of its
        // own.
        if (nInterstitialAttempts > MAX_INTERSTITIAL_ATTEMPTS - 1) {
            // Three loads have failed: this request is over.
            showingInterstitial = false;
            requestingInterstitial = false;
        } else {
            AdNetwork::LoadInterstitial();
        }
        // Raised for every failed load, retried or not, so AdHelper may hear of up to three
        // failures from one request.
        OnInterstitialRequestFailed.raise();
    });
    _sdkEvents += e.interstitialShowSucceeded.subscribe([this] {
        log("Ads - IronSource interstitial shown");
        OnInterstitialShowSuccess.raise();
    });
    _sdkEvents += e.interstitialShowFailed.subscribe([this](const sdk::ads::AdError& error) {
        log("Ads - IronSource interstitial not shown, code :  " + errorText(error));
        OnInterstitialShowFailed.raise();
        // The advert that failed is not tried again; a new one is loaded and kept for the next
        // ask.
        requestInterstitial(false);
    });
    _sdkEvents += e.interstitialClicked.subscribe([this] {
        log("Ads - IronSource interstitial clicked");
        OnInterstitialClicked.raise();
    });
    _sdkEvents += e.interstitialOpened.subscribe([] { log("Ads - IronSource interstitial opened"); });
    _sdkEvents += e.interstitialClosed.subscribe([this] {
        log("Ads - IronSource interstitial closed");
        OnInterstitialClosed.raise();
        requestInterstitial(false);  // the next one, preloaded
    });
    _sdkEvents += e.interstitialRewarded.subscribe([this] {
        log("Ads - IronSource interstitial rewarded");
        OnInterstitialRewareded.raise();
    });
}

// ---------------------------------------------------------------------------------------
// Interstitials
// ---------------------------------------------------------------------------------------

void AdsIronSource::ShowInterstitial() {
    // A load under way will show it (or fail).
    if (showingInterstitial || requestingInterstitial) return;
    // Usually the advert preloaded after start-up or after the last close. It is shown without a
    // new load.
    if (AdNetwork::IsInterstitialReady()) {
        showingInterstitial = false;
        showLoadedInterstitial();
        return;
    }
    requestInterstitial(true);
}

// Starts a load with a fresh count of attempts. showWhenLoaded decides what the ready handler
// does: true shows the advert as soon as it arrives, false keeps it. The flags are set before the
// load call, so an answer given inside it already sees them.
void AdsIronSource::requestInterstitial(bool showWhenLoaded) {
    nInterstitialAttempts = 0;
    showingInterstitial = showWhenLoaded;
    requestingInterstitial = true;
    AdNetwork::LoadInterstitial();
}

void AdsIronSource::showLoadedInterstitial() {
    // Only for the error line when no helper exists; the advert is shown either way.
    AdHelper::Instance();
    // Cleared so that the next preload is not shown by itself when it arrives.
    showingInterstitial = false;
    try {
        AdNetwork::ShowInterstitial();
        OnInterstitialClicked.raise();
    } catch (const std::exception&) {
        // A throw from the plug-in counts as a failed request, which lets AdHelper try the next
        // provider and run the failure callback.
        OnInterstitialRequestFailed.raise();
    }
}

// ---------------------------------------------------------------------------------------
// Rewarded videos
// ---------------------------------------------------------------------------------------

void AdsIronSource::startRewardedVideos() {
    // Initialize can reach this method from two places, depending on the build setting; the guard
    // keeps the subscriptions single.
    if (isInitRewardVideoAds) return;
    isInitRewardVideoAds = true;
    AdNetwork::Init(APP_KEY, sdk::ads::AdUnit::RewardedVideo);
    sdk::ads::AdEvents& e = AdNetwork::Events();
    _sdkEvents += e.rewardedVideoOpened.subscribe([this] {
        log("Ads - IronSource rewarded video opened");
        OnRewardVideoOpened.raise();
    });
    _sdkEvents += e.rewardedVideoClosed.subscribe([this] {
        log("Ads - IronSource rewarded video closed");
        OnRewardVideoClosed.raise();
    });
    // The new state is only logged. ShowRewardVideo asks the network afresh at the moment of
    // showing.
    _sdkEvents += e.rewardedVideoAvailabilityChanged.subscribe([this](bool available) {
        log(std::string("Ads - IronSource rewarded video ready = ") + (available ? "True" : "False"));
        OnRewardedVideoAvailabilityChanged.raise();
    });
    _sdkEvents += e.rewardedVideoStarted.subscribe([this] {
        log("Ads - IronSource rewarded video started");
        OnRewardedVideoAdStarted.raise();
    });
    _sdkEvents += e.rewardedVideoEnded.subscribe([this] {
        log("Ads - IronSource rewarded video ended");
        OnRewardedVideoAdEnded.raise();
    });
    // The placement's amount and name go to the log only. What the player gets is decided by the
    // callback given to AdHelper::ShowRewardVideo.
    _sdkEvents += e.rewardedVideoRewarded.subscribe([this](const sdk::ads::Placement& placement) {
        log("Ads - IronSource rewarded video rewarded: amount = " + std::to_string(placement.rewardAmount) +
            " name = " + placement.rewardName);
        OnRewardedVideoAdRewarded.raise();
    });
    _sdkEvents += e.rewardedVideoShowFailed.subscribe([this](const sdk::ads::AdError& error) {
        log("Ads - IronSource rewarded video failed, code :  " + errorText(error));
        OnRewardedVideoAdShowFailed.raise();
    });
    _sdkEvents += e.rewardedVideoClicked.subscribe([this] {
        log("Ads - IronSource rewarded video clicked");
        OnRewardedVideoAdClicked.raise();
    });
}

bool AdsIronSource::IsRewardVideoAvailable() const { return AdNetwork::IsRewardedVideoAvailable(); }

void AdsIronSource::ShowRewardVideo() {
    if (!AdNetwork::IsRewardedVideoAvailable()) {
        // Raised inside the call, before it returns. AdHelper has to be ready for that, and so
        // sets its flag and index before asking.
        OnRewardedVideoAdShowFailed.raise();
        return;
    }
    try {
        AdNetwork::ShowRewardedVideo();
    } catch (const std::exception&) {
        // A throw takes the same path as a missing video: the next provider, then the interstitial
        // fallback.
        OnRewardedVideoAdShowFailed.raise();
    }
}

// ---------------------------------------------------------------------------------------
// Banners
// ---------------------------------------------------------------------------------------

void AdsIronSource::startBanners() {
    // Reached only when the build settings turn banners on; the guard keeps each event subscribed
    // once.
    if (isIniBannerAds) return;
    isIniBannerAds = true;
    AdNetwork::Init(APP_KEY, sdk::ads::AdUnit::Banner);
    sdk::ads::AdEvents& e = AdNetwork::Events();
    _sdkEvents += e.bannerLoaded.subscribe([this] {
        log("Ads - IronSource banner loaded");
        OnBannerAdLoaded.raise();
    });
    _sdkEvents += e.bannerClicked.subscribe([this] {
        log("Ads - IronSource banner click");
        OnBannerAdClicked.raise();
    });
    // This event and the two after it are logged and passed on, but AdHelper's handlers for them
    // do nothing.
    _sdkEvents += e.bannerLeftApplication.subscribe([this] {
        log("Ads - IronSource banner left");
        OnBannerAdLeftApplication.raise();
    });
    _sdkEvents += e.bannerScreenDismissed.subscribe([this] {
        log("Ads - IronSource banner dissmiss");
        OnBannerAdScreenDismissed.raise();
    });
    _sdkEvents += e.bannerScreenPresented.subscribe([this] {
        log("Ads - IronSource banner present");
        OnBannerAdScreenPresented.raise();
    });
}

void AdsIronSource::ShowbannerAds(const AdsBannerSize& size, AdsBannerPosition position) {
    // No placement: showBanner turns the null pointer into an empty name for the network.
    showBanner(size, position, nullptr);
}

void AdsIronSource::ShowBannerAdsPlacement(const AdsBannerSize& size, AdsBannerPosition position,
                                           const std::string& placementName) {
    showBanner(size, position, &placementName);
}

// The common path of both banner calls. placementName is read only during the call, so the
// caller's string need not live longer.
void AdsIronSource::showBanner(const AdsBannerSize& size, AdsBannerPosition position, const std::string* placementName) {
    AdHelper::Instance();
    log("[AdsIronSource] show banner");
    try {
        // AdHelper's 350 by 100 arrives as {350, 100, "CUSTOM"}; a preset such as SMART arrives as
        // {0, 0, "SMART"}, and its description tells the network which one is meant.
        const sdk::ads::BannerSize sdkSize{size.Width(), size.Height(), size.Description()};
        // Anything other than TOP is placed at the bottom.
        const auto side = position == AdsBannerPosition::TOP ? sdk::ads::BannerPosition::Top : sdk::ads::BannerPosition::Bottom;
        AdNetwork::LoadBanner(sdkSize, side, placementName ? *placementName : std::string());
    } catch (const std::exception&) {
        // A throw while asking is reported as a failed load, which runs the banner failure
        // callback stored in AdHelper.
        OnBannerAdLoadFailed.raise();
    }
}

void AdsIronSource::HideBannerAds() { AdNetwork::HideBanner(); }
void AdsIronSource::DestroyBannerAds() { AdNetwork::DestroyBanner(); }

// Throws whenever it is called, so a caller must be ready to catch. AdHelper::IsBannerReady
// answers true by itself and does not come here.
bool AdsIronSource::IsBannerReady() const { throw std::logic_error("AdsIronSource.IsBannerReady is not implemented"); }

}  // namespace Quillon::Utils
