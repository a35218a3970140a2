// Timing calibration: matching taps to beats, median and spread.
#include "screens/Calibration.h"

#include <algorithm>
#include <cmath>

// Turns raw tap times into one offset and a verdict. analyse pairs taps with beats, then runs
// median twice, over the signed errors and over their distances from that middle, so a few wild
// taps shift neither figure much. median takes its list by value because it sorts it.
double Calibration::median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

CalibrationResult Calibration::analyse(const std::vector<double>& tapTimes, double firstBeat_sec, double interval_sec,
                                       int beats) {
    CalibrationResult result;
    std::vector<double> errors;
    std::vector<bool> taken(static_cast<size_t>(std::max(beats, 0)), false);
    for (const double t : tapTimes) {
        // With the first beat at 2.9 and an interval of 0.6, a tap at 3.55 gives 0.65 / 0.6 =
        // 1.08: beat 1, due at 3.5, error +0.05.
        const long k = std::lround((t - firstBeat_sec) / interval_sec);
        if (k < 0 || k >= beats) continue;
        const double error = t - (firstBeat_sec + static_cast<double>(k) * interval_sec);
        if (std::fabs(error) >= interval_sec / 2 || taken[static_cast<size_t>(k)]) continue;
        taken[static_cast<size_t>(k)] = true;
        errors.push_back(error);
    }
    result.taps = static_cast<int>(errors.size());
    // Returning here leaves offset_ms and spread_ms at 0; the uneven-taps return below has both
    // filled in.
    if (result.taps < kMinTaps) {
        result.problem = "Only " + std::to_string(result.taps) + " taps on the beat: tap along with every one";
        return result;
    }
    const double middle = median(errors);
    std::vector<double> distances;
    for (const double e : errors) distances.push_back(std::fabs(e - middle));
    result.offset_ms = static_cast<int>(std::lround(middle * 1000));
    result.spread_ms = static_cast<int>(std::lround(median(distances) * 1000));
    if (result.spread_ms > kMaxSpread_ms) {
        result.problem = "The taps were too uneven (\xC2\xB1" + std::to_string(result.spread_ms) + " ms) to trust";
        return result;
    }
    result.ok = true;
    return result;
}
