// The one way analytics events leave the game. LogEvent writes a readable trace of the
// event to the engine log and sends it to the destinations its ANALYTIC_MODULE names, in the
// order engine analytics, cloud analytics, install attribution. A destination that is not
// ready is skipped and the event is not kept for it: the cloud analytics until the cloud
// services' check has switched collection on, the attribution until AppsFlyerService.Init
// has run.
//
//     AnalyticEventData data;
//     data.Set("ClickType", "Intertitial");
//     AnalyticService::Instance()->LogEvent(AnalyticsEventConst::fullads_show, &data);
//
// A behaviour kept across scene loads (the boot scene makes it once per run). Main thread;
// the maps passed in are read before LogEvent returns, so a caller may reuse one.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "sdk/analytics/Params.h"
#include "sdk/attribution/Attribution.h"
#include "services/AnalyticModule.h"
#include "utils/Singleton.h"

namespace Quillon::Utils {

using AnalyticValue = sdk::analytics::Value;
using AnalyticEventData = sdk::analytics::Params;

// An event as a record, for callers that hold events as values.
struct CustomEvent {
    std::string eventName;
    AnalyticEventData eventParams;
};

class AnalyticService : public ::Singleton<AnalyticService> {
public:
    struct AnalycticEventData {
        std::string eventName;
        AnalyticEventData eventData;
        ANALYTIC_MODULE type = ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER;
    };

    bool isShowDebugLog = true;
    bool isEnableAnalytics = true;
    // Declared for events that failed to reach a destination; nothing fills them.
    std::deque<AnalycticEventData> failedFirebaseEvents;
    std::deque<AnalycticEventData> failedFacebookEvents;
    std::deque<AnalycticEventData> failedAppsflyerEvents;

    // eventData may be none.
    void LogEvent(std::string_view customEventName, const AnalyticEventData* eventData = nullptr,
                  ANALYTIC_MODULE type = ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER);
    void LogEvent(std::string_view customEventName, const AnalyticEventData& eventData,
                  ANALYTIC_MODULE type = ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER) {
        LogEvent(customEventName, &eventData, type);
    }
    void OnAnalyticLogEvent(const CustomEvent& event);

    bool IsInitAppFlyerSuccess() const { return isInitAppFlyerSuccess; }
    void IsInitAppFlyerSuccess(bool started) { isInitAppFlyerSuccess = started; }

protected:
    void onApplicationQuit() override;

private:
    void trace(std::string_view name, const AnalyticEventData* data);
    void sendToAttribution(std::string_view name, const AnalyticEventData* data);

    bool isInitAppFlyerSuccess = false;
    sdk::attribution::TextParams paraConvert;  // reused for every attribution event
    std::string _line;                         // reused for every trace line
};

}  // namespace Quillon::Utils
