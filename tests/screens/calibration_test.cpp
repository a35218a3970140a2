// Timing calibration: the median of the tap errors (outliers do not move it), the spread,
// the taps that count (one per beat, within half a beat, inside the counted beats), and the
// results that cannot be trusted (too few taps, taps too uneven).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "screens/Calibration.h"

namespace {

constexpr double kFirst = 10.0;
constexpr double kBeat = Calibration::kBeatInterval_sec;

// Taps on every counted beat, each `errors_ms[k % size]` after it.
std::vector<double> tapsWith(const std::vector<double>& errors_ms, int beats = Calibration::kBeats) {
    std::vector<double> taps;
    for (int k = 0; k < beats; ++k) taps.push_back(kFirst + k * kBeat + errors_ms[k % errors_ms.size()] / 1000);
    return taps;
}

struct Series {
    const char* name;
    std::vector<double> taps;
    bool ok;
    int offset_ms, spread_ms, counted;
};

TEST(Calibration, MedianAndSpreadOfTapSeries) {
    std::vector<double> outliers = tapsWith({30});
    outliers[3] += 0.2;   // +230 ms: a late tap, still nearest its own beat
    outliers[9] -= 0.25;  // -220 ms
    std::vector<double> extra = tapsWith({20});
    extra.push_back(kFirst + 5 * kBeat + 0.1);    // a second tap for beat 5: left out
    extra.push_back(kFirst - 2 * kBeat);           // during the lead-in: left out
    extra.push_back(kFirst + 20 * kBeat);          // after the last beat: left out
    const Series series[] = {
        {"on the beat", tapsWith({0}), true, 0, 0, 16},
        {"steadily late", tapsWith({42}), true, 42, 0, 16},
        {"steadily early", tapsWith({-25}), true, -25, 0, 16},
        {"alternating 20 and 40", tapsWith({20, 40}), true, 30, 10, 16},
        {"outliers do not move the median", outliers, true, 30, 0, 16},
        {"extra taps are left out", extra, true, 20, 0, 16},
        {"too few taps", tapsWith({10}, Calibration::kMinTaps - 1), false, 0, 0, Calibration::kMinTaps - 1},
        {"just enough taps", tapsWith({10}, Calibration::kMinTaps), true, 10, 0, Calibration::kMinTaps},
        {"too uneven", tapsWith({-100, 100}), false, 0, 100, 16},
        {"no taps", {}, false, 0, 0, 0},
    };
    for (const Series& s : series) {
        SCOPED_TRACE(s.name);
        const CalibrationResult r = Calibration::analyse(s.taps, kFirst);
        EXPECT_EQ(r.ok, s.ok);
        EXPECT_EQ(r.taps, s.counted);
        if (s.counted >= Calibration::kMinTaps) {
            EXPECT_EQ(r.offset_ms, s.offset_ms);
            EXPECT_EQ(r.spread_ms, s.spread_ms);
        }
        EXPECT_EQ(r.problem.empty(), s.ok) << r.problem;
    }
}

TEST(Calibration, MedianOfOddAndEvenCounts) {
    EXPECT_DOUBLE_EQ(Calibration::median({3, 1, 2}), 2);
    EXPECT_DOUBLE_EQ(Calibration::median({4, 1, 3, 2}), 2.5);
    EXPECT_DOUBLE_EQ(Calibration::median({}), 0);
}

}  // namespace
