// MP3 decoding through libmpg123 and the energy-flux onset detector of the song checks.
#include "tests/tools/SongAudio.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace songcheck {
namespace {

// Turns an MP3 into mono samples, finds the moments where its energy jumps, and scores note times
// by their distance to those moments. decodeMp3 feeds detectOnsets, whose ascending list of
// seconds is what syncFigureMs expects. The detector compares the energy in the 10 ms after each
// point with the 10 ms before it, stepping by 1 ms, and keeps local peaks that are steep and loud
// enough.
constexpr double kHopSec = 0.001;
constexpr double kWindowSec = 0.010;
// Peaks are compared over 15 ms to either side, so two attacks closer than that give one onset.
constexpr int kPeakRadiusHops = 15;
constexpr double kMinRiseDb = 2.0;
constexpr double kFloorDb = -45.0;  // relative to the loudest window of the song

struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

}  // namespace

MonoAudio decodeMp3(const std::string& path) {
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> handle(mpg123_new(nullptr, &error));
    if (!handle) throw std::runtime_error("mpg123_new failed: " + std::string(mpg123_plain_strerror(error)));
    // Forced float output is what lets the read below fill a float buffer, and gapless decoding
    // cuts the encoder's padding, which would otherwise shift the times. Both are set before the
    // file is opened.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0.0);
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK)
        throw std::runtime_error("cannot open " + path + ": " + mpg123_strerror(handle.get()));
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1)
        throw std::runtime_error("cannot read the format of " + path);

    MonoAudio audio;
    audio.rate_hz = rate;
    std::vector<float> buffer(16384);
    for (;;) {
        size_t bytes = 0;
        int status = mpg123_read(handle.get(), reinterpret_cast<unsigned char*>(buffer.data()),
                                 buffer.size() * sizeof(float), &bytes);
        // The samples are taken before the status is looked at, because a read that ends the file
        // can still deliver some.
        size_t frames = bytes / sizeof(float) / static_cast<size_t>(channels);
        for (size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += buffer[f * channels + c];
            audio.samples.push_back(sum / static_cast<float>(channels));
        }
        if (status == MPG123_DONE) break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            throw std::runtime_error("cannot decode " + path + ": " + mpg123_strerror(handle.get()));
    }
    return audio;
}

std::vector<double> detectOnsets(const MonoAudio& audio) {
    const auto& x = audio.samples;
    if (x.size() < 2) return {};
    // Energy of the first difference (a high-pass that favours attacks), as prefix sums.
    std::vector<double> prefix(x.size(), 0.0);
    for (size_t n = 1; n < x.size(); ++n) {
        double d = static_cast<double>(x[n]) - x[n - 1];
        prefix[n] = prefix[n - 1] + d * d;
    }
    const double rate = static_cast<double>(audio.rate_hz);
    const long window = std::lround(kWindowSec * rate);
    // Leaves room for a full window before and after each position. One second at 44100 Hz has a
    // window of 441 samples and gives (44099 - 882) / 44.1 = 979 hops.
    const long hops = static_cast<long>((static_cast<double>(prefix.size()) - 1 - 2 * window) / (kHopSec * rate));
    if (hops <= 0) return {};
    std::vector<long> positions(hops);
    std::vector<double> after(hops), flux(hops);
    double loudest = 0.0;
    for (long i = 0; i < hops; ++i) {
        positions[i] = window + std::lround(i * kHopSec * rate);
        after[i] = prefix[positions[i] + window] - prefix[positions[i]];
        loudest = std::max(loudest, after[i]);
    }
    if (loudest <= 0.0) return {};
    const double floor = loudest * std::pow(10.0, kFloorDb / 10.0);
    // Keeps the logarithm finite where a window is silent. An attack just at the floor after pure
    // silence then rises by about 30 dB.
    const double eps = floor * 1e-3;
    for (long i = 0; i < hops; ++i) {
        double before = prefix[positions[i]] - prefix[positions[i] - window];
        flux[i] = 10.0 * std::log10((after[i] + eps) / (before + eps));
    }
    std::vector<double> onsets;
    for (long i = 0; i < hops; ++i) {
        if (flux[i] < kMinRiseDb || after[i] < floor) continue;
        long lo = std::max(0L, i - kPeakRadiusHops), hi = std::min(hops, i + kPeakRadiusHops + 1);
        bool peak = true;
        // A peak must beat the earlier hops strictly but may tie with later ones, so a flat top
        // gives one onset, at its first hop.
        for (long j = lo; j < hi && peak; ++j) peak = j < i ? flux[j] < flux[i] : flux[j] <= flux[i];
        if (peak) onsets.push_back(static_cast<double>(positions[i]) / rate);
    }
    return onsets;
}

double syncFigureMs(const std::vector<double>& note_times_sec, const std::vector<double>& onsets_sec) {
    if (note_times_sec.empty() || onsets_sec.empty()) return std::numeric_limits<double>::infinity();
    std::vector<double> distances;
    distances.reserve(note_times_sec.size());
    for (double t : note_times_sec) {
        // The binary search needs the onsets in ascending order. The nearest one is either the
        // first at or after t or the one just before it, and at the ends of the list only one of
        // them exists.
        auto it = std::lower_bound(onsets_sec.begin(), onsets_sec.end(), t);
        double best = std::numeric_limits<double>::infinity();
        if (it != onsets_sec.end()) best = *it - t;
        if (it != onsets_sec.begin()) best = std::min(best, t - *std::prev(it));
        distances.push_back(best);
    }
    std::sort(distances.begin(), distances.end());
    size_t n = distances.size();
    double median = n % 2 ? distances[n / 2] : (distances[n / 2 - 1] + distances[n / 2]) / 2.0;
    return 1000.0 * median;
}

}  // namespace songcheck
