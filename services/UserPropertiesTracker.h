// Per-user counters and totals: each known key has a running value kept in the engine's
// settings store under the same key, mirrored as a cloud analytics user property on every
// change. The advert code counts its events here; the foreground time ("total_time") grows
// on every pause and at quit.
//
// The stored values are cached in memory and written behind, on a worker, within a moment
// of each change (and at once at quit), so a counted event never waits for a disk sync.
// A behaviour: the first one made is the instance, a later one removes itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Object.h"
#include "sdk/analytics/Params.h"

namespace Quillon::Utils {

class UserPropertiesTracker : public engine::Behaviour {
public:
    // The instance, or none with an error line.
    static UserPropertiesTracker* Instance();

    // Known key → the user-property name it is sent under.
    std::map<std::string, std::string, std::less<>> keyMap;
    int64_t curTotalTime = 0;  // Unix ms of the start of the foreground stretch; 0 = unset
    int64_t curPlayTime = 0;   // Unix ms of the start of the song's play time; 0 = unset
    double playTimePassed = 0;

    // For a known key: logs it, sets the user property to the value's text, true. Else an
    // error line and false.
    bool SetProperty(std::string_view key, const sdk::analytics::Value& value);

    int GetCachedInt(std::string_view key);
    float GetCachedFloat(std::string_view key);
    void CacheInt(std::string_view key, int value);
    void CacheFloat(std::string_view key, float value);
    void CacheString(std::string_view key, std::string_view value);

    // Seconds since the stretch began, restarting it; unset: only starts it, 0.
    double GetDiffTotalDateTime();
    double GetDiffPlayDateTime();
    void AddPlayTimePass(double seconds) { playTimePassed += seconds; }
    void UpdateTotalPlayTime() { AddTotalPlayTime(GetDiffTotalDateTime()); }
    void UpdateTotalTimeSP() { AddTimeSP(GetDiffPlayDateTime()); }

    void AddInterstitialClickCount() { addCount("fullads_click"); }
    void AddInterstitialShowCount() { addCount("fullads_show"); }
    void AddInterstitialFinishCount() { addCount("fullads_finish"); }
    void AddRewardVideoClickCount() { addCount("videoads_click"); }
    void AddRewardVideoShowCount() { addCount("videoads_show"); }
    void AddRewardVideoFinishCount() { addCount("videoads_finish"); }
    void AddBannerAdsClickCount() { addCount("bannerads_click"); }
    void AddBannerAdsShowCount() { addCount("bannerads_show"); }
    void AddSessionCount() { addCount("session"); }
    void AddSongBuy() { addCount("song_buy"); }
    void AddSongStart();
    void AddSongEnd();
    void AddTotalPlayTime(double seconds) { addSum("total_time", seconds); }
    void AddTimeSP(double seconds) { addSum("play_time", seconds); }
    void SetLevel(int level) { SetProperty("lvl", level); }
    void AddScreen(std::string_view name) { SetProperty("screen", std::string(name)); }
    void AddSessionDuration(double seconds) { SetProperty("session_duration", seconds); }
    void SetUID(std::string_view uid) { SetProperty("uid", std::string(uid)); }

    // Writes what is cached but not yet stored, now (quit, tests).
    void FlushCache();

protected:
    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
    void onDestroy() override;

private:
    using Stored = std::variant<int, float, std::string>;
    struct WriteBehind;

    void addCount(std::string_view key);
    void addSum(std::string_view key, double seconds);
    void store(std::string_view key, Stored value);

    std::map<std::string, Stored, std::less<>> _cache;
    std::shared_ptr<WriteBehind> _writeBehind;
    static inline engine::Handle<UserPropertiesTracker> instance;
};

}  // namespace Quillon::Utils
