// Timing calibration: the player taps along to a steady beat, and the offset is the median of
// the tap errors (how late, in milliseconds, each tap came after its beat), with the spread
// (the median distance of the errors from that median) to say how much it can be trusted.
//
// A tap counts for the beat nearest to it when it lies within half a beat of it; a second
// tap for the same beat is left out, as are taps before the first or after the last beat.
#pragma once

#include <string>
#include <vector>

struct CalibrationResult {
    bool ok = false;       // trustworthy: enough taps, spread narrow enough
    int offset_ms = 0;     // the median error (positive: taps came late)
    int spread_ms = 0;
    int taps = 0;          // taps that counted
    std::string problem;   // why it cannot be used, for the player
};

class Calibration {
public:
    static constexpr int kBeats = 16;       // beats that count
    static constexpr int kLeadInBeats = 4;  // beats before them, to find the pulse
    static constexpr double kBeatInterval_sec = 0.6;
    static constexpr int kMinTaps = 10;     // fewer taps than this cannot be trusted
    static constexpr int kMaxSpread_ms = 40;

    // tapTimes and firstBeat on one clock (seconds); beats at firstBeat + k × interval.
    static CalibrationResult analyse(const std::vector<double>& tapTimes, double firstBeat_sec,
                                     double interval_sec = kBeatInterval_sec, int beats = kBeats);
    // The median of a list (the mean of the middle two for an even count); 0 for none.
    static double median(std::vector<double> values);
};
