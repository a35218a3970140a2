// Sections: start-up and activation · shows · messages.
#include "ads/crosspromotion/InHouseCrossPromotionHelper.h"

#include <algorithm>
#include <exception>

#include "ads/crosspromotion/IPManager.h"
#include "ads/crosspromotion/InHouseCrossPromotionAndroid.h"
#include "ads/crosspromotion/InHouseEventCallback.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/store/AdvertisingId.h"
#include "sdk/crosspromo/InHouseAdsPlugin.h"

namespace Quillon::CrossPromotion {
namespace {

// Runs the cross promotion from start-up to the end of a show. Initialize builds the providers and
// asks for the advertising id; when a non-empty id arrives, onAdvertisingId activates the first
// provider, listens to them all and starts them. Each show stores its completion callback and then
// asks the first provider. Interstitial and rewarded-video results come back by two paths,
// provider events and the plug-in's text messages, and both finish in complete(), which uses up
// the callback so that one show is answered once.
constexpr const char* kLog = "[CrossPromotion: ] ";

bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Start-up and activation
// ---------------------------------------------------------------------------------------

void InHouseCrossPromotionHelper::awake() {
    // Routes the plug-in's text messages, addressed to this method name, into LogEvent.
    onMessage(sdk::crosspromo::kReceiverMethod, [this](const std::string& text) { LogEvent(text); });
}

void InHouseCrossPromotionHelper::start() { engine::SceneManager::dontDestroyOnLoad(&gameObject()); }

// The handlers capture this, so they must be gone before the object is.
void InHouseCrossPromotionHelper::onDestroy() { _providerEvents.reset(); }

void InHouseCrossPromotionHelper::onApplicationPause(bool paused) {
    for (auto& [name, provider] : adsProvidersMap) provider->OnApplicationPaused(paused);
}

const std::string& InHouseCrossPromotionHelper::GetSecretKey() const {
    // The desktop is no iPhone: the Android key.
    return androidSecretKey;
}

// A repeated call leaves the providers as they are but asks for the advertising id again, and so
// runs activation and start again when it arrives.
void InHouseCrossPromotionHelper::Initialize() {
    if (!initialized) {
        initialized = true;
        const bool wanted = std::find(adsProviders.begin(), adsProviders.end(), "Crosspromotion") != adsProviders.end();
        if (adsProvidersMap.empty() && wanted)
            adsProvidersMap["Crosspromotion"] = std::make_unique<InHouseCrossPromotionAndroid>(*this);
        // Follows the order of adsProviders, whose first match becomes the front provider that
        // gets activated and shown. A name with no entry in the map is skipped.
        for (const std::string& name : adsProviders)
            if (const auto it = adsProvidersMap.find(name); it != adsProvidersMap.end())
                interstitialProviders.push_back(it->second.get());
    }
    // The id may arrive after this object has been destroyed; the handle then yields null and the
    // answer is dropped, where a captured this would dangle.
    engine::Handle<InHouseCrossPromotionHelper> self(this);
    engine::AdvertisingId::request([self](const std::string& id, bool, const std::string&) {
        if (InHouseCrossPromotionHelper* live = self.get()) live->onAdvertisingId(id);
    });
}

// Builds the fields in a fixed order, each closed by ';', so a reader finds them by position. With
// the key there are 12 fields; without it 11, and everything after the product name moves up one
// place. The address has its own ';' before the final ";;", so the text ends in three.
std::string InHouseCrossPromotionHelper::activationText(const std::string& adsId, const std::string& address,
                                                         bool withSecretKey) const {
    std::string text;
    auto field = [&text](const std::string& value) { text.append(value).push_back(';'); };
    field(adsId);
    field(engine::Device::bundleId());
    field(engine::Device::appVersion());
    field(engine::Device::productName());
    if (withSecretKey) field(GetSecretKey());
    field(isShowLog ? "True" : "False");
    field(engine::Device::model());
    field(engine::Device::name());
    field(engine::Device::type());
    field(engine::Device::operatingSystem());
    field(engine::Device::systemLanguage());
    field(address);
    return text + ";;";
}

void InHouseCrossPromotionHelper::onAdvertisingId(const std::string& id) {
    advertisingId = id;
    if (advertisingId.empty() || interstitialProviders.empty()) return;  // stays inactive
    std::string address;
    try {
        address = IPManager::GetLocalIPAddress();
    } catch (const std::exception& e) {
        engine::Log::error(std::string(kLog) + e.what());
        return;  // no activation, no start
    }
    // The false matters: the argument defaults to true, which would put the secret key in the log.
    engine::Log::info(std::string(kLog) + "params 2 " + activationText(advertisingId, address, false));
    // Activation comes before any provider's Initialize, and only the front provider receives the
    // text.
    interstitialProviders.front()->ActiveEngine(activationText(advertisingId, address));
    _activated = true;
    // A second advertising id must not subscribe again, or each init event would call its action
    // twice. Subscribing before the start also catches events raised while a provider starts.
    if (!_subscribed) {
        _subscribed = true;
        for (InHouseCrossPromotionProvider* provider : interstitialProviders) subscribe(*provider);
    }
    for (InHouseCrossPromotionProvider* provider : interstitialProviders) startRoutine(provider->Initialize());
}

// The handlers read the callback members when an event fires, not now, so a callback set later is
// still found. An end followed by a close completes the show only once, since the first empties
// the member.
void InHouseCrossPromotionHelper::subscribe(InHouseCrossPromotionProvider& p) {
    _providerEvents += p.OnInitIntertitialAds.subscribe([this] {
        if (OnIntertitialInitEvent) OnIntertitialInitEvent();
    });
    _providerEvents += p.OnInterstitialEnd.subscribe([this] { complete(OnIntertitialClosedEvent, true); });
    _providerEvents += p.OnInterstitialClosed.subscribe([this] { complete(OnIntertitialClosedEvent, true); });
    _providerEvents += p.OnInitRewardAds.subscribe([this] {
        if (OnRewardVideoInitEvent) OnRewardVideoInitEvent();
    });
    _providerEvents += p.OnRewardedVideoAdEnded.subscribe([this] { complete(OnRewardVideoClosedEvent, true); });
    _providerEvents += p.OnRewardVideoClosed.subscribe([this] { complete(OnRewardVideoClosedEvent, true); });
}

void InHouseCrossPromotionHelper::complete(Completion& callback, bool ok) {
    if (!callback) return;
    // Moved out and cleared before the call, because the callback may start another show that
    // stores its own completion in this same member; clearing afterwards would erase the new one.
    // The explicit null is needed as a moved-from std::function is not guaranteed to be empty.
    Completion c = std::move(callback);
    callback = nullptr;
    c(ok);
}

// ---------------------------------------------------------------------------------------
// Shows
// ---------------------------------------------------------------------------------------

void InHouseCrossPromotionHelper::ShowIntertitialAds(Completion onComplete) {
    // Stored before the provider is asked, so that a result arriving during ShowInterstitial
    // already finds it.
    OnIntertitialClosedEvent = std::move(onComplete);
    if (interstitialProviders.empty()) {
        engine::Log::warning(std::string(kLog) + "no provider to show an interstitial: Initialize first");
        complete(OnIntertitialClosedEvent, false);
        return;
    }
    interstitialProviders.front()->ShowInterstitial();
}

void InHouseCrossPromotionHelper::ShowRewardVideoAds(Completion onComplete) {
    OnRewardVideoClosedEvent = std::move(onComplete);
    if (interstitialProviders.empty()) {
        engine::Log::warning(std::string(kLog) + "no provider to show a rewarded video: Initialize first");
        // Completes at once with false, so a caller waiting for the video's end is not left
        // hanging.
        complete(OnRewardVideoClosedEvent, false);
        return;
    }
    interstitialProviders.front()->ShowRewardVideo();
}

void InHouseCrossPromotionHelper::ShowRewardBannerAds(Completion onComplete) {
    OnBannerClosedEvent = std::move(onComplete);
    if (interstitialProviders.empty()) {
        engine::Log::warning(std::string(kLog) + "no provider to show a banner: Initialize first");
        complete(OnBannerClosedEvent, false);
        return;
    }
    interstitialProviders.front()->ShowBanner();
}

// The map keeps ownership; the caller gets a borrowed pointer, or null for a name with no
// provider.
InHouseCrossPromotionProvider* InHouseCrossPromotionHelper::GetAdsProvider(const std::string& name) const {
    const auto it = adsProvidersMap.find(name);
    return it == adsProvidersMap.end() ? nullptr : it->second.get();
}

bool InHouseCrossPromotionHelper::IsAdsProviderInitialized(const std::string& name) const {
    const InHouseCrossPromotionProvider* p = GetAdsProvider(name);
    // Judged by interstitial readiness alone; an unknown name gives false.
    return p && p->IsInterstitialReady();
}

// ---------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------

void InHouseCrossPromotionHelper::LogEvent(const std::string& eventData) {
    namespace cb = InHouseEventCallback;
    // Each test on its own, in this order; banner messages and the rest are ignored.
    if (eventData == cb::videoads_init && OnRewardVideoInitEvent) OnRewardVideoInitEvent();
    // The message path reports the same ends as the provider events; whichever comes first
    // completes the show, and the other finds the callback empty.
    if (eventData == cb::videoads_end) complete(OnRewardVideoClosedEvent, true);
    if (eventData == cb::videoads_close) complete(OnRewardVideoClosedEvent, true);
    // Errors are matched by substring, so a message may carry more text around the word. The
    // callback test keeps an error that arrives with no show waiting out of the log.
    if (has(eventData, cb::videoads_error) && OnRewardVideoClosedEvent) {
        engine::Log::error("ad request failed to load: " + eventData);
        complete(OnRewardVideoClosedEvent, false);
    }
    if (eventData == cb::fullads_init && OnIntertitialInitEvent) OnIntertitialInitEvent();
    if (eventData == cb::fullads_end) complete(OnIntertitialClosedEvent, true);
    if (eventData == cb::fullads_close) complete(OnIntertitialClosedEvent, true);
    if (has(eventData, cb::fullads_error) && OnIntertitialClosedEvent) {
        engine::Log::error("ad request failed to load: " + eventData);
        complete(OnIntertitialClosedEvent, false);
    }
}

}  // namespace Quillon::CrossPromotion
