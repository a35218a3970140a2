// The cross-promotion provider that talks to the publisher's Android plug-in (sdk/crosspromo):
// it activates it, starts it with the advertising id and the app's secret key, and asks it to
// show adverts. Its start sets `initialized` even when the plug-in's calls failed (they are
// swallowed), so the provider counts as ready either way.
#pragma once

#include "ads/crosspromotion/InHouseCrossPromotionProvider.h"

namespace Quillon::CrossPromotion {

class InHouseCrossPromotionHelper;

class InHouseCrossPromotionAndroid : public InHouseCrossPromotionProvider {
public:
    static constexpr const char* NAME = "CrossPromotion";

    explicit InHouseCrossPromotionAndroid(InHouseCrossPromotionHelper& entryPoint) : _entryPoint(entryPoint) {}

    std::string Name() const override { return NAME; }
    void ActiveEngine(const std::string& parmas) override;
    engine::Routine Initialize() override;
    void OnApplicationPaused(bool) override {}
    void OnEnabled() override {}
    void ShowInterstitial() override;
    void ShowRewardVideo() override;
    void ShowBanner() override;
    bool IsInterstitialReady() const override { return initialized; }
    bool IsRewardVideoReady() const override { return initialized; }

    // The plug-in's own message entry (nothing calls it; the entry point hears the messages).
    void LogEvent(const std::string& text);

    // The app's description, again (nothing calls them).
    void SetCurrentBundleId();
    void SetCurrentAppName();
    void SetCurrentVersion();

private:
    void callPlugin(const char* method, const char* line);

    InHouseCrossPromotionHelper& _entryPoint;
    bool initialized = false;
};

}  // namespace Quillon::CrossPromotion
