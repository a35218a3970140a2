// The cloud services stand-in's analytics: a collection switch, events with typed
// parameters (text, 64-bit integer, double) and user properties, kept in the "cloud" files
// of the analytics store. Nothing is collected while the switch is off; user properties set
// meanwhile are kept and recorded when it goes on.
//
// Names are checked as the real service checks them: 1 to 40 characters (parameters: 24),
// letters, digits and underscores, beginning with a letter; at most 25 parameters. A name
// that breaks the rules throws std::invalid_argument, which the caller is expected to catch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sdk::cloud {

struct Parameter {
    std::string name;
    std::variant<std::string, int64_t, double> value;
};

class Analytics {
public:
    static void SetAnalyticsCollectionEnabled(bool on);
    static bool IsCollectionEnabled();

    static void LogEvent(std::string_view name);
    static void LogEvent(std::string_view name, const std::vector<Parameter>& parameters);
    static void SetUserProperty(std::string_view name, std::string_view value);

    static void resetForTests();
};

}  // namespace sdk::cloud
