// The in-house cross promotion's entry point: activates the publisher's plug-in with a
// description of the app and the device, starts it with the app's secret key, asks it to show
// adverts, and turns the plug-in's text messages (LogEvent) into completion callbacks. Its
// messages are a channel of their own: they are not sent to analytics.
//
//     auto* cpro = InHouseCrossPromotionHelper::Instance();
//     cpro->Initialize();                                   // once the advertising id is known
//     cpro->ShowRewardVideoAds([](bool ok) { ... });        // true: played to the end or closed
//
// Inactive until Initialize has run and a non-empty advertising id has arrived. A completion
// callback is stored by its show and cleared by the first end, close or error message of its
// kind. A show before Initialize has no provider to ask: it completes with false at once. The
// plug-in addresses its messages to this object by name ("[@InHouseCrossPromotionHelper]").
// The secret keys are scene values (from the build's secrets), never logged.
//
// A behaviour kept across scene loads, found in the scene or made on first access. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/crosspromotion/InHouseCrossPromotionProvider.h"
#include "engine/core/Event.h"
#include "engine/core/Messages.h"
#include "engine/core/Object.h"
#include "utils/Singleton.h"

namespace Quillon::CrossPromotion {

// The namespace's own singleton shapes, as the utilities' (utils/Singleton.h).
template <class T>
using SingletonCpro = Quillon::Utils::SingletonMono<T>;
template <class T>
using Singleton = Quillon::Utils::Singleton<T>;

class InHouseCrossPromotionHelper : public SingletonCpro<InHouseCrossPromotionHelper>,
                                    public engine::MessageReceiver {
public:
    using Action = std::function<void()>;
    using Completion = std::function<void(bool)>;

    bool isShowLog = true;
    std::string iosSecretKey;
    std::string androidSecretKey;
    std::vector<std::string> adsProviders{"Crosspromotion"};

    Action OnIntertitialInitEvent, OnRewardVideoInitEvent;
    Completion OnIntertitialClosedEvent, OnRewardVideoClosedEvent, OnBannerClosedEvent;
    // Declared; nothing raises them.
    Completion OnIntertitialEndEvent, OnRewardVideoEndedEvent, OnBannerEndedEvent;

    void Initialize();
    void ShowIntertitialAds(Completion onComplete);
    void ShowRewardVideoAds(Completion onComplete);
    void ShowRewardBannerAds(Completion onComplete);
    // The plug-in's messages.
    void LogEvent(const std::string& eventData);

    const std::string& GetAdsId() const { return advertisingId; }
    const std::string& GetSecretKey() const;
    InHouseCrossPromotionProvider* GetAdsProvider(const std::string& name) const;
    bool IsAdsProviderInitialized(const std::string& name) const;

    // The activation text for an advertising id and an address (the secret key in field 5),
    // and the same text without the secret key, for the log.
    std::string activationText(const std::string& adsId, const std::string& address, bool withSecretKey = true) const;
    bool isActive() const { return _activated; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;

private:
    void onAdvertisingId(const std::string& id);
    void subscribe(InHouseCrossPromotionProvider& provider);
    static void complete(Completion& callback, bool ok);

    bool initialized = false;
    std::string advertisingId;
    std::map<std::string, std::unique_ptr<InHouseCrossPromotionProvider>> adsProvidersMap;
    std::vector<InHouseCrossPromotionProvider*> interstitialProviders;
    bool _activated = false;
    bool _subscribed = false;
    engine::Subscriptions _providerEvents;
};

}  // namespace Quillon::CrossPromotion
