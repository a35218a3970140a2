// AdHelper: its analytics events (to the engine's and the cloud analytics, not to the install
// attribution) and the per-user counters of the counted ones.
#include "ads/AdHelper.h"
#include "services/AnalyticService.h"
#include "services/UserPropertiesTracker.h"

namespace Quillon::Utils {

void AdHelper::raise(const char* eventName) {
    if (AnalyticService* analytics = AnalyticService::Instance())
        analytics->LogEvent(eventName, nullptr, ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER);
}

void AdHelper::raise(const char* eventName, const sdk::analytics::Params& params) {
    if (AnalyticService* analytics = AnalyticService::Instance())
        analytics->LogEvent(eventName, &params, ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER);
}

void AdHelper::raiseRewarded(const char* eventName) {
    // One map for both events, cleared and refilled each time.
    allParamsDics.Clear();
    allParamsDics.Set("reward", std::string(ConvertTypeReward(typeReward)));
    allParamsDics.Set("ClickType", std::string(ConvertTypeClick(clickShowAdsType)));
    raise(eventName, allParamsDics);
}

void AdHelper::count(void (UserPropertiesTracker::*counter)()) {
    if (UserPropertiesTracker* tracker = UserPropertiesTracker::Instance()) (tracker->*counter)();
}

}  // namespace Quillon::Utils
