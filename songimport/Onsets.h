// The energy-flux onset detector and the sync figure of a chart against its music: the measure
// the song checks hold every chart to (the song pipeline's detector in tools/songs mirrors it).
// Onsets are found on 1 ms hops: the energy of the signal's first difference in the 10 ms after a
// point against the 10 ms before it, peaks of that rise of at least 2 dB, at most -45 dB below the
// loudest moment of the song.
//
// The detector takes the music block by block and holds only a few dozen hops, so a song of any
// length costs the same memory. It needs the song's loudest moment before it can judge a peak, so
// it reads the music twice: once to measure (AttackDetector::measure), once to find the peaks.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "songimport/MusicFile.h"

namespace songimport {

struct OnsetPeak {
    double time_sec = 0;
    double rise_db = 0;    // how sharply the energy rises there
    double energy = 0;     // energy of the 10 ms after it, relative to the loudest window (0..1]
};

class AttackDetector {
public:
    // What the first reading gives: the song's length in samples and the energy of its loudest
    // 10 ms (the detector's floor and its guard against dividing by silence follow from it).
    struct Measure {
        int64_t samples = 0;
        double loudest = 0;
    };

    // Measuring: feed the whole song, then measure().
    explicit AttackDetector(long rate_hz);
    // Finding: feed the whole song again, then peaks().
    AttackDetector(long rate_hz, const Measure& measure);

    void add(std::span<const float> samples);
    Measure measure() const;
    const std::vector<OnsetPeak>& peaks();

private:
    struct Hop {
        long index;
        double before, after, flux;
    };
    long position(long hop) const;
    void emit(long hop, double before, double after);
    void judge(size_t at);  // the hop at _pending[at], with its neighbours

    long _rate;
    long _window;
    double _hopSamples;
    long _hops;             // hops in the song (finding; a bound while measuring)
    bool _finding;
    Measure _measure;
    double _floor = 0, _eps = 0;
    // The running sum of the squared first difference, and the hops waiting for its later values.
    int64_t _n = 0;
    float _previous = 0;
    double _sum = 0;
    long _nextStart = 0, _nextPos = 0, _nextEnd = 0;
    std::deque<double> _atStart, _atPos;  // of hops _nextEnd ..
    // Measuring: the loudest of hops that surely lie inside the song, and the last few, which may not.
    double _loudestSure = 0;
    std::deque<std::pair<long, double>> _recent;
    // Finding: hops around the one being judged.
    std::deque<Hop> _pending;
    long _judged = 0;
    std::vector<OnsetPeak> _peaks;
    bool _done = false;
};

// Onset times in seconds, ascending.
std::vector<double> detectOnsets(const MonoAudio& audio);
// The same onsets with their strength.
std::vector<OnsetPeak> detectOnsetPeaks(const MonoAudio& audio);

// Median distance in milliseconds from each note time to the nearest onset (infinity for no notes).
double syncFigureMs(const std::vector<double>& note_times_sec, const std::vector<double>& onsets_sec);

}  // namespace songimport
