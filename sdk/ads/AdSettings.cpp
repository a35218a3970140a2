/*
 * Fills an AdSettings from a JSON text by overwriting its defaults with the keys that are present.
 * The reading helpers throw Refused from whatever depth they are at, and parse turns that into the
 * error text and an empty result, so half-read settings never get out. Each object has its key
 * names checked before its values are read, so a misspelt key is refused instead of leaving a
 * default in place unnoticed. The conversions between Answer and its name stand apart: parse
 * leaves the answer at its default.
 */
#include "sdk/ads/AdSettings.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/store/Json.h"

namespace sdk::ads {
namespace {

using Json = nlohmann::json;

// A refusal: the message names the key path ("rewarded_video.fill").
struct Refused {
    std::string message;
};

// An empty path stands for the root: "seed" stays "seed", while "banner" with "fill" gives
// "banner.fill".
std::string join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

void checkKeys(const Json& j, const std::string& path, std::initializer_list<const char*> known) {
    for (const auto& [key, value] : j.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) throw Refused{"unknown key " + join(path, key)};
    }
}

// Ten significant digits print a bound as a person would write it: 0.1 gives "0.1" rather than
// "0.100000", and the largest seed, 4294967295, still comes out whole.
std::string shortText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Both bounds are allowed: a fill of 1 passes, 1.01 is refused with "must be from 0 to 1". Only a
// missing key gives the fallback; a null counts as a wrong type.
double number(const Json& j, const std::string& path, const char* key, double fallback, double min, double max) {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) throw Refused{join(path, key) + " must be a number"};
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < min || v > max)
        throw Refused{join(path, key) + " must be from " + shortText(min) + " to " + shortText(max)};
    return v;
}

bool flag(const Json& j, const std::string& path, const char* key, bool fallback) {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) throw Refused{join(path, key) + " must be true or false"};
    return it->get<bool>();
}

AdError error(const Json& j, const std::string& path, const char* key, AdError fallback) {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    const std::string here = join(path, key);
    if (!it->is_object()) throw Refused{here + " must be an object {\"code\": 509, \"description\": \"...\"}"};
    checkKeys(*it, here, {"code", "description"});
    // Starting from the fallback lets an object give one member only: {"code": 7} keeps the
    // default description.
    AdError e = fallback;
    if (const auto c = it->find("code"); c != it->end()) {
        if (!c->is_number_integer()) throw Refused{here + ".code must be a whole number"};
        e.code = c->get<int>();
    }
    if (const auto d = it->find("description"); d != it->end()) {
        if (!d->is_string()) throw Refused{here + ".description must be a text"};
        e.description = d->get<std::string>();
    }
    return e;
}

constexpr double kMaxSeconds = 3600;

// Changes k in place, and leaves it alone when the block is missing. The names in extra and the
// keys readExtra reads must stay in step: one missing from extra is refused before readExtra runs,
// one that is only in extra is accepted and ignored.
void kind(const Json& root, const char* name, KindSettings& k, std::initializer_list<const char*> extra,
          const std::function<void(const Json&, const std::string&)>& readExtra) {
    const auto it = root.find(name);
    if (it == root.end()) return;
    if (!it->is_object()) throw Refused{std::string(name) + " must be an object"};
    std::vector<const char*> keys{"fill", "load_latency_sec", "load_failure", "show_failure", "never_answers"};
    keys.insert(keys.end(), extra.begin(), extra.end());
    for (const auto& [key, value] : it->items()) {
        bool ok = false;
        for (const char* known : keys) ok = ok || key == known;
        if (!ok) throw Refused{"unknown key " + join(name, key)};
    }
    // The present value serves as the fallback, so each kind keeps its own default: a rewarded
    // video without "load_latency_sec" stays at 1 second, an interstitial at 0.5.
    k.fill = number(*it, name, "fill", k.fill, 0, 1);
    k.loadLatency_sec = number(*it, name, "load_latency_sec", k.loadLatency_sec, 0, kMaxSeconds);
    k.loadFailure = error(*it, name, "load_failure", k.loadFailure);
    k.showFailure = error(*it, name, "show_failure", k.showFailure);
    k.neverAnswers = flag(*it, name, "never_answers", k.neverAnswers);
    if (readExtra) readExtra(*it, name);
}

}  // namespace

// The match is exact, case included: "Watch" gives none.
std::optional<Answer> answerFromName(std::string_view name) {
    if (name == "watch") return Answer::Watch;
    if (name == "fail") return Answer::Fail;
    if (name == "silent") return Answer::Silent;
    return std::nullopt;
}

const char* answerName(Answer answer) {
    switch (answer) {
        case Answer::Watch: return "watch";
        case Answer::Fail: return "fail";
        case Answer::Silent: return "silent";
    }
    return "watch";
}

std::optional<AdSettings> AdSettings::parse(std::string_view text, std::string& errorText) {
    AdSettings s;
    try {
        std::string why;
        std::optional<Json> parsed = engine::json::parseBounded(text, engine::json::kDocument_bytes, why);
        if (!parsed) throw Refused{"not JSON that can be used: " + why};
        const Json root = std::move(*parsed);
        if (!root.is_object()) throw Refused{"the settings must be a JSON object"};
        checkKeys(root, "", {"interstitial", "rewarded_video", "banner", "seed", "viewer_closes"});
        kind(root, "interstitial", s.interstitial, {"close_after_sec"}, [&](const Json& j, const std::string& path) {
            s.interstitialCloseAfter_sec =
                number(j, path, "close_after_sec", s.interstitialCloseAfter_sec, 0, kMaxSeconds);
        });
        kind(root, "rewarded_video", s.rewardedVideo, {"length_sec", "event_order"},
             [&](const Json& j, const std::string& path) {
                 s.videoLength_sec = number(j, path, "length_sec", s.videoLength_sec, 0.1, kMaxSeconds);
                 if (const auto o = j.find("event_order"); o != j.end()) {
                     // A value that isn't a string becomes an empty text, which matches neither
                     // order and so gets the same message as a wrong word.
                     const std::string order = o->is_string() ? o->get<std::string>() : std::string();
                     if (order == "rewarded_then_closed") s.rewardedBeforeClosed = true;
                     else if (order == "closed_then_rewarded") s.rewardedBeforeClosed = false;
                     else
                         throw Refused{path + ".event_order must be \"rewarded_then_closed\" or \"closed_then_rewarded\""};
                 }
             });
        // No keys of its own, so "length_sec" in a banner block is refused as unknown.
        kind(root, "banner", s.banner, {}, nullptr);
        // The range check has to come before the cast, as converting a double that doesn't fit
        // uint32_t is undefined.
        s.seed = static_cast<uint32_t>(number(root, "", "seed", s.seed, 0, std::numeric_limits<uint32_t>::max()));
        s.viewerCloses = flag(root, "", "viewer_closes", s.viewerCloses);
    } catch (const Refused& r) {
        errorText = r.message;
        return std::nullopt;
    } catch (const Json::exception& e) {
        errorText = std::string("not JSON: ") + e.what();
        return std::nullopt;
    }
    return s;
}

}  // namespace sdk::ads
