// The automatic charter; see AutoCharter.h.
#include "songimport/AutoCharter.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace songimport {
namespace {

constexpr int kBeatsPerBar = 4;
constexpr double kOnGridFraction = 0.09;  // of a beat: how near a grid point an onset counts as on it
// A target exactly at the lead-in's end could read back a hair inside it (single-precision ticks).
constexpr double kLeadInMarginSec = 0.001;

struct Candidate {
    const Onset* onset;
    int bar;
    int weight;  // 5 downbeat, 4 mid-bar, 3 beat, 2 half beat, 1 elsewhere
};

// Where t falls on the beat grid: the bar it is in and how prominent its place is.
Candidate place(const Analysis& a, const Onset& o) {
    const auto& beats = a.beats_sec;
    auto it = std::upper_bound(beats.begin(), beats.end(), o.time_sec);
    size_t k = it == beats.begin() ? 0 : static_cast<size_t>(it - beats.begin()) - 1;
    const double start = beats.empty() ? 0 : beats[k];
    const double span = k + 1 < beats.size() ? beats[k + 1] - start : a.beat_sec;
    double frac = span > 0 ? (o.time_sec - start) / span : 0;
    if (frac > 1 - kOnGridFraction && k + 1 < beats.size()) {
        ++k;
        frac -= 1;
    }
    const long index = static_cast<long>(k) - a.downbeat_phase;
    const int bar = static_cast<int>(std::floor(static_cast<double>(index) / kBeatsPerBar));
    const long inBar = index - static_cast<long>(bar) * kBeatsPerBar;
    int weight = 1;
    if (std::abs(frac) < kOnGridFraction) weight = inBar == 0 ? 5 : inBar == kBeatsPerBar / 2 ? 4 : 3;
    else if (std::abs(frac - 0.5) < kOnGridFraction) weight = 2;
    return {&o, bar, weight};
}

// Ranks candidates: prominence (a sound ringing a beat or more counts one higher), then loudness.
bool ranksBefore(const Candidate& x, const Candidate& y, double beat_sec) {
    const int wx = x.weight + (x.onset->ring_sec >= beat_sec ? 1 : 0);
    const int wy = y.weight + (y.onset->ring_sec >= beat_sec ? 1 : 0);
    if (wx != wy) return wx > wy;
    if (x.onset->strength_db != y.onset->strength_db) return x.onset->strength_db > y.onset->strength_db;
    return x.onset->time_sec < y.onset->time_sec;
}

// The most prominent candidates of each bar, about per_beat a beat (a shortfall carried on), each
// at least the least gap from every other chosen one and none in the lead-in.
std::vector<const Onset*> pick(const std::vector<Candidate>& candidates, const ChartLevel& level, double beat_sec) {
    std::map<int, std::vector<Candidate>> bars;
    for (const Candidate& c : candidates)
        if (c.weight >= level.min_weight && c.onset->time_sec >= kLeadInSec + kLeadInMarginSec) bars[c.bar].push_back(c);
    std::vector<double> taken;  // sorted times
    auto fits = [&](double t) {
        auto it = std::lower_bound(taken.begin(), taken.end(), t);
        if (it != taken.end() && *it - t < level.min_gap_sec) return false;
        return it == taken.begin() || t - *std::prev(it) >= level.min_gap_sec;
    };
    std::vector<const Onset*> chosen;
    double carry = 0;
    for (auto& [bar, inBar] : bars) {
        const double want = level.per_beat * kBeatsPerBar + carry;
        std::stable_sort(inBar.begin(), inBar.end(),
                         [beat_sec](const Candidate& x, const Candidate& y) { return ranksBefore(x, y, beat_sec); });
        int count = 0;
        for (const Candidate& c : inBar) {
            if (count >= static_cast<int>(want + 0.5)) break;
            if (!fits(c.onset->time_sec)) continue;
            taken.insert(std::lower_bound(taken.begin(), taken.end(), c.onset->time_sec), c.onset->time_sec);
            chosen.push_back(c.onset);
            ++count;
        }
        carry = std::clamp(want - count, -1.0, 1.0);
    }
    std::sort(chosen.begin(), chosen.end(), [](const Onset* x, const Onset* y) { return x->time_sec < y->time_sec; });
    return chosen;
}

// Taps and holds: a sound that rings long enough becomes a hold, ending early enough to leave the
// least gap (and at least a quarter beat) before the next target.
std::vector<ChartTarget> layOut(const std::vector<const Onset*>& chosen, const ChartLevel& level, double beat_sec) {
    const double margin = std::max(level.min_gap_sec, beat_sec / 4);
    std::vector<ChartTarget> targets;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const Onset* o = chosen[i];
        ChartTarget t{o->time_sec, 0};
        if (beat_sec > 0 && o->ring_sec >= level.hold_beats * beat_sec) {
            double held = o->ring_sec - margin;
            if (i + 1 < chosen.size()) held = std::min(held, chosen[i + 1]->time_sec - margin - o->time_sec);
            if (held >= kMinHoldSec) t.hold_sec = held;
        }
        targets.push_back(t);
    }
    return targets;
}

Chart chartCandidates(const Analysis& analysis, const std::vector<Onset>& onsets) {
    std::vector<Candidate> candidates;
    candidates.reserve(onsets.size());
    for (const Onset& o : onsets) candidates.push_back(place(analysis, o));
    Chart chart;
    for (size_t i = 0; i < kChartLevels.size(); ++i)
        chart[i] = layOut(pick(candidates, kChartLevels[i], analysis.beat_sec), kChartLevels[i], analysis.beat_sec);
    return chart;
}

}  // namespace

Chart chartMusic(const Analysis& analysis) { return chartCandidates(analysis, analysis.onsets); }

Chart chartNotes(const Analysis& analysis, const std::vector<Onset>& notes) { return chartCandidates(analysis, notes); }

double densityPerBeat(const std::vector<ChartTarget>& targets, double beat_sec) {
    if (targets.size() < 2 || beat_sec <= 0) return 0;
    const double span = targets.back().time_sec - targets.front().time_sec;
    return span > 0 ? static_cast<double>(targets.size()) / (span / beat_sec) : 0;
}

}  // namespace songimport
