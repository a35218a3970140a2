// The energy-flux onset detector and the sync figure; see Onsets.h.
#include "songimport/Onsets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace songimport {
namespace {

// Feeds each sample into a running sum of squared sample-to-sample differences, so a window's
// energy is the difference of two sums. add() queues the sum at a hop's start and middle and hands
// both energies to emit() at its end. A measuring detector keeps the loudest energy there; a
// finding one queues the hop for judge(), which compares it with its neighbours. Both passes must
// see the same samples at the same rate, and peaks() comes last because it judges the tail.
constexpr double kHopSec = 0.001;
constexpr double kWindowSec = 0.010;
constexpr int kPeakRadiusHops = 15;
constexpr double kMinRiseDb = 2.0;
constexpr double kFloorDb = -45.0;  // relative to the loudest window of the song

constexpr size_t kRecentHops = 64;

}  // namespace

AttackDetector::AttackDetector(long rate_hz)
    : _rate(rate_hz), _window(std::lround(kWindowSec * static_cast<double>(rate_hz))),
      _hopSamples(kHopSec * static_cast<double>(rate_hz)), _hops(std::numeric_limits<long>::max()), _finding(false) {}

AttackDetector::AttackDetector(long rate_hz, const Measure& measure) : AttackDetector(rate_hz) {
    _finding = true;
    _measure = measure;
    // Must match the count in measure(). One second at 44100 Hz gives (44100 - 1 - 882) / 44.1,
    // cut to 979 hops, each with both windows inside the song.
    _hops = static_cast<long>((static_cast<double>(measure.samples) - 1 - 2 * _window) / _hopSamples);
    _floor = measure.loudest * std::pow(10.0, kFloorDb / 10.0);
    // Keeps the ratio in emit() finite when a window is digital silence.
    _eps = _floor * 1e-3;
    if (_hops <= 0 || measure.samples < 2 || measure.loudest <= 0.0) _hops = 0;
}

// Rounded from the hop number each time, so the fractional hop (44.1 samples at 44100 Hz) never
// accumulates drift.
long AttackDetector::position(long hop) const {
    return _window + std::lround(static_cast<double>(hop) * kHopSec * static_cast<double>(_rate));
}

void AttackDetector::add(std::span<const float> samples) {
    // P(n), the energy of the first difference up to sample n, is kept at each hop's three edges:
    // before = P(p) - P(p - w), after = P(p + w) - P(p) at hop position p.
    for (float x : samples) {
        // The first sample has no predecessor; differencing it against 0 would count a false jump.
        if (_n > 0) {
            const double d = static_cast<double>(x) - _previous;
            _sum += d * d;
        }
        _previous = x;
        while (_nextStart < _hops && position(_nextStart) - _window == _n) _atStart.push_back(_sum), ++_nextStart;
        while (_nextPos < _hops && position(_nextPos) == _n) _atPos.push_back(_sum), ++_nextPos;
        while (_nextEnd < _hops && position(_nextEnd) + _window == _n) {
            // Hops finish in order, so both fronts belong to _nextEnd.
            const double start = _atStart.front(), pos = _atPos.front();
            _atStart.pop_front(), _atPos.pop_front();
            emit(_nextEnd++, pos - start, _sum - pos);
        }
        ++_n;
    }
}

void AttackDetector::emit(long hop, double before, double after) {
    if (!_finding) {
        // Which hops the song holds is known only at its end: the last few wait.
        _recent.emplace_back(hop, after);
        // An evicted hop has 64 newer ones behind it, so it lies inside the song. In the
        // one-second example hop 979 is still emitted though only 0 to 978 count; measure()
        // filters it out.
        if (_recent.size() > kRecentHops) {
            _loudestSure = std::max(_loudestSure, _recent.front().second);
            _recent.pop_front();
        }
        return;
    }
    _pending.push_back({hop, before, after, 10.0 * std::log10((after + _eps) / (before + _eps))});
    // A hop is judged once the hops up to kPeakRadiusHops after it are in.
    while (!_pending.empty() && _judged < _hops && _judged + kPeakRadiusHops <= hop) {
        // Pending hops are consecutive, so the distance from the front's index is the position in
        // the queue.
        judge(static_cast<size_t>(_judged - _pending.front().index));
        ++_judged;
        while (!_pending.empty() && _pending.front().index < _judged - kPeakRadiusHops) _pending.pop_front();
    }
}

void AttackDetector::judge(size_t at) {
    const Hop& h = _pending[at];
    if (h.flux < kMinRiseDb || h.after < _floor) return;
    const long lo = std::max(0L, h.index - kPeakRadiusHops), hi = std::min(_hops, h.index + kPeakRadiusHops + 1);
    for (const Hop& o : _pending) {
        if (o.index < lo || o.index >= hi) continue;
        // On a tie the earlier hop wins: of two 6 dB rises 5 ms apart only the first is kept.
        // Peaks therefore lie at least 16 hops apart.
        if (o.index < h.index ? o.flux >= h.flux : o.flux > h.flux) return;
    }
    _peaks.push_back({static_cast<double>(position(h.index)) / static_cast<double>(_rate), h.flux,
                      h.after / _measure.loudest});
}

AttackDetector::Measure AttackDetector::measure() const {
    Measure m;
    m.samples = _n;
    const long hops = static_cast<long>((static_cast<double>(_n) - 1 - 2 * _window) / _hopSamples);
    m.loudest = _loudestSure;
    for (const auto& [hop, after] : _recent)
        if (hop < hops) m.loudest = std::max(m.loudest, after);
    // Zero makes the finding detector hold no hops, so a too short song yields no peaks.
    if (hops <= 0 || _n < 2) m.loudest = 0;
    return m;
}

const std::vector<OnsetPeak>& AttackDetector::peaks() {
    if (_done) return _peaks;
    _done = true;
    // The last hops have no later neighbours to wait for.
    while (!_pending.empty() && _judged < _hops) {
        // Needs the whole song fed beforehand, since _judged is turned directly into a queue
        // position.
        judge(static_cast<size_t>(_judged - _pending.front().index));
        ++_judged;
        while (!_pending.empty() && _pending.front().index < _judged - kPeakRadiusHops) _pending.pop_front();
    }
    return _peaks;
}

std::vector<OnsetPeak> detectOnsetPeaks(const MonoAudio& audio) {
    if (audio.samples.size() < 2 || audio.rate_hz <= 0) return {};
    AttackDetector measuring(audio.rate_hz);
    measuring.add(audio.samples);
    AttackDetector finding(audio.rate_hz, measuring.measure());
    finding.add(audio.samples);
    return finding.peaks();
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
        // Needs ascending onsets; the note times may come in any order.
        auto it = std::lower_bound(onsets_sec.begin(), onsets_sec.end(), t);
        double best = std::numeric_limits<double>::infinity();
        if (it != onsets_sec.end()) best = *it - t;
        // The nearest onset is one of the two around the note: for 1.000 s between 0.990 and 1.030
        // the distance is 10 ms.
        if (it != onsets_sec.begin()) best = std::min(best, t - *std::prev(it));
        distances.push_back(best);
    }
    std::sort(distances.begin(), distances.end());
    size_t n = distances.size();
    // Distances of 2, 4, 8 and 50 ms give 6 ms, so one stray note hardly matters.
    double median = n % 2 ? distances[n / 2] : (distances[n / 2 - 1] + distances[n / 2]) / 2.0;
    return 1000.0 * median;
}

}  // namespace songimport
