// Sections: state and settings · start · interstitials · rewarded videos · banners.
#include "sdk/ads/AdNetwork.h"

#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/store/AdvertisingId.h"
#include "engine/render/Renderer.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/ads/HouseCreatives.h"
#include "sdk/common/FrameQueue.h"

namespace sdk::ads {
namespace {

// ---------------------------------------------------------------------------------------
// State and settings
// ---------------------------------------------------------------------------------------

constexpr const char* kVersion = "1.0.0-house";
// The wait counts from the failed answer, not from the request: with a load latency of 1 s, a miss
// asked for at 0 s is known at 1 s and asked again at 6 s.
constexpr double kRewardedRetry_sec = 5;
const AdError kInitFailure{508, "Init failure"};
const AdError kAlreadyShowing{510, "An advert is showing already"};

// One advert per kind is tracked by a pair of flags. The loading flag is set by the request and
// cleared by its queued answer; the ready flag is set by that answer and, for full-screen adverts,
// cleared when the overlay accepts the show.
struct State {
    bool settingsKnown = false;
    AdSettings settings;
    // The 1 here is replaced before any draw: ready() and Configure both seed the generator from
    // the settings.
    std::mt19937 fillDraws{1};
    bool installed = false;
    FrameQueue queue;
    AdEvents events;

    // Indexed by the value of AdUnit, so a new unit needs a further element here.
    bool started[3] = {false, false, false};
    bool clientSideCallbacks = false;
    std::string userId;

    bool interstitialLoading = false;
    bool interstitialReady = false;
    bool rewardedLoading = false;
    bool rewardedAvailable = false;
    bool bannerLoading = false;
    bool bannerLoaded = false;
    BannerPosition bannerPosition = BannerPosition::Bottom;
};

State& S() {
    static State s;
    return s;
}

const char* unitName(AdUnit unit) {
    switch (unit) {
        case AdUnit::Interstitial: return "interstitial";
        case AdUnit::RewardedVideo: return "rewarded video";
        case AdUnit::Banner: return "banner";
    }
    return "?";
}

// The state for calls that need settings or the queue: the first such call settles the settings
// and joins the frame hooks. Events() and the two is-ready queries use S() instead, so subscribing
// or asking installs nothing.
State& ready() {
    State& s = S();
    if (!s.settingsKnown) {
        s.settingsKnown = true;
        s.settings = AdSettings{};  // none configured (the program's start gives the command line's)
        s.fillDraws.seed(s.settings.seed);
    }
    if (!s.installed) {
        s.installed = true;
        // The overlay first: a close tapped this frame is told this frame.
        AdOverlay::install();
        s.queue.install();
    }
    return s;
}

// Callers return on this before they set a loading flag or queue anything, so a silent kind raises
// no event, neither success nor failure.
bool silent(const KindSettings& k) { return k.neverAnswers || S().settings.answer == Answer::Silent; }

// One draw of the fill: does this load find an advert?
bool filled(const KindSettings& k) {
    State& s = S();
    // Dropping 8 of the 32 random bits leaves 0 to 16777215, and dividing by 2^24 gives 0 <= u <
    // 1. A fill of 1 therefore finds an advert on each draw and a fill of 0 on none. For example
    // 0x80000000 becomes 8388608 / 16777216 = 0.5, which is found at a fill of 0.6 but not at 0.5.
    const double u = static_cast<double>(s.fillDraws() >> 8) / static_cast<double>(1u << 24);
    // The number is drawn before the answer is looked at, so a failing network uses up the
    // sequence at the same pace as a watching one.
    return s.settings.answer != Answer::Fail && u < k.fill;
}

bool closesItself() {
    return engine::Engine::headless() && S().settings.answer == Answer::Watch && S().settings.viewerCloses;
}

// Each event of this file is raised from a call handed to this queue, even at delay 0, so that
// results take one path and ResetForTests can drop the ones still waiting.
void later(double delay_sec, std::function<void()> call) { S().queue.schedule(delay_sec, std::move(call)); }

// Rewarded videos load by themselves while their unit runs: after each show, and again a
// while after a load that found nothing.
void loadRewarded() {
    State& s = S();
    const KindSettings& k = s.settings.rewardedVideo;
    // Init, the close of a video and the retry all lead here. The last two tests make a surplus
    // call harmless: there is at most one load under way and one video in stock.
    if (!s.started[static_cast<int>(AdUnit::RewardedVideo)] || silent(k) || s.rewardedLoading || s.rewardedAvailable)
        return;
    s.rewardedLoading = true;
    // Drawn at the request rather than when the latency has passed, so the order of draws follows
    // the order of requests whatever the latencies are.
    const bool found = filled(k);
    later(k.loadLatency_sec, [found] {
        State& now = S();
        // Cleared before the retry is queued, because loadRewarded returns at once while this flag
        // is set. A miss raises no event; listeners hear only of a video that was found.
        now.rewardedLoading = false;
        if (!found) {
            later(kRewardedRetry_sec, loadRewarded);
            return;
        }
        // Set before the event, so that a listener may show the video from its handler.
        now.rewardedAvailable = true;
        now.events.rewardedVideoAvailabilityChanged.raise(true);
    });
}

}  // namespace

AdEvents& AdNetwork::Events() { return S().events; }

// ---------------------------------------------------------------------------------------
// Start
// ---------------------------------------------------------------------------------------

void AdNetwork::SetClientSideCallbacks(bool on) { ready().clientSideCallbacks = on; }
std::string AdNetwork::GetAdvertiserId() { return engine::AdvertisingId::get(); }

void AdNetwork::ValidateIntegration() {
    State& s = ready();
    engine::Log::info("AdNetwork integration: " + std::to_string(HouseCreatives::all().size()) +
                      " house adverts, adverts " + answerName(s.settings.answer) + ", client-side callbacks " +
                      (s.clientSideCallbacks ? "on" : "off"));
}

std::string AdNetwork::PluginVersion() { return kVersion; }
void AdNetwork::SetUserId(const std::string& userId) { ready().userId = userId; }

void AdNetwork::Init(const std::string& appKey, AdUnit unit) {
    State& s = ready();
    const int i = static_cast<int>(unit);
    // The key is only tested for being empty. A refused start leaves the unit unstarted, so a
    // later Init with a key still works.
    if (appKey.empty()) {
        engine::Log::error(std::string("AdNetwork: the ") + unitName(unit) + " unit cannot start without an app key");
        return;
    }
    if (s.started[i]) {
        engine::Log::info(std::string("AdNetwork: the ") + unitName(unit) + " unit has started already");
        return;
    }
    // Must come before loadRewarded, which does nothing for a unit that has not started. The other
    // two units wait for their own load call.
    s.started[i] = true;
    if (unit == AdUnit::RewardedVideo) loadRewarded();
}

// ---------------------------------------------------------------------------------------
// Interstitials
// ---------------------------------------------------------------------------------------

bool AdNetwork::IsInterstitialReady() { return S().interstitialReady; }

void AdNetwork::LoadInterstitial() {
    State& s = ready();
    const KindSettings& k = s.settings.interstitial;
    // A call made during a load gets no answer of its own: the one pending answer serves both.
    if (silent(k) || s.interstitialLoading) return;
    s.interstitialLoading = true;
    const bool started = s.started[static_cast<int>(AdUnit::Interstitial)];
    // An advert already in stock is reported ready again without a draw. A unit that has not
    // started takes no draw either, so such early calls do not shift the sequence.
    const bool found = started && (s.interstitialReady || filled(k));
    // The answer and its error are copied into the queued call, so a Configure during the latency
    // does not change a load already asked for.
    const AdError failure = started ? k.loadFailure : kInitFailure;
    later(k.loadLatency_sec, [found, failure] {
        State& now = S();
        // Cleared before either event, so a handler may call LoadInterstitial again straight away.
        now.interstitialLoading = false;
        if (!found) {
            now.events.interstitialLoadFailed.raise(failure);
            return;
        }
        now.interstitialReady = true;
        now.events.interstitialReady.raise();
    });
}

void AdNetwork::ShowInterstitial() {
    State& s = ready();
    const KindSettings& k = s.settings.interstitial;
    if (silent(k)) return;
    // Configure can switch to Fail while an advert is in stock. The show then fails, and the
    // advert stays ready.
    if (!s.interstitialReady || s.settings.answer == Answer::Fail) {
        const AdError failure = k.showFailure;
        later(0, [failure] { S().events.interstitialShowFailed.raise(failure); });
        return;
    }
    AdOverlay::Show show;
    show.kind = AdOverlay::Kind::Interstitial;
    show.creative = HouseCreatives::next();
    show.duration_sec = s.settings.interstitialCloseAfter_sec;
    show.closesItself = closesItself();
    AdOverlay::Handlers handlers;
    handlers.clicked = [] { later(0, [] { S().events.interstitialClicked.raise(); }); };
    handlers.closed = [] { later(0, [] { S().events.interstitialClosed.raise(); }); };
    // The overlay shows one advert at a time. When it refuses, interstitialReady is left set, so
    // the same advert can be shown later.
    if (!AdOverlay::open(show, std::move(handlers))) {
        later(0, [] { S().events.interstitialShowFailed.raise(kAlreadyShowing); });
        return;
    }
    s.interstitialReady = false;
    later(0, [] { S().events.interstitialOpened.raise(); });
    later(0, [] { S().events.interstitialShowSucceeded.raise(); });
}

// ---------------------------------------------------------------------------------------
// Rewarded videos
// ---------------------------------------------------------------------------------------

bool AdNetwork::IsRewardedVideoAvailable() { return S().rewardedAvailable; }

void AdNetwork::ShowRewardedVideo() {
    State& s = ready();
    const KindSettings& k = s.settings.rewardedVideo;
    if (silent(k)) return;
    if (!s.rewardedAvailable || s.settings.answer == Answer::Fail) {
        const AdError failure = k.showFailure;
        later(0, [failure] { S().events.rewardedVideoShowFailed.raise(failure); });
        return;
    }
    AdOverlay::Show show;
    show.kind = AdOverlay::Kind::RewardedVideo;
    show.creative = HouseCreatives::next();
    show.duration_sec = s.settings.videoLength_sec;
    show.closesItself = closesItself();
    // Read once per show, so both handlers agree: exactly one of them gives the reward even if the
    // settings change during the video. When true the events are queued as ended, rewarded,
    // closed; when false as ended, closed, rewarded.
    const bool rewardedFirst = s.settings.rewardedBeforeClosed;
    AdOverlay::Handlers handlers;
    handlers.ended = [rewardedFirst] {
        later(0, [] { S().events.rewardedVideoEnded.raise(); });
        if (rewardedFirst) later(0, [] { S().events.rewardedVideoRewarded.raise(Placement{}); });
    };
    handlers.closed = [rewardedFirst] {
        later(0, [] { S().events.rewardedVideoClosed.raise(); });
        if (!rewardedFirst) later(0, [] { S().events.rewardedVideoRewarded.raise(Placement{}); });
        later(0, loadRewarded);  // the next video, once this one is gone
    };
    if (!AdOverlay::open(show, std::move(handlers))) {
        later(0, [] { S().events.rewardedVideoShowFailed.raise(kAlreadyShowing); });
        return;
    }
    // This has to be false by the time the close handler asks for the next video, or loadRewarded
    // would take the old one as still in stock.
    s.rewardedAvailable = false;
    later(0, [] { S().events.rewardedVideoAvailabilityChanged.raise(false); });
    later(0, [] { S().events.rewardedVideoOpened.raise(); });
    later(0, [] { S().events.rewardedVideoStarted.raise(); });
}

// ---------------------------------------------------------------------------------------
// Banners
// ---------------------------------------------------------------------------------------

int AdNetwork::BannerHeight_px() {
    // An unknown density counts as 160 dpi, where one density-independent unit is one pixel.
    const float dpi = engine::Device::displayDpi().value_or(160);
    const double screen_px = engine::Renderer::screenHeightPixels();
    // The screen height is compared with 400 and 720 units turned into pixels. At 320 dpi a 1280
    // px screen is above 800 but not above 1440, so it gets 50 units, which is 100 px. At 420 dpi
    // a 2400 px screen is above both 1050 and 1890, so it gets 90 units: 236.25, cut to 236 px.
    const int units = dpi * 400 / 160 >= screen_px ? 32 : (dpi * 720 / 160 >= screen_px ? 50 : 90);
    return static_cast<int>(static_cast<double>(dpi) * units / 160);
}

void AdNetwork::LoadBanner(const BannerSize& size, BannerPosition position, const std::string& placementName) {
    State& s = ready();
    const KindSettings& k = s.settings.banner;
    // The position is stored after this test, so a call made while another load is pending does
    // not move the strip.
    if (silent(k) || s.bannerLoading) return;
    s.bannerLoading = true;
    s.bannerPosition = position;
    const bool started = s.started[static_cast<int>(AdUnit::Banner)];
    // Unlike an interstitial, a loaded banner takes a new draw on each load, since a success puts
    // up the next creative.
    const bool found = started && filled(k);
    const AdError failure = started ? k.loadFailure : kInitFailure;
    later(k.loadLatency_sec, [found, failure] {
        State& now = S();
        now.bannerLoading = false;
        if (!found) {
            now.events.bannerLoadFailed.raise(failure);
            return;
        }
        now.bannerLoaded = true;
        // Turns device pixels into canvas units: 236 px at 2 pixels per unit make 118 units. A
        // scale that is not positive counts as 1, which keeps the division defined.
        const float ppu = engine::Renderer::pixelsPerUnit();
        AdOverlay::showBanner(HouseCreatives::next(), now.bannerPosition == BannerPosition::Top,
                              static_cast<float>(BannerHeight_px()) / (ppu > 0 ? ppu : 1),
                              [] { later(0, [] { S().events.bannerClicked.raise(); }); });
        now.events.bannerLoaded.raise();
    });
}

// Bringing the strip back takes another LoadBanner, because a successful load is the only thing
// here that shows it.
void AdNetwork::HideBanner() { AdOverlay::hideBanner(); }

void AdNetwork::DestroyBanner() {
    S().bannerLoaded = false;
    AdOverlay::hideBanner();
}

void AdNetwork::OnApplicationPause(bool) {}

// ---------------------------------------------------------------------------------------
// The stand-in
// ---------------------------------------------------------------------------------------

void AdNetwork::Configure(const AdSettings& settings) {
    // Uses S(), as ready() would first settle the defaults. Only the settings and the draws
    // change: adverts in stock and answers already queued stay, and the same seed restarts the
    // same sequence.
    State& s = S();
    s.settingsKnown = true;
    s.settings = settings;
    s.fillDraws.seed(settings.seed);
}

const AdSettings& AdNetwork::Settings() { return ready().settings; }
bool AdNetwork::IsShowing() { return AdOverlay::isOpen(); }

void AdNetwork::ResetForTests() {
    State& s = S();
    // The queued calls go first, so none of them can reach the cleared state. Subscriptions to the
    // events are left in place.
    s.queue.clear();
    s.queue.uninstall();
    AdOverlay::reset();
    HouseCreatives::reset();
    s.settingsKnown = false;
    s.settings = AdSettings{};
    // Makes the next ready() install the overlay and the queue again, in that same order.
    s.installed = false;
    for (bool& b : s.started) b = false;
    s.clientSideCallbacks = false;
    s.userId.clear();
    s.interstitialLoading = s.interstitialReady = false;
    s.rewardedLoading = s.rewardedAvailable = false;
    s.bannerLoading = s.bannerLoaded = false;
}

}  // namespace sdk::ads
