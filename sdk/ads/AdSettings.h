// How the local ad network behaves: per advert kind, the share of loads that find an advert
// (fill), how long a load takes, the error a failed load or show reports and whether the kind
// answers at all; how long an interstitial keeps its close button back and how long a video
// plays; the order of a video's rewarded and closed events; and how the network answers as a
// whole (--ads watch|fail|silent).
//
// The JSON form (every key optional; a key left out keeps its default):
//
//     {"interstitial":   {"fill": 1, "load_latency_sec": 0.5, "close_after_sec": 5,
//                         "load_failure": {"code": 509, "description": "No ads to show"},
//                         "show_failure": {"code": 509, "description": "No ads to show"},
//                         "never_answers": false},
//      "rewarded_video": {"fill": 1, "load_latency_sec": 1, "length_sec": 10,
//                         "event_order": "rewarded_then_closed", ...},
//      "banner":         {"fill": 1, "load_latency_sec": 0.3, ...},
//      "seed": 1, "viewer_closes": true}
//
// "event_order" is "rewarded_then_closed" (the reward when the video has played to its end,
// the close when the viewer closes it) or "closed_then_rewarded" (both when it is closed, the
// close first). "viewer_closes" false leaves the close of a headless run's full-screen advert to
// the input script (its close button, or Back), as a person in a window closes it; true (the
// default) has the viewer close it half a second after its close button shows. Parsing is strict: an unknown key, a value of the wrong type or out of range
// is refused with a message naming it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sdk::ads {

// An error the network reports, as its events carry it.
struct AdError {
    int code = 0;
    std::string description;
};

// How the network answers every advert: shown adverts play to their end (and, in a headless
// run, close by themselves); every load and show fails; nothing is ever answered.
enum class Answer { Watch, Fail, Silent };
std::optional<Answer> answerFromName(std::string_view name);
const char* answerName(Answer answer);

struct KindSettings {
    double fill = 1;              // 0..1: the share of loads that find an advert
    double loadLatency_sec = 0.5;
    AdError loadFailure{509, "No ads to show"};
    AdError showFailure{509, "No ads to show"};
    bool neverAnswers = false;    // loads and shows of this kind get no answer at all
};

struct AdSettings {
    KindSettings interstitial{1, 0.5, {509, "No ads to show"}, {509, "No ads to show"}, false};
    KindSettings rewardedVideo{1, 1.0, {509, "No ads to show"}, {520, "No available ads to show"}, false};
    KindSettings banner{1, 0.3, {606, "No ads to show"}, {606, "No ads to show"}, false};
    double interstitialCloseAfter_sec = 5;  // the close button shows this long after the open
    double videoLength_sec = 10;
    bool rewardedBeforeClosed = true;       // "event_order"
    uint32_t seed = 1;                      // the fill draws
    bool viewerCloses = true;               // "viewer_closes": headless runs close adverts by themselves
    Answer answer = Answer::Watch;

    // Strict: none, with `error` naming the key (or the JSON problem), for anything else than a
    // settings object as above.
    static std::optional<AdSettings> parse(std::string_view json, std::string& error);
};

}  // namespace sdk::ads
