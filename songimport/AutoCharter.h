// The automatic charter: five difficulties from an analysis of the music, by the rules of the
// game's own charts: nothing in the first 2 s, a least gap between targets per difficulty (counted
// from a hold's end), targets per beat rising with the difficulty, taps of at most 86 ticks and
// holds where a sound rings long enough.
//
//   SuperEasy  key 60   the most prominent onsets on beats, about 0.5 per beat   gap 0.80 s
//   Easy       key 72   the same on beats and half beats, about 0.75 per beat   gap 0.45 s
//   Normal     key 84   onsets on beats and half beats, about 1 per beat        gap 0.30 s
//   Advanced   key 96   every onset on beats and half beats (at most 2 a beat)  gap 0.20 s
//   SuperHard  key 120  every onset (at most 3 a beat)                          gap 0.15 s
//
// Prominence: a bar's downbeat, then mid-bar, then the other beats, then half beats; sounds that
// ring a beat or more first; louder attacks before softer ones.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "songimport/BeatAnalysis.h"

namespace songimport {

struct ChartLevel {
    const char* name;
    int key;              // the lane-0 key of this difficulty in the chart MIDI
    double per_beat;      // targets per beat chosen in each bar
    int min_weight;       // least prominence of an onset: 3 on a beat, 2 on a half beat, 1 anywhere
    double min_gap_sec;   // least time from one target (or a hold's end) to the next
    double hold_beats;    // sounds ringing at least this long become holds
};

inline constexpr std::array<ChartLevel, 5> kChartLevels{{
    {"SuperEasy", 60, 0.5, 3, 0.80, 2.0},
    {"Easy", 72, 0.75, 2, 0.45, 1.5},
    {"Normal", 84, 1.0, 2, 0.30, 1.5},
    {"Advanced", 96, 2.0, 2, 0.20, 1.5},
    {"SuperHard", 120, 3.0, 1, 0.15, 3.0},
}};

inline constexpr double kLeadInSec = 2.0;
inline constexpr double kMinHoldSec = 0.35;

struct ChartTarget {
    double time_sec = 0;
    double hold_sec = 0;  // 0 for a tap
};

using Chart = std::array<std::vector<ChartTarget>, kChartLevels.size()>;

// Charts the onsets of the analysis.
Chart chartMusic(const Analysis& analysis);

// Charts given notes instead of the onsets (a score's melody, already on the music's clock): each
// note is an onset that rings for its length.
Chart chartNotes(const Analysis& analysis, const std::vector<Onset>& notes);

// Targets per beat between a difficulty's first and last target (0 for fewer than two).
double densityPerBeat(const std::vector<ChartTarget>& targets, double beat_sec);

}  // namespace songimport
