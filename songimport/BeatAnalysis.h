// What the charter needs to know about a piece of music: its onsets (aubio's spectral-flux onsets,
// each placed exactly on the attack the energy-flux detector finds: the measure charts are held
// to), how prominent each onset is and how long the sound it starts rings; and its beat (the
// period measured on those attacks and folded into a tapping pace, the grid's phase set by aubio's
// beat tracker and the attacks, a bar's first beat where the strongest attacks fall).
#pragma once

#include <functional>
#include <vector>

#include <cstdint>
#include <limits>

#include "songimport/MusicFile.h"
#include "songimport/Onsets.h"

namespace songimport {

struct Onset {
    double time_sec = 0;
    double strength_db = 0;  // loudness of the attack plus its rise: ranks onsets against each other
    double ring_sec = 0;     // how long the sound rings before it fades (-12 dB) or the next onset
};

struct Analysis {
    double length_sec = 0;
    double beat_sec = 0;             // the beat period
    double confidence = 0;           // aubio's tempo confidence (for the record)
    std::vector<double> beats_sec;   // ascending, covering the whole song
    int downbeat_phase = 0;          // beats_sec[k] is a bar's first beat when k % 4 == downbeat_phase
    std::vector<Onset> onsets;       // ascending
    std::vector<double> attacks_sec; // every energy-flux attack (what charts are measured by), ascending
    double bpm() const { return beat_sec > 0 ? 60.0 / beat_sec : 0.0; }
};

// The first reading of a piece of music: its length, its peak level and what the attack detector
// needs to know before it can find the attacks.
struct MusicMeasure {
    int64_t samples = 0;
    long rate_hz = 0;
    double peak_db = -std::numeric_limits<double>::infinity();  // dBFS; -inf for digital silence
    AttackDetector::Measure attacks;
    double lengthSec() const { return rate_hz > 0 ? static_cast<double>(samples) / static_cast<double>(rate_hz) : 0.0; }
};
// Reads the stream once, from its start. progress (optional) gets 0..1.
MusicMeasure measureMusic(MusicStream& music, const std::function<void(double)>& progress = {});

// Analyses music: the second reading of the stream, from its start, after measureMusic. progress
// (optional) gets 0..1. Pure: the same samples give the same result; memory does not grow with the
// song's length beyond what the result holds.
Analysis analyseMusic(MusicStream& music, const MusicMeasure& measure, const std::function<void(double)>& progress = {});
// The same for audio in memory.
Analysis analyseMusic(const MonoAudio& audio, const std::function<void(double)>& progress = {});

// Onset times (ascending) from a detector the charter does not use: aubio's complex-domain
// detector on 2.9 ms hops. A chart is placed on the energy-flux attacks, so measuring it against
// them says nothing; this one has its own view of where a sound starts.
std::vector<double> checkingOnsets(MusicStream& music);

// Peak level in dBFS (-inf for digital silence).
double peakDb(const MonoAudio& audio);

}  // namespace songimport
