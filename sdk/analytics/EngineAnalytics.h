// The engine's own analytics: custom events with a name and a parameter map, kept in the
// "engine" files of the analytics store (and sent to the collector when one is set).
#pragma once

#include <string_view>

#include "sdk/analytics/Params.h"

namespace sdk::analytics {

class EngineAnalytics {
public:
    // params may be none (an event without parameters). Any thread.
    static void CustomEvent(std::string_view name, const Params* params);
};

}  // namespace sdk::analytics
