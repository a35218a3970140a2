/*
 * Keeps the single registered service and runs the attribution start-up on it.
 * GameInitialManager::initialService fetches the instance and calls Init, which passes on the key
 * and bundle id before starting the SDK, then opens AnalyticService's attribution route. The
 * session event goes straight to the SDK, not through that route.
 */
#include "services/AppsFlyerService.h"

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "sdk/attribution/Attribution.h"
#include "services/AnalyticService.h"
#include "services/GameInitialManager.h"

namespace Quillon::Utils {

AppsFlyerService* AppsFlyerService::Instance() {
    AppsFlyerService* service = instance.get();
    if (!service) engine::Log::error("AppsFlyerService instance is null, is this an error?");
    return service;
}

void AppsFlyerService::awake() {
    if (!instance) instance.reset(this);
}

// A duplicate that is destroyed leaves the registered instance in place.
void AppsFlyerService::onDestroy() {
    if (instance.get() == this) instance.reset();
}

void AppsFlyerService::Init() {
    using sdk::attribution::Attribution;
    engine::Log::info("AppsFlyerService: starting the install attribution service");
    const GameInitialManager* start = GameInitialManager::Live();
    const InitialSettingData* settings = start ? start->InitSettingData() : nullptr;
    // Without settings the key is an empty string and the calls below still run.
    const std::string devKey = settings ? settings->appsflyer_dev_key : std::string();
    Attribution::SetDevKey(devKey);
    Attribution::SetAppId(engine::Device::bundleId());
    Attribution::StartSDK(devKey);
    Attribution::GetConversionData(kConversionReceiver);
    Attribution::TrackAppLaunch();
    if (AnalyticService* analytics = AnalyticService::Instance()) analytics->IsInitAppFlyerSuccess(true);
    Attribution::TrackRichEvent("af_open_session", {{"af_count", "1"}});
}

}  // namespace Quillon::Utils
