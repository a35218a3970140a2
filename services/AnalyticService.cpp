/*
 * Sends one named event to as many as three analytics destinations, picked by the route of the
 * module passed in. LogEvent is the centre: it applies the on/off switch, traces the event if
 * asked, then serves engine, cloud and attribution in turn. The cloud and attribution steps are
 * skipped until their own initialisation has succeeded. The trace line and the converted
 * parameters live in members reused between events, so calls must not overlap.
 */
#include "services/AnalyticService.h"

#include <exception>

#include "engine/core/Log.h"
#include "sdk/analytics/EngineAnalytics.h"
#include "sdk/analytics/EventStore.h"
#include "services/FirebaseManager.h"

namespace Quillon::Utils {
namespace {

const std::string kStars(72, '*');

}  // namespace

void AnalyticService::LogEvent(std::string_view name, const AnalyticEventData* data, ANALYTIC_MODULE type) {
    if (!isEnableAnalytics) return;
    if (isShowDebugLog) trace(name, data);
    const AnalyticRoute route = RouteOf(type);
    if (route.engine) sdk::analytics::EngineAnalytics::CustomEvent(name, data);
    if (route.cloud) {
        FirebaseManager* cloud = FirebaseManager::Instance();
        if (cloud && cloud->IsFirebaseAnalyticInitSuccess()) {
            // Only the cloud gets the validated name; the other destinations receive the name as
            // given.
            const std::string cloudName = FirebaseManager::ValidateFirebaseName(name);
            if (data) cloud->LogEvent(cloudName, data);
            else cloud->LogEvent(cloudName);
        }
    }
    if (route.attribution && isInitAppFlyerSuccess) sendToAttribution(name, data);
}

void AnalyticService::OnAnalyticLogEvent(const CustomEvent& event) {
    // The parameters' address is never null, so an event with none still takes the paths for
    // events with data.
    LogEvent(event.eventName, &event.eventParams, ANALYTIC_MODULE::ALL_EXCLUDE_APPSFLYER);
}

void AnalyticService::trace(std::string_view name, const AnalyticEventData* data) {
    // assign replaces the old text but can keep the buffer, which spares an allocation for each
    // line.
    _line.assign("==========EVENT NAME: ").append(name).append("=========");
    engine::Log::info(_line);
    if (!data) return;
    engine::Log::info(kStars);
    for (const auto& [key, value] : *data) {
        _line.assign("PARA NAME: ").append(key).append(" - PARA VALUE: ").append(sdk::analytics::textOf(value));
        engine::Log::info(_line);
    }
    engine::Log::info(kStars);
}

void AnalyticService::sendToAttribution(std::string_view name, const AnalyticEventData* data) {
    const std::string eventName(name);
    if (data) {
        // Without this, the previous event's parameters would be sent again with this one.
        paraConvert.clear();
        for (const auto& [key, value] : *data) paraConvert.emplace_back(key, sdk::analytics::textOf(value));
        sdk::attribution::Attribution::TrackRichEvent(eventName, paraConvert);
        return;
    }
    try {
        // An event without data still goes out with one fixed pair, and a standard exception from
        // the call is logged instead of reaching the caller of LogEvent.
        sdk::attribution::Attribution::TrackRichEvent(eventName, {{"test", "test"}});
    } catch (const std::exception& e) {
        engine::Log::error(std::string("AF TrackRichEvent messageError: ") + e.what());
    }
}

// What is still queued reaches the disk before the process ends.
void AnalyticService::onApplicationQuit() { sdk::analytics::EventStore::shared().flush(); }

}  // namespace Quillon::Utils
