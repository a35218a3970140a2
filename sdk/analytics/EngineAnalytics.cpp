/*
 * Passes each custom event to record, under the Engine destination and kind "event".
 */
#include "sdk/analytics/EngineAnalytics.h"

#include "sdk/analytics/EventRecord.h"

namespace sdk::analytics {

void EngineAnalytics::CustomEvent(std::string_view name, const Params* params) {
    record(Destination::Engine, "event", name, params);
}

}  // namespace sdk::analytics
