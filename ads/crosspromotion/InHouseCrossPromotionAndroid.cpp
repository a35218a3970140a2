/*
 * Turns requests from the entry point into static calls on the Android plug-in, with its methods
 * named by string. Activation comes first, carrying the text the entry point built; the start
 * routine then reads the id and the key back from the entry point and sends them. A std::exception
 * from the plug-in stops here, logged or, in the start routine, dropped. LogEvent goes the other
 * way and turns a message text into one of the provider's notifications.
 */
#include "ads/crosspromotion/InHouseCrossPromotionAndroid.h"

#include <exception>

#include "ads/crosspromotion/InHouseCrossPromotionHelper.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "sdk/crosspromo/InHouseAdsPlugin.h"

namespace Quillon::CrossPromotion {
namespace {

constexpr const char* kLog = "[CrossPromotion: ] ";

}  // namespace

void InHouseCrossPromotionAndroid::ActiveEngine(const std::string& parmas) {
    engine::Log::info(std::string(kLog) + "activate the plug-in");
    try {
        sdk::crosspromo::PluginClass plugin(sdk::crosspromo::kPluginClass);
        plugin.CallStaticInt("ActiveEngine", parmas);  // its answer is not used
    } catch (const std::exception& e) {
        engine::Log::error(std::string(kLog) + "the plug-in cannot be activated: " + e.what());
    }
}

engine::Routine InHouseCrossPromotionAndroid::Initialize() {
    engine::Log::info(std::string(kLog) + "Init 0 ");
    initialized = false;
    try {
        engine::Log::info(std::string(kLog) + "Init ");
        sdk::crosspromo::PluginClass plugin(sdk::crosspromo::kPluginClass);
        // The two calls share one try, so when SetAdsId throws, InitialAds is not called.
        plugin.CallStatic("SetAdsId", _entryPoint.GetAdsId());
        plugin.CallStatic("InitialAds", _entryPoint.GetSecretKey());
    } catch (const std::exception&) {
        // The start goes on: the provider counts as started whatever the plug-in said.
    }
    OnEnabled();
    initialized = true;
    // The flag is already up before this wait, so the provider reports ready at once; only the
    // routine itself lasts the extra second.
    co_await engine::waitSeconds(1);
}

// Logs the line first, then calls the named method without arguments. A std::exception ends in the
// log, so a failing show does not throw into the entry point.
void InHouseCrossPromotionAndroid::callPlugin(const char* method, const char* line) {
    engine::Log::info(std::string(kLog) + line);
    try {
        sdk::crosspromo::PluginClass plugin(sdk::crosspromo::kPluginClass);
        plugin.CallStatic(method);
    } catch (const std::exception& e) {
        engine::Log::error(std::string(kLog) + method + " failed: " + e.what());
    }
}

void InHouseCrossPromotionAndroid::ShowInterstitial() { callPlugin("ShowIntertitialAds", "show intertitial ads "); }
void InHouseCrossPromotionAndroid::ShowRewardVideo() { callPlugin("ShowRewardAds", "show reward video ads "); }
void InHouseCrossPromotionAndroid::ShowBanner() { callPlugin("ShowBannerAds", "show banner ads "); }

// Only an exact text matches, and at most one notification is raised: "fullads_end" raises
// OnInterstitialEnd, while "fullads_end 1" is logged and raises nothing.
void InHouseCrossPromotionAndroid::LogEvent(const std::string& text) {
    engine::Log::info(std::string(kLog) + "callback from Android " + text);
    if (text == "videoads_end") {
        engine::Log::info(std::string(kLog) + "OnRewardedVideoAdEnded");
        OnRewardedVideoAdEnded.raise();
    } else if (text == "videoads_close") {
        engine::Log::info(std::string(kLog) + "OnRewardVideoClosed");
        OnRewardVideoClosed.raise();
    } else if (text == "fullads_end") {
        engine::Log::info(std::string(kLog) + "OnInterstitialEnd");
        OnInterstitialEnd.raise();
    } else if (text == "fullads_close") {
        engine::Log::info(std::string(kLog) + "OnInterstitialClosed");
        OnInterstitialClosed.raise();
    }
}

namespace {

void callWith(const char* method, const std::string& argument) {
    try {
        sdk::crosspromo::PluginClass plugin(sdk::crosspromo::kPluginClass);
        plugin.CallStatic(method, argument);
    } catch (const std::exception& e) {
        engine::Log::error(std::string(kLog) + method + " failed: " + e.what());
    }
}

}  // namespace

void InHouseCrossPromotionAndroid::SetCurrentBundleId() { callWith("SetCurrentBundleId", engine::Device::bundleId() + ";"); }
void InHouseCrossPromotionAndroid::SetCurrentAppName() { callWith("SetCurrentAppName", engine::Device::productName()); }
void InHouseCrossPromotionAndroid::SetCurrentVersion() { callWith("SetCurrentVersion", engine::Device::appVersion()); }

}  // namespace Quillon::CrossPromotion
