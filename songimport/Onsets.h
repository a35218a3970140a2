// The energy-flux onset detector and the sync figure of a chart against its music: the measure
// the song checks hold every chart to (the song pipeline's detector in tools/songs mirrors it).
// Onsets are found on 1 ms hops: the energy of the signal's first difference in the 10 ms after a
// point against the 10 ms before it, peaks of that rise of at least 2 dB, at most -45 dB below the
// loudest moment of the song.
#pragma once

#include <vector>

#include "songimport/MusicFile.h"

namespace songimport {

struct OnsetPeak {
    double time_sec = 0;
    double rise_db = 0;    // how sharply the energy rises there
    double energy = 0;     // energy of the 10 ms after it, relative to the loudest window (0..1]
};

// Onset times in seconds, ascending.
std::vector<double> detectOnsets(const MonoAudio& audio);
// The same onsets with their strength.
std::vector<OnsetPeak> detectOnsetPeaks(const MonoAudio& audio);

// Median distance in milliseconds from each note time to the nearest onset (infinity for no notes).
double syncFigureMs(const std::vector<double>& note_times_sec, const std::vector<double>& onsets_sec);

}  // namespace songimport
