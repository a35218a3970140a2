// The energy-flux onset detector and the sync figure; see Onsets.h.
#include "songimport/Onsets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace songimport {
namespace {

constexpr double kHopSec = 0.001;
constexpr double kWindowSec = 0.010;
constexpr int kPeakRadiusHops = 15;
constexpr double kMinRiseDb = 2.0;
constexpr double kFloorDb = -45.0;  // relative to the loudest window of the song

}  // namespace

std::vector<OnsetPeak> detectOnsetPeaks(const MonoAudio& audio) {
    const auto& x = audio.samples;
    if (x.size() < 2) return {};
    // P(n): energy of the first difference (a high-pass that favours attacks) up to sample n. Only
    // its values at the window edges of each hop are kept, so a long song needs no array of the
    // song's size: before = P(p) - P(p - w), after = P(p + w) - P(p) at each hop position p.
    const double rate = static_cast<double>(audio.rate_hz);
    const long window = std::lround(kWindowSec * rate);
    const long hops = static_cast<long>((static_cast<double>(x.size()) - 1 - 2 * window) / (kHopSec * rate));
    if (hops <= 0) return {};
    std::vector<long> positions(hops);
    for (long i = 0; i < hops; ++i) positions[i] = window + std::lround(i * kHopSec * rate);
    std::vector<double> atStart(hops), atPos(hops), atEnd(hops);  // P(p - w), P(p), P(p + w)
    {
        long a = 0, b = 0, c = 0;
        double sum = 0.0;
        for (long n = 0; n < static_cast<long>(x.size()) && c < hops; ++n) {
            if (n > 0) {
                const double d = static_cast<double>(x[n]) - x[n - 1];
                sum += d * d;
            }
            while (a < hops && positions[a] - window == n) atStart[a++] = sum;
            while (b < hops && positions[b] == n) atPos[b++] = sum;
            while (c < hops && positions[c] + window == n) atEnd[c++] = sum;
        }
    }
    std::vector<double> after(hops), flux(hops);
    double loudest = 0.0;
    for (long i = 0; i < hops; ++i) {
        after[i] = atEnd[i] - atPos[i];
        loudest = std::max(loudest, after[i]);
    }
    if (loudest <= 0.0) return {};
    const double floor = loudest * std::pow(10.0, kFloorDb / 10.0);
    const double eps = floor * 1e-3;
    for (long i = 0; i < hops; ++i) {
        double before = atPos[i] - atStart[i];
        flux[i] = 10.0 * std::log10((after[i] + eps) / (before + eps));
    }
    std::vector<OnsetPeak> onsets;
    for (long i = 0; i < hops; ++i) {
        if (flux[i] < kMinRiseDb || after[i] < floor) continue;
        long lo = std::max(0L, i - kPeakRadiusHops), hi = std::min(hops, i + kPeakRadiusHops + 1);
        bool peak = true;
        for (long j = lo; j < hi && peak; ++j) peak = j < i ? flux[j] < flux[i] : flux[j] <= flux[i];
        if (peak) onsets.push_back({static_cast<double>(positions[i]) / rate, flux[i], after[i] / loudest});
    }
    return onsets;
}

std::vector<double> detectOnsets(const MonoAudio& audio) {
    std::vector<double> times;
    for (const OnsetPeak& p : detectOnsetPeaks(audio)) times.push_back(p.time_sec);
    return times;
}

double syncFigureMs(const std::vector<double>& note_times_sec, const std::vector<double>& onsets_sec) {
    if (note_times_sec.empty() || onsets_sec.empty()) return std::numeric_limits<double>::infinity();
    std::vector<double> distances;
    distances.reserve(note_times_sec.size());
    for (double t : note_times_sec) {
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

}  // namespace songimport
