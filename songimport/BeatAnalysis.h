// What the charter needs to know about a piece of music: its onsets (aubio's spectral-flux onsets,
// each placed exactly on the attack the energy-flux detector finds: the measure charts are held
// to), how prominent each onset is and how long the sound it starts rings; and its beat (the
// period measured on those attacks and folded into a tapping pace, the grid's phase set by aubio's
// beat tracker and the attacks, a bar's first beat where the strongest attacks fall).
#pragma once

#include <functional>
#include <vector>

#include "songimport/MusicFile.h"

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
    double bpm() const { return beat_sec > 0 ? 60.0 / beat_sec : 0.0; }
};

// Analyses mono audio. progress (optional) gets 0..1. Pure: the same samples give the same result.
Analysis analyseMusic(const MonoAudio& audio, const std::function<void(double)>& progress = {});

// Onset times (ascending) from a detector the charter does not use: aubio's complex-domain
// detector on 2.9 ms hops. A chart is placed on the energy-flux attacks, so measuring it against
// them says nothing; this one has its own view of where a sound starts.
std::vector<double> checkingOnsets(const MonoAudio& audio);

// Peak level in dBFS (-inf for digital silence).
double peakDb(const MonoAudio& audio);

}  // namespace songimport
