// Sections: values, state kept in the settings store, fetch, activate and reads.
#include "sdk/cloud/RemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Requests.h"
#include "engine/store/Json.h"
#include "engine/store/SettingsStore.h"
#include "sdk/analytics/Params.h"
#include "sdk/cloud/CloudApp.h"
#include "sdk/net/Http.h"

namespace sdk::cloud {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

// Both entries hold JSON text built by keptText. ActivateFetched writes the active one, a finished
// download writes the fetched one, and loadLocked reads the two back on first use.
constexpr const char* kActiveKey = "cloud.remoteConfig.active";
constexpr const char* kFetchedKey = "cloud.remoteConfig.fetched";
constexpr int kDownloadsPerHour = 5;
constexpr int64_t kHour_ms = 3600 * 1000;

// ---------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------

std::string textOfJson(const nlohmann::json& v) {
    // A string is taken as it is, because dump() would wrap it in quotes. Anything left at the
    // last line (null, array, nested object) is kept as its JSON text, so null reads as "null".
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number_integer()) return v.dump();
    // Goes through the same formatter as a default of type double, so one number has one text
    // whichever side it came from.
    if (v.is_number_float()) return sdk::analytics::numberText(v.get<double>());
    return v.dump();
}

std::string textOfDefault(const DefaultValue& v) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return sdk::analytics::numberText(d); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
    };
    return std::visit(Visitor{}, v);
}

// The result points into the caller's text and must not outlive it. The casts matter: isspace on a
// negative char is undefined.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// Succeeds only when the whole trimmed text is a number: " +1.5 " gives 1.5, "12px" fails at the
// 'p'. from_chars takes no leading plus, hence the strip, but it does accept "inf" and "nan", so a
// caller that needs a finite value checks for itself.
bool parseDouble(std::string_view t, double& out) {
    t = trimmed(t);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// ---------------------------------------------------------------------------------------
// State, and what of it is kept in the settings store
// ---------------------------------------------------------------------------------------

struct Fetched {
    // Empty means nothing has been fetched; both the cache check and ActivateFetched test this
    // first.
    std::string source;
    int64_t time_ms = 0;    // when it was asked for, on the game's clock (what the info shows)
    int64_t stored_ms = 0;  // the same moment on the real calendar: the cache's age counts from it
    Values values;
};

// The mutex guards every field. It is not recursive, so it must be released before any
// continuation runs, since a continuation may call back into RemoteConfig.
struct State {
    std::mutex mutex;
    bool loaded = false;
    ConfigSettings settings;
    std::string source;
    Values defaults;
    Values active;
    int64_t activeTime_ms = 0;
    Fetched fetched;
    ConfigInfo info;
    std::vector<int64_t> downloads_ms;  // start times of this run's downloads
    // Raised by resetForTests. A fetch remembers the value it started with and drops its result
    // when the two differ.
    uint64_t generation = 0;
};

State& state() {
    static State s;
    return s;
}

// Starts from an explicit object so that an empty map is written as {} and not as null.
nlohmann::json toJson(const Values& values) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values) j[k] = v;
    return j;
}

// Anything but an object gives an empty map. Values kept by toJson are already strings, so they
// come back unchanged.
Values fromJson(const nlohmann::json& j) {
    Values values;
    if (j.is_object())
        for (const auto& [k, v] : j.items()) values[k] = textOfJson(v);
    return values;
}

// What an earlier run activated and fetched; read once, before the first use.
void loadLocked(State& s) {
    if (s.loaded) return;
    // Set before reading, so an unreadable store is reported once and not tried again at each
    // read. The caller holds the mutex.
    s.loaded = true;
    engine::SettingsStore& store = engine::SettingsStore::shared();
    // Kept by an earlier run from what a server sent: read within the same bounds.
    auto parseKept = [](const std::string& text) {
        std::string why;
        std::optional<nlohmann::json> j = engine::json::parseBounded(text, engine::json::kDocument_bytes, why);
        // Thrown so that a parse failure ends in the same handler as the exceptions nlohmann
        // raises when a field has the wrong type.
        if (!j) throw std::runtime_error(why);
        return std::move(*j);
    };
    try {
        if (const std::string text = store.getString(kActiveKey); !text.empty()) {
            const nlohmann::json j = parseKept(text);
            s.active = fromJson(j.value("values", nlohmann::json::object()));
            s.activeTime_ms = j.value("time_ms", int64_t{0});
        }
        if (const std::string text = store.getString(kFetchedKey); !text.empty()) {
            const nlohmann::json j = parseKept(text);
            s.fetched.source = j.value("source", "");
            s.fetched.time_ms = j.value("time_ms", int64_t{0});
            // With 0 the age counts from 1970, far beyond any ordinary expiry, so the next fetch
            // downloads.
            s.fetched.stored_ms = j.value("stored_ms", int64_t{0});  // none: an older form, expired
            s.fetched.values = fromJson(j.value("values", nlohmann::json::object()));
            s.info.fetchTime_ms = s.fetched.time_ms;
        }
    } catch (const std::exception& e) {
        engine::Log::warning(std::string("The remote configuration kept from the last run is unreadable; starting "
                                         "from the defaults: ") + e.what());
        // The two entries share one try block, so damage in either one discards the values of
        // both.
        s.active.clear();
        s.fetched = {};
    }
}

// The active entry passes no source and no stored time, which leaves those fields out; the fetched
// entry carries all four.
std::string keptText(const Values& values, int64_t time_ms, const std::string* source, int64_t stored_ms = 0) {
    nlohmann::json j = {{"time_ms", time_ms}, {"values", toJson(values)}};
    if (source) j["source"] = *source;
    if (stored_ms) j["stored_ms"] = stored_ms;
    return j.dump();
}

// A settings commit is a disk sync: off the main thread.
void keepInStore(const char* key, std::string text) {
    // The text is moved into the closure because the write may run after this call has returned.
    // The key is only a pointer and has to outlive it, as the constants above do.
    auto write = [key, text = std::move(text)] { engine::SettingsStore::shared().setString(key, text); };
    // Other threads, such as the SDK thread when a continuation activates, write in place.
    if (engine::Log::onMainThread()) engine::Requests::runAsync(write, nullptr);
    else write();
}

// ---------------------------------------------------------------------------------------
// Fetch
// ---------------------------------------------------------------------------------------

struct Download {
    // Carries one fetch between threads: FetchAsync fills the request fields, the worker writes
    // error and values, and the continuation reads them. It needs no lock because the continuation
    // starts only after the work has finished. An empty error means success.
    std::string source;
    double timeout_sec = 10;
    int64_t requested_ms = 0;
    int64_t stored_ms = 0;
    std::string error;
    Values values;
};

// Worker: the document, parsed, and kept in the store as the last fetched one.
void download(Download& d) {
    const net::Response r = net::fetch(d.source, d.timeout_sec, engine::json::kRemoteConfig_bytes);
    if (!r.ok()) {
        d.error = r.error;
        return;
    }
    std::string why;
    const std::optional<nlohmann::json> j = engine::json::parseBounded(r.body, engine::json::kRemoteConfig_bytes, why);
    if (!j) {
        d.error = "the remote configuration " + net::redactedUrl(d.source) + " is not JSON the game can use: " + why;
        return;
    }
    if (!j->is_object()) {
        d.error = "the remote configuration " + net::redactedUrl(d.source) + " is not a JSON object";
        return;
    }
    d.values = fromJson(*j);
    // Already on a worker, so the store is written directly. This happens before the continuation
    // publishes the values, and lets a later run activate the document without downloading it
    // again.
    engine::SettingsStore::shared().setString(kFetchedKey,
                                              keptText(d.values, d.requested_ms, &d.source, d.stored_ms));
}

// The continuation is optional. Call this without the mutex held.
void finish(TaskStatus status, const std::function<void(TaskStatus)>& continuation) {
    if (continuation) continuation(status);
}

}  // namespace

std::string formatTime(int64_t unix_ms) {
    // Whole seconds in UTC, milliseconds dropped: 1500 gives "1970-01-01 00:00:01Z".
    const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

ConfigSettings RemoteConfig::Settings() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.settings;
}

void RemoteConfig::SetSettings(ConfigSettings settings) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.settings = settings;
}

void RemoteConfig::SetSource(std::string url) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The fetched document stays, but FetchAsync compares sources, so a different URL misses the
    // cache.
    s.source = std::move(url);
}

std::string RemoteConfig::Source() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.source;
}

void RemoteConfig::SetDefaults(const std::vector<std::pair<std::string, DefaultValue>>& defaults) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Replaces the earlier set instead of merging into it. For a key listed twice the last value
    // wins.
    s.defaults.clear();
    for (const auto& [key, value] : defaults) s.defaults[key] = textOfDefault(value);
}

void RemoteConfig::FetchAsync(double cacheExpiration_hours, std::function<void(TaskStatus)> continuation) {
    State& s = state();
    const StandInSettings standIn = App::standIn();
    // Two clocks: now_ms feeds the shown fetch time and the throttle, stored_ms only the age of
    // the cache.
    const int64_t now_ms = engine::SystemClock::unixTime_ms();
    const int64_t stored_ms = engine::SystemClock::storedTime_ms();
    std::unique_lock lock(s.mutex);
    loadLocked(s);
    // Info() reports Pending from here until one of the paths below settles.
    s.info.lastFetchStatus = LastFetchStatus::Pending;
    const uint64_t generation = s.generation;
    // Records the outcome under the lock and tells whether the fetch still counts. After a reset
    // it returns false and the continuation is not called.
    auto settle = [generation](LastFetchStatus status, FetchFailureReason reason) {
        State& st = state();
        std::lock_guard l(st.mutex);
        if (st.generation != generation) return false;
        st.info.lastFetchStatus = status;
        st.info.lastFetchFailureReason = reason;
        return true;
    };

    // A forced outcome touches neither the network nor the download count. Canceled and faulted
    // differ only in the task status; the info shows Failure with Error for both.
    if (standIn.fetchOutcome != FetchOutcome::AsServed) {
        const TaskStatus status =
            standIn.fetchOutcome == FetchOutcome::Canceled ? TaskStatus::Canceled : TaskStatus::Faulted;
        lock.unlock();
        sdkThread().schedule(standIn.fetchLatency_sec, nullptr, [settle, status, c = std::move(continuation)] {
            if (settle(LastFetchStatus::Failure, FetchFailureReason::Error)) finish(status, c);
        });
        return;
    }

    // Young enough: the cached document answers. Its age is real time: a headless run's clock
    // starts at the same instant every run, and would keep a cache young for ever. Either way
    // the fetch completes after the same latency, so the run does not show which it was.
    const int64_t expiry_ms = static_cast<int64_t>(std::max(0.0, cacheExpiration_hours) * kHour_ms);
    // An expiry of 0.5 hours is 1,800,000 ms; zero or a negative one never matches, so it forces
    // past the cache. The last condition covers a calendar set back since the fetch: the age would
    // be negative and pass as young.
    if (!s.fetched.source.empty() && s.fetched.source == s.source && stored_ms - s.fetched.stored_ms < expiry_ms &&
        stored_ms >= s.fetched.stored_ms) {
        // Shows when the cached document was requested, not the time of this call.
        s.info.fetchTime_ms = s.fetched.time_ms;
        lock.unlock();
        // Here the continuation runs on the caller's thread, before FetchAsync returns.
        if (standIn.cachedFetchCompletesInline) {
            if (settle(LastFetchStatus::Success, FetchFailureReason::Invalid)) finish(TaskStatus::Completed, continuation);
            return;
        }
        sdkThread().schedule(standIn.fetchLatency_sec, nullptr, [settle, c = std::move(continuation)] {
            if (settle(LastFetchStatus::Success, FetchFailureReason::Invalid)) finish(TaskStatus::Completed, c);
        });
        return;
    }

    // Too many downloads: throttled for the rest of the hour.
    std::erase_if(s.downloads_ms, [&](int64_t t) { return now_ms - t >= kHour_ms; });
    // The window slides. With downloads at minutes 0, 10, 20, 30 and 40, a call at minute 50 is
    // refused and the end time is minute 60, when the first one drops out. Entries are appended as
    // they start, so the front is the oldest.
    if (!s.settings.isDeveloperMode && static_cast<int>(s.downloads_ms.size()) >= kDownloadsPerHour) {
        s.info.throttledEndTime_ms = s.downloads_ms.front() + kHour_ms;
        lock.unlock();
        sdkThread().schedule(standIn.fetchLatency_sec, nullptr, [settle, c = std::move(continuation)] {
            // A throttled fetch still reports Completed; only the info tells the caller that it
            // failed and why.
            if (settle(LastFetchStatus::Failure, FetchFailureReason::Throttled)) finish(TaskStatus::Completed, c);
        });
        return;
    }
    // Counted at the start, so failed downloads use up the allowance too, as do those made in
    // developer mode.
    s.downloads_ms.push_back(now_ms);

    // Shared because the work and the continuation both hold it. The source is copied, so a
    // SetSource during the download does not affect it.
    auto d = std::make_shared<Download>();
    d->source = s.source;
    d->timeout_sec = standIn.fetchTimeout_sec;
    d->requested_ms = now_ms;
    d->stored_ms = stored_ms;
    lock.unlock();
    sdkThread().schedule(
        standIn.fetchLatency_sec, [d] { download(*d); },
        [d, generation, c = std::move(continuation)] {
            State& st = state();
            {
                std::lock_guard l(st.mutex);
                if (st.generation != generation) return;
                // Only the fetched document changes here; the values in force wait for
                // ActivateFetched. On failure the previous document stays and can still be
                // activated.
                if (d->error.empty()) {
                    st.fetched = {d->source, d->requested_ms, d->stored_ms, std::move(d->values)};
                    st.info.fetchTime_ms = d->requested_ms;
                    st.info.lastFetchStatus = LastFetchStatus::Success;
                } else {
                    st.info.lastFetchStatus = LastFetchStatus::Failure;
                    st.info.lastFetchFailureReason = FetchFailureReason::Error;
                }
            }
            // Outside the block above, so the mutex is free while logging and during the
            // continuation.
            if (!d->error.empty()) engine::Log::warning("Remote configuration: " + d->error);
            finish(d->error.empty() ? TaskStatus::Completed : TaskStatus::Faulted, c);
        });
}

// ---------------------------------------------------------------------------------------
// Activate and reads
// ---------------------------------------------------------------------------------------

bool RemoteConfig::ActivateFetched() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    loadLocked(s);
    // Strictly newer only: with fetched at 2000 and active at 1000 the first call activates, and a
    // second sees 2000 against 2000 and returns false.
    if (s.fetched.source.empty() || s.fetched.time_ms <= s.activeTime_ms) return false;
    // Copied, since the fetched document goes on serving as the cache. The whole set is replaced,
    // so a key absent from the new document falls back to its default.
    s.active = s.fetched.values;
    s.activeTime_ms = s.fetched.time_ms;
    std::string kept = keptText(s.active, s.activeTime_ms, nullptr);
    // The text was built under the lock; the store write, which may sync the disk, happens without
    // it.
    lock.unlock();
    keepInStore(kActiveKey, std::move(kept));
    return true;
}

ConfigInfo RemoteConfig::Info() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Loads first so that the fetch time of an earlier run shows before any fetch in this one.
    loadLocked(s);
    return s.info;
}

ConfigValue RemoteConfig::GetValue(std::string_view key) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
    // An activated value wins even when its text is empty. The result holds its own copy, so a
    // later activation does not change it.
    if (const auto it = s.active.find(key); it != s.active.end()) return {it->second, ValueSource::RemoteValue};
    if (const auto it = s.defaults.find(key); it != s.defaults.end()) return {it->second, ValueSource::DefaultValue};
    return {};
}

std::vector<std::string> RemoteConfig::Keys() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.defaults) keys.push_back(k);
    for (const auto& [k, v] : s.active)
        if (!s.defaults.contains(k)) keys.push_back(k);
    // The list is two sorted runs, the defaults and then the active keys missing from them, so it
    // needs one sort to be in order.
    std::sort(keys.begin(), keys.end());
    return keys;
}

void RemoteConfig::resetForTests() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The only field that is not cleared: fetches still under way compare against it and drop
    // their results.
    ++s.generation;
    // The next use reads the settings store again; its entries are not erased here.
    s.loaded = false;
    s.settings = {};
    s.source.clear();
    s.defaults.clear();
    s.active.clear();
    s.activeTime_ms = 0;
    s.fetched = {};
    s.info = {};
    s.downloads_ms.clear();
}

// ConfigValue reads.

int64_t ConfigValue::LongValue() const {
    const std::string_view t = trimmed(_text);
    int64_t out = 0;
    const char* begin = t.data() + (!t.empty() && t.front() == '+' ? 1 : 0);
    // Tried as an integer first, which keeps large values exact: 9007199254740993 would lose its
    // last digit as a double.
    const auto r = std::from_chars(begin, t.data() + t.size(), out);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return out;
    double d = 0;
    // Handles texts such as "1e3" (1000) and "2.7" (2, cut towards zero). The bound lies just
    // under the int64_t limit, because converting a double outside the range is undefined; "inf"
    // and 9.3e18 therefore read as 0.
    if (parseDouble(t, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    return 0;
}

double ConfigValue::DoubleValue() const {
    double d = 0;
    // There is no finite check here, so the text "inf" reads as infinity.
    return parseDouble(_text, d) ? d : 0.0;
}

bool ConfigValue::BooleanValue() const {
    // Compares text, not numbers: " YES " is true, while "2" and "1.0" are false.
    std::string t(trimmed(_text));
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return t == "true" || t == "1" || t == "yes" || t == "on";
}

}  // namespace sdk::cloud
