// Sections: the instance, properties, stored values written behind, counters and times.
#include "services/UserPropertiesTracker.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Requests.h"
#include "engine/store/SettingsStore.h"
#include "sdk/cloud/CloudAnalytics.h"
#include "utils/DebugLog.h"

namespace Quillon::Utils {

// ---------------------------------------------------------------------------------------
// The instance
// ---------------------------------------------------------------------------------------

UserPropertiesTracker* UserPropertiesTracker::Instance() {
    UserPropertiesTracker* tracker = instance.get();
    if (!tracker) engine::Log::error("UserPropertiesTracker instance is null, is this an error?");
    return tracker;
}

void UserPropertiesTracker::awake() {
    // A second tracker leaves before keyMap is filled, so SetProperty refuses every key on it.
    if (instance && instance.get() != this) {
        engine::GameObject::destroy(this);
        return;
    }
    instance.reset(this);
    // The keys SetProperty accepts, each sent under its own name. A new counter needs its key
    // here, or its user property is not sent.
    for (const char* key : {"fullads_click", "fullads_show", "fullads_finish", "videoads_click", "videoads_show",
                            "videoads_finish", "bannerads_click", "bannerads_show", "session", "song_buy",
                            "song_start", "song_end", "total_time", "play_time", "lvl", "screen",
                            "session_duration", "uid"})
        keyMap[key] = key;
}

// The desktop sends no resume when the game opens (a phone does), so the first foreground
// stretch starts with the tracker.
void UserPropertiesTracker::start() { curTotalTime = engine::SystemClock::unixTime_ms(); }

// ---------------------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------------------

bool UserPropertiesTracker::SetProperty(std::string_view key, const sdk::analytics::Value& value) {
    const auto it = keyMap.find(key);
    if (it == keyMap.end()) {
        engine::Log::error(gameObject().name() + " you are not init for this key, and it not be tracked!");
        return false;
    }
    const std::string text = sdk::analytics::textOf(value);
    Development::Log("UserPropertiesTracker [" + std::string(key) + "] : " + text);
    // A throw from the cloud call ends here and the result is still true. addCount and addSum call
    // this before they store, so letting it through would lose the new value.
    try {
        sdk::cloud::Analytics::SetUserProperty(it->second, text);
    } catch (const std::exception& e) {
        engine::Log::error(std::string("UserPropertiesTracker SetUserProperty Exception:") + e.what());
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Stored values, written behind
// ---------------------------------------------------------------------------------------

// Owned jointly by the tracker and the write in flight. Writes are committed one batch at a
// time, in the order the batches were taken, so an older value never lands after a newer.
struct UserPropertiesTracker::WriteBehind {
    // commitLock is held for a whole commit, pendingLock only for a put or the swap, so put does
    // not wait for the settings writes. Where both are held, commitLock is taken first.
    std::mutex commitLock;
    std::mutex pendingLock;
    std::map<std::string, Stored, std::less<>> pending;
    std::atomic<bool> scheduled{false};

    void put(std::string_view key, const Stored& value) {
        std::lock_guard lock(pendingLock);
        // A newer value replaces the waiting one: a key changed three times before a commit is
        // written once, with the last value.
        pending.insert_or_assign(std::string(key), value);
    }
    void commit() {
        std::lock_guard commit(commitLock);
        // Cleared before the swap, so that a put arriving after the swap finds the flag false and
        // store queues another commit. Cleared later, that value could be left waiting with no
        // commit queued.
        scheduled = false;
        std::map<std::string, Stored, std::less<>> taken;
        {
            std::lock_guard lock(pendingLock);
            taken.swap(pending);
        }
        engine::SettingsStore& settings = engine::SettingsStore::shared();
        for (const auto& [key, value] : taken) {
            if (const int* i = std::get_if<int>(&value)) settings.setInt(key, *i);
            else if (const float* f = std::get_if<float>(&value)) settings.setFloat(key, *f);
            else settings.setString(key, std::get<std::string>(value));
        }
    }
};

void UserPropertiesTracker::store(std::string_view key, Stored value) {
    if (!_writeBehind) _writeBehind = std::make_shared<WriteBehind>();
    // The value must be pending before the flag is tested, because when a commit is already
    // queued, store relies on it to pick the value up.
    _writeBehind->put(key, value);
    _cache.insert_or_assign(std::string(key), std::move(value));
    if (!_writeBehind->scheduled.exchange(true)) {
        // The lambda holds its own share, so the locks and pending values outlive a tracker
        // destroyed before the worker runs.
        std::shared_ptr<WriteBehind> writes = _writeBehind;
        engine::Requests::runAsync([writes] { writes->commit(); }, nullptr);
    }
}

// Commits on the calling thread: it waits for a batch being written, then writes what is left. A
// commit still queued on the worker will find an empty map or newer values. A null pointer means
// nothing was ever stored.
void UserPropertiesTracker::FlushCache() {
    if (_writeBehind) _writeBehind->commit();
}

int UserPropertiesTracker::GetCachedInt(std::string_view key) {
    if (const auto it = _cache.find(key); it != _cache.end()) {
        // The cached type decides: a key cached as a float or a text reads as 0, without asking
        // the settings store.
        const int* i = std::get_if<int>(&it->second);
        return i ? *i : 0;
    }
    const int value = engine::SettingsStore::shared().getInt(key);
    // Cached but not queued, since the value came from the settings store; later reads of this key
    // are answered from memory.
    _cache.emplace(std::string(key), value);
    return value;
}

float UserPropertiesTracker::GetCachedFloat(std::string_view key) {
    if (const auto it = _cache.find(key); it != _cache.end()) {
        const float* f = std::get_if<float>(&it->second);
        return f ? *f : 0.0f;
    }
    const float value = engine::SettingsStore::shared().getFloat(key);
    _cache.emplace(std::string(key), value);
    return value;
}

void UserPropertiesTracker::CacheInt(std::string_view key, int value) { store(key, value); }
void UserPropertiesTracker::CacheFloat(std::string_view key, float value) { store(key, value); }
void UserPropertiesTracker::CacheString(std::string_view key, std::string_view value) {
    store(key, std::string(value));
}

// ---------------------------------------------------------------------------------------
// Counters and times
// ---------------------------------------------------------------------------------------

void UserPropertiesTracker::addCount(std::string_view key) {
    // A key at 4 becomes 5, which is sent as the user property, then cached and queued for
    // writing.
    const int value = GetCachedInt(key) + 1;
    SetProperty(key, value);
    CacheInt(key, value);
}

void UserPropertiesTracker::addSum(std::string_view key, double seconds) {
    // The total is kept as a float, so the seconds are narrowed before adding: 120.5 plus 2.25
    // gives 122.75.
    const float value = GetCachedFloat(key) + static_cast<float>(seconds);
    SetProperty(key, value);
    CacheFloat(key, value);
}

// Zeroing playTimePassed limits what AddPlayTimePass gathers to this song. curPlayTime restarts
// for UpdateTotalTimeSP, which goes by the clock instead.
void UserPropertiesTracker::AddSongStart() {
    addCount("song_start");
    curPlayTime = engine::SystemClock::unixTime_ms();
    playTimePassed = 0;
}

void UserPropertiesTracker::AddSongEnd() {
    addCount("song_end");
    // Adds the gathered seconds, not the clock time since curPlayTime.
    AddTimeSP(playTimePassed);
}

namespace {

// Moves the caller's start to now, so successive calls measure adjoining stretches and count
// nothing twice. With a start of 10000, a call at 12500 returns 2.5 and leaves 12500.
double secondsSince(int64_t& since_ms) {
    const int64_t now_ms = engine::SystemClock::unixTime_ms();
    if (since_ms == 0) {
        since_ms = now_ms;
        return 0;
    }
    const double seconds = static_cast<double>(now_ms - since_ms) / 1000.0;
    since_ms = now_ms;
    return seconds;
}

}  // namespace

double UserPropertiesTracker::GetDiffTotalDateTime() { return secondsSince(curTotalTime); }
double UserPropertiesTracker::GetDiffPlayDateTime() { return secondsSince(curPlayTime); }

// Pausing closes the foreground stretch into total_time; resuming overwrites its start, so the
// time away is not counted.
void UserPropertiesTracker::onApplicationPause(bool paused) {
    if (paused) UpdateTotalPlayTime();
    else curTotalTime = engine::SystemClock::unixTime_ms();
}

void UserPropertiesTracker::onApplicationQuit() {
    // Must come before the flush, since it queues the last stretch of total_time.
    UpdateTotalPlayTime();
    FlushCache();
}

void UserPropertiesTracker::onDestroy() {
    FlushCache();
    // A surplus tracker turned away in awake must not clear the handle of the one in use.
    if (instance.get() == this) instance.reset();
}

}  // namespace Quillon::Utils
