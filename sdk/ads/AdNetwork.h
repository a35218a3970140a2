// The advertising network stand-in: the shape of a mobile ad network's SDK (start with an app
// key and ad units, load, is-ready, show, banner load/hide/destroy, pause, and events that reach
// the game on the main thread through a receiver), serving house adverts of our own songs that
// it draws in the game's window (AdOverlay).
//
//     sdk::ads::AdNetwork::Events().interstitialReady.subscribe(...);
//     sdk::ads::AdNetwork::Init(appKey, sdk::ads::AdUnit::Interstitial);
//     sdk::ads::AdNetwork::LoadInterstitial();       // later: interstitialReady or interstitialLoadFailed
//     if (sdk::ads::AdNetwork::IsInterstitialReady()) sdk::ads::AdNetwork::ShowInterstitial();
//
// How it answers comes from AdSettings: the command line's --ads (watch, fail, silent) and
// --ads-settings FILE are read when the network is first used; a file that cannot be read or
// is damaged then leaves the defaults in force, with one error naming the file. Latencies
// count on the frame clock (virtual in a headless run), and every draw of the fill comes from a
// generator seeded by the settings, so a headless run answers the same way every time.
//
// The flows, with the default settings:
//   interstitial  LoadInterstitial → (load latency) ready, or load failed when the fill draw
//                 finds nothing; ShowInterstitial of a ready one → opened, show succeeded, and the
//                 poster over the game until its close button (after close_after_sec) is
//                 tapped → closed. A show without a ready advert → show failed.
//   rewarded      started by Init: (load latency) availability changed true, or a retry 5 s
//                 later; ShowRewardedVideo → availability false, opened, started; after
//                 length_sec ended, and the close button; the close → rewarded and closed in the
//                 settings' order; then the next video loads.
//   banner        LoadBanner → (load latency) loaded, and the strip shows at the top or bottom,
//                 at the adaptive height of the screen (BannerHeight_px); HideBanner hides it,
//                 DestroyBanner removes it; a tap on it → clicked.
// Before Init of a unit (or with an empty app key) its loads fail with 508, "Init failure".
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "sdk/ads/AdSettings.h"

namespace sdk::ads {

enum class AdUnit { Interstitial, RewardedVideo, Banner };
enum class BannerPosition { Top, Bottom };

struct BannerSize {
    int width = 320;
    int height = 50;
    std::string description = "BANNER";
};

// What a watched video rewards, as the network's placement describes it.
struct Placement {
    std::string name = "DefaultRewardedVideo";
    std::string rewardName = "Unlock";
    int rewardAmount = 1;
};

// The receiver of the network's events.
struct AdEvents {
    engine::Event<> interstitialReady;
    engine::Event<const AdError&> interstitialLoadFailed;
    engine::Event<> interstitialShowSucceeded;
    engine::Event<const AdError&> interstitialShowFailed;
    engine::Event<> interstitialClicked;
    engine::Event<> interstitialOpened;
    engine::Event<> interstitialClosed;
    engine::Event<> interstitialRewarded;

    engine::Event<> rewardedVideoOpened;
    engine::Event<> rewardedVideoClosed;
    engine::Event<bool> rewardedVideoAvailabilityChanged;
    engine::Event<> rewardedVideoStarted;
    engine::Event<> rewardedVideoEnded;
    engine::Event<const Placement&> rewardedVideoRewarded;
    engine::Event<const AdError&> rewardedVideoShowFailed;
    engine::Event<> rewardedVideoClicked;

    engine::Event<> bannerLoaded;
    engine::Event<const AdError&> bannerLoadFailed;
    engine::Event<> bannerClicked;
    engine::Event<> bannerLeftApplication;
    engine::Event<> bannerScreenDismissed;
    engine::Event<> bannerScreenPresented;
};

class AdNetwork {
public:
    static AdEvents& Events();

    // ---- the SDK's calls ----
    static void SetClientSideCallbacks(bool on);
    // The device's advertising id.
    static std::string GetAdvertiserId();
    // Checks what the integration needs and logs it.
    static void ValidateIntegration();
    static std::string PluginVersion();
    static void SetUserId(const std::string& userId);
    // Starts one ad unit with the app key (each unit once; a second start only logs).
    static void Init(const std::string& appKey, AdUnit unit);

    static bool IsInterstitialReady();
    static void LoadInterstitial();
    static void ShowInterstitial();

    static bool IsRewardedVideoAvailable();
    static void ShowRewardedVideo();

    static void LoadBanner(const BannerSize& size, BannerPosition position, const std::string& placementName = "");
    static void HideBanner();
    static void DestroyBanner();

    // The game's activity pauses or resumes (the network keeps showing what it shows).
    static void OnApplicationPause(bool paused);

    // ---- the stand-in ----
    // Replaces the settings (the command line's are then not read).
    static void Configure(const AdSettings& settings);
    static const AdSettings& Settings();
    // A full-screen advert covers the game.
    static bool IsShowing();
    // The banner strip's height in device pixels on this screen: 32, 50 or 90 density-
    // independent units, by how many of them the screen is high (the adaptive banner rule).
    static int BannerHeight_px();
    // Forgets every unit, advert, pending event and setting; the settings are read again.
    static void ResetForTests();
};

}  // namespace sdk::ads
