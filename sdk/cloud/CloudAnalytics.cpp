/*
 * Checks app events and user properties and forwards them to the analytics store under the Cloud
 * destination. An event logged while collection is off is dropped, whereas a user property set in
 * that time waits in a list that is recorded when the switch goes on. The switch and the list
 * change under one mutex, so a property is either in the list before it is emptied or recorded
 * straight away. The recording itself runs after the mutex is released.
 */
#include "sdk/cloud/CloudAnalytics.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "sdk/analytics/EventRecord.h"

namespace sdk::cloud {
namespace {

using sdk::analytics::Destination;

constexpr size_t kMaxEventName = 40;
constexpr size_t kMaxParameterName = 24;
constexpr size_t kMaxParameters = 25;

struct State {
    // Written under the mutex, but atomic so that IsCollectionEnabled can read it without locking.
    std::atomic<bool> collecting{false};
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> heldProperties;
};

State& state() {
    static State s;
    return s;
}

void checkName(std::string_view name, size_t limit, const char* what) {
    // The empty test has to come first because name[0] is read after it. With a limit of 24,
    // "level_2" passes and "2nd_level" fails on its first character. The casts are needed because
    // the ctype functions are undefined for negative char values.
    const bool valid = !name.empty() && name.size() <= limit && std::isalpha(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                       });
    if (!valid)
        throw std::invalid_argument(std::string("invalid ") + what + " name '" + std::string(name) +
                                    "' (1 to " + std::to_string(limit) +
                                    " letters, digits or underscores, beginning with a letter)");
}

void recordProperty(std::string_view name, std::string_view value) {
    const sdk::analytics::Params params{{"value", std::string(value)}};
    sdk::analytics::record(Destination::Cloud, "user_property", name, &params);
}

}  // namespace

void Analytics::SetAnalyticsCollectionEnabled(bool on) {
    State& s = state();
    std::vector<std::pair<std::string, std::string>> held;
    {
        std::lock_guard lock(s.mutex);
        s.collecting = on;
        // A second call with true finds the list empty, so no property is recorded twice.
        if (on) held.swap(s.heldProperties);
    }
    for (const auto& [name, value] : held) recordProperty(name, value);
}

bool Analytics::IsCollectionEnabled() { return state().collecting.load(); }

void Analytics::LogEvent(std::string_view name) { LogEvent(name, {}); }

void Analytics::LogEvent(std::string_view name, const std::vector<Parameter>& parameters) {
    // The checks come before the switch is looked at, so a bad name throws even while collection
    // is off.
    checkName(name, kMaxEventName, "event");
    if (parameters.size() > kMaxParameters)
        throw std::invalid_argument("event '" + std::string(name) + "' has " + std::to_string(parameters.size()) +
                                    " parameters (at most " + std::to_string(kMaxParameters) + ")");
    for (const Parameter& p : parameters) checkName(p.name, kMaxParameterName, "parameter");
    if (!IsCollectionEnabled()) return;
    sdk::analytics::Params params;
    params.Reserve(parameters.size());
    for (const Parameter& p : parameters)
        std::visit([&](const auto& v) { params.Set(p.name, sdk::analytics::Value(v)); }, p.value);
    sdk::analytics::record(Destination::Cloud, "event", name, &params);
}

void Analytics::SetUserProperty(std::string_view name, std::string_view value) {
    checkName(name, kMaxParameterName, "user property");
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.collecting) {
            // Setting "level" to "3" and then to "4" while off leaves one entry holding "4", so
            // one record comes out later.
            for (auto& [held, v] : s.heldProperties)
                if (held == name) {
                    v = std::string(value);
                    return;
                }
            s.heldProperties.emplace_back(std::string(name), std::string(value));
            return;
        }
    }
    recordProperty(name, value);
}

void Analytics::resetForTests() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.collecting = false;
    s.heldProperties.clear();
}

}  // namespace sdk::cloud
