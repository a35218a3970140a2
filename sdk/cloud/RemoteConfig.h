// The cloud services stand-in's remote configuration: defaults set by the game, values
// fetched from a JSON document (one flat object, key → value), a cache expiry on fetches,
// activation of the fetched values, and typed reads.
//
// The document comes from the source URL (SetSource): http:// and https:// through libcurl,
// file:// or a plain path. A fetch younger than the cache expiry (for the same source) is
// answered from the cache without a download. The values last activated, and the last
// fetched document, are kept in the settings store, so a start without the network reads
// what was active before. Outside developer mode more than five downloads within an hour
// are throttled.
//
// A document that is missing, unreadable, not a JSON object or slower than the stand-in's
// time-out ends the fetch as faulted with one warning naming the source and the cause; the
// values in force stay. The continuation of a fetch runs on the cloud SDK's thread.
//
// Reads: the activated value, else the default, else the empty value ("", 0, 0, false). A
// value read as a number that is not one reads as 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sdk::cloud {

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };
enum class TaskStatus { Completed, Canceled, Faulted };
enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

struct ConfigSettings {
    bool isDeveloperMode = false;
};

struct ConfigInfo {
    int64_t fetchTime_ms = 0;  // Unix time of the last successful fetch; 0 when none
    LastFetchStatus lastFetchStatus = LastFetchStatus::Success;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
    int64_t throttledEndTime_ms = 0;
};

class ConfigValue {
public:
    ConfigValue() = default;
    ConfigValue(std::string text, ValueSource source) : _text(std::move(text)), _source(source) {}
    const std::string& StringValue() const { return _text; }
    int64_t LongValue() const;
    double DoubleValue() const;
    bool BooleanValue() const;  // "true", "1", "yes", "on" (any case)
    ValueSource Source() const { return _source; }

private:
    std::string _text;
    ValueSource _source = ValueSource::StaticValue;
};

using DefaultValue = std::variant<std::string, int64_t, double, bool>;

class RemoteConfig {
public:
    static ConfigSettings Settings();
    static void SetSettings(ConfigSettings settings);

    static void SetDefaults(const std::vector<std::pair<std::string, DefaultValue>>& defaults);
    static void FetchAsync(double cacheExpiration_hours, std::function<void(TaskStatus)> continuation);
    // Makes the last fetched values the ones in force; false when there was nothing newer.
    static bool ActivateFetched();
    static ConfigInfo Info();
    static ConfigValue GetValue(std::string_view key);
    static std::vector<std::string> Keys();

    // Where documents are fetched from (the stand-in's configuration).
    static void SetSource(std::string url);
    static std::string Source();

    static void resetForTests();
};

// "2026-01-01 00:00:01Z"-style text of a Unix time in milliseconds.
std::string formatTime(int64_t unix_ms);

}  // namespace sdk::cloud
