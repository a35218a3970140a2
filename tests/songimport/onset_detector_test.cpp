// The onset detector behind the sync figure, on a made-up signal whose onsets we know: plucked
// tones over a steady hum, some soft, some close together.
#include <gtest/gtest.h>

#include <cmath>

#include "songimport/Onsets.h"

namespace {

// Checks onset times against tones placed at chosen moments, and the sync figure against distances
// worked out by hand. pluckedTones() supplies the signal for the first, while the sync tests pass
// plain lists of times and need no audio.
constexpr long kRate = 44100;

songimport::MonoAudio pluckedTones(const std::vector<std::pair<double, float>>& onsets_and_levels, double length_sec) {
    songimport::MonoAudio audio;
    audio.rate_hz = kRate;
    audio.samples.assign(static_cast<size_t>(length_sec * kRate), 0.0f);
    for (size_t n = 0; n < audio.samples.size(); ++n)  // a low hum that never starts or stops
        audio.samples[n] = 0.05f * static_cast<float>(std::sin(2 * M_PI * 55.0 * n / kRate));
    // Tones are added on top of what is there and ring to the end of the signal, so they overlap.
    // When the 0.1 pluck starts at 1.40 s, the 0.6 one from 1.25 s still stands at 0.6 *
    // exp(-0.9), about 0.24, so the detector must find an attack softer than the sound around it.
    for (auto [start_sec, level] : onsets_and_levels) {
        size_t first = static_cast<size_t>(std::lround(start_sec * kRate));
        for (size_t n = first; n < audio.samples.size(); ++n) {
            double t = static_cast<double>(n - first) / kRate;
            audio.samples[n] += level * static_cast<float>(std::exp(-t * 6.0) * std::sin(2 * M_PI * 660.0 * t));
        }
    }
    return audio;
}

TEST(OnsetDetector, FindsEachPluckWithinAFewMillisecondsLoudOrSoft) {
    const std::vector<std::pair<double, float>> plucks = {
        {0.50, 0.6f}, {1.00, 0.2f}, {1.25, 0.6f}, {1.40, 0.1f}, {2.00, 0.6f}};
    const auto onsets = songimport::detectOnsets(pluckedTones(plucks, 3.0));
    ASSERT_EQ(onsets.size(), plucks.size());
    for (size_t i = 0; i < plucks.size(); ++i) EXPECT_NEAR(onsets[i], plucks[i].first, 0.004) << i;
}

TEST(OnsetDetector, SyncFigureIsTheMedianDistanceToTheNearestOnset) {
    const std::vector<double> onsets = {1.0, 2.0, 3.0};
    // The distances are 2, 4 and 10 ms, and the middle one is 4.
    EXPECT_NEAR(songimport::syncFigureMs({1.002, 2.004, 2.990}, onsets), 4.0, 1e-9);
    // Sorted distances are 0, 1, 3 and 500 ms, so the median is (1 + 3) / 2 = 2, and the stray
    // note at 2.5 s does not pull it up.
    EXPECT_NEAR(songimport::syncFigureMs({1.001, 1.003, 2.5, 3.0}, onsets), 2.0, 1e-9);  // even count
    EXPECT_TRUE(std::isinf(songimport::syncFigureMs({}, onsets)));
    EXPECT_TRUE(std::isinf(songimport::syncFigureMs({1.0}, {})));
}

TEST(OnsetDetector, SilenceHasNoOnsets) {
    songimport::MonoAudio silence;
    silence.rate_hz = kRate;
    silence.samples.assign(kRate, 0.0f);
    EXPECT_TRUE(songimport::detectOnsets(silence).empty());
}

}  // namespace
