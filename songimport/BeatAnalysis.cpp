// Beat and onset analysis; see BeatAnalysis.h.
#include "songimport/BeatAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "songimport/AubioLibrary.h"
#include "songimport/Onsets.h"

namespace songimport {
namespace {

constexpr uint_t kTempoWindow = 1024;
constexpr uint_t kTempoHop = 512;
constexpr uint_t kOnsetWindow = 1024;
constexpr uint_t kOnsetHop = 256;
// aubio's onset times are frame-quantised; the attack itself is looked for this far around them.
constexpr double kConfirmSec = 0.035;
constexpr double kEnvelopeHopSec = 0.010;
constexpr double kFadeDb = -12.0;
// The beat is folded into this range: the pulse a player taps to.
constexpr double kSlowestBeatSec = 60.0 / 56.0;
constexpr double kFastestBeatSec = 60.0 / 150.0;

struct AubioResult {
    std::vector<double> beats;
    std::vector<double> onsets;
    double bpm = 0;
    double confidence = 0;
};

// One of the library's objects, freed by the library's own function.
template <typename T>
std::unique_ptr<T, void (*)(T*)> owned(T* object, void (*release)(T*)) {
    return {object, release};
}

// aubio's tempo tracker and onset detector, fed block by block: only whole hops are analysed (the
// tail of the song shorter than a hop is not).
class AubioRun {
public:
    explicit AubioRun(long rate_hz)
        : _a(aubioLibrary()),
          _tempo(_a.new_aubio_tempo("default", kTempoWindow, kTempoHop, static_cast<uint_t>(rate_hz)), _a.del_aubio_tempo),
          _onset(_a.new_aubio_onset("specflux", kOnsetWindow, kOnsetHop, static_cast<uint_t>(rate_hz)), _a.del_aubio_onset),
          _in(_a.new_fvec(kOnsetHop), _a.del_fvec), _tempoIn(_a.new_fvec(kTempoHop), _a.del_fvec),
          _tempoOut(_a.new_fvec(2), _a.del_fvec), _onsetOut(_a.new_fvec(1), _a.del_fvec) {
        if (!_tempo || !_onset || !_in || !_tempoIn || !_tempoOut || !_onsetOut)
            throw ImportError("the beat tracker could not start");
        _a.aubio_onset_set_minioi_ms(_onset.get(), 50);
        _a.aubio_onset_set_silence(_onset.get(), -60);
    }

    void add(std::span<const float> samples) {
        for (float x : samples) {
            _in->data[_filled++] = x;
            if (_filled == kOnsetHop) hop();
        }
    }

    AubioResult finish() {
        _result.bpm = _a.aubio_tempo_get_bpm(_tempo.get());
        _result.confidence = _a.aubio_tempo_get_confidence(_tempo.get());
        return std::move(_result);
    }

private:
    void hop() {
        _filled = 0;
        _a.aubio_onset_do(_onset.get(), _in.get(), _onsetOut.get());
        if (_onsetOut->data[0] != 0) _result.onsets.push_back(_a.aubio_onset_get_last_s(_onset.get()));
        // The tempo tracker takes hops twice as long: two onset hops make one.
        for (uint_t i = 0; i < kOnsetHop; ++i) _tempoIn->data[_tempoFilled + i] = _in->data[i];
        _tempoFilled += kOnsetHop;
        if (_tempoFilled == kTempoHop) {
            _tempoFilled = 0;
            _a.aubio_tempo_do(_tempo.get(), _tempoIn.get(), _tempoOut.get());
            if (_tempoOut->data[0] != 0) _result.beats.push_back(_a.aubio_tempo_get_last_s(_tempo.get()));
        }
    }

    const Aubio& _a;
    std::unique_ptr<aubio_tempo_t, void (*)(aubio_tempo_t*)> _tempo;
    std::unique_ptr<aubio_onset_t, void (*)(aubio_onset_t*)> _onset;
    std::unique_ptr<fvec_t, void (*)(fvec_t*)> _in, _tempoIn, _tempoOut, _onsetOut;
    uint_t _filled = 0, _tempoFilled = 0;
    AubioResult _result;
};

// The nearest energy-flux attack to t within kConfirmSec, or nullptr.
const OnsetPeak* nearestPeak(const std::vector<OnsetPeak>& peaks, double t) {
    auto it = std::lower_bound(peaks.begin(), peaks.end(), t,
                               [](const OnsetPeak& p, double v) { return p.time_sec < v; });
    const OnsetPeak* best = nullptr;
    double bestDist = kConfirmSec;
    for (auto c : {it, it == peaks.begin() ? it : std::prev(it)}) {
        if (c == peaks.end()) continue;
        const double d = std::abs(c->time_sec - t);
        if (d <= bestDist) bestDist = d, best = &*c;
    }
    return best;
}

// RMS envelope on 10 ms hops, in dB, fed block by block (the last hop may be short).
class Envelope {
public:
    explicit Envelope(long rate_hz)
        : _hop(std::max<size_t>(1, static_cast<size_t>(std::lround(kEnvelopeHopSec * static_cast<double>(rate_hz))))) {}
    void add(std::span<const float> samples) {
        for (float x : samples) {
            _sum += static_cast<double>(x) * x;
            if (++_count == _hop) close();
        }
    }
    std::vector<double> finish() {
        if (_count) close();
        return std::move(_env);
    }

private:
    void close() {
        _env.push_back(10.0 * std::log10(_sum / static_cast<double>(_count) + 1e-12));
        _sum = 0, _count = 0;
    }
    size_t _hop, _count = 0;
    double _sum = 0;
    std::vector<double> _env;
};

// Reads the whole stream from its start, handing each block to `use`; progress 0..1 of the
// samples the measure counted.
template <typename Use>
void readAll(MusicStream& music, int64_t samples, const std::function<void(double)>& progress, Use&& use) {
    music.rewind();
    std::vector<float> block(8192);
    int64_t read = 0;
    int blocks = 0;
    for (size_t n; (n = music.read(block)) > 0;) {
        use(std::span<const float>(block.data(), n));
        read += static_cast<int64_t>(n);
        if (progress && samples > 0 && ++blocks % 64 == 0)
            progress(std::min(1.0, static_cast<double>(read) / static_cast<double>(samples)));
    }
}

double onsetWeight(const Onset& o) { return std::max(0.0, o.strength_db + 60.0); }

// The grouping below decides between two and three pulses on one interval each, and a rhythm
// whose attacks fall three pulses apart more often than two (3 + 3 + 2) makes it pick a beat half
// as long again as the real one (63.3 beats a minute for 95). Music repeats in bars, and a real
// beat divides the bar. So the bar is found (the strongest repetition between kShortestBarSec and
// the histogram's end) and, when the beat found does not divide it, the candidates related to it by
// 2:3, 3:4 and 1:2 either way, inside the tapping range, are checked against it: of those that
// divide the bar, the one nearest the commonest pace of songs (about 110 beats a minute) becomes the
// beat (two may: a bar of 2 s holds 4 beats of 0.5 s and 2 of 1 s). A beat that divides the bar is
// kept.
constexpr double kShortestBarSec = 1.6;
constexpr double kLongestBarSec = 4.0;
constexpr double kCommonestBeatSec = 0.55;

template <typename Histogram>
double checkRelatedBeats(double period, const Histogram& at) {
    double bar = 0, barWeight = 0;
    for (int ms = static_cast<int>(kShortestBarSec * 1000); ms <= static_cast<int>(kLongestBarSec * 1000); ++ms)
        if (const double w = at(ms / 1000.0); w > barWeight * 1.0001) bar = ms / 1000.0, barWeight = w;
    if (bar <= 0) return period;
    auto divides = [bar](double p) {
        const double k = std::round(bar / p);
        return k >= 1 && std::abs(bar - k * p) <= 0.03 * p;
    };
    if (divides(period)) return period;
    constexpr double kRelations[] = {2.0 / 3, 3.0 / 2, 3.0 / 4, 4.0 / 3, 1.0 / 2, 2.0};
    double best = period, bestDistance = std::numeric_limits<double>::infinity();
    for (double r : kRelations) {
        const double candidate = period * r;
        if (candidate < kFastestBeatSec || candidate > kSlowestBeatSec || !divides(candidate)) continue;
        if (const double d = std::abs(std::log2(candidate / kCommonestBeatSec)); d < bestDistance)
            best = candidate, bestDistance = d;
    }
    return best;
}

// The beat period from the attacks: a histogram of the intervals between attacks up to 4 s apart
// (1 ms bins, smoothed), the fastest strong pulse in it (combed over its first four multiples), then
// that pulse grouped by two or three, whichever the histogram favours, until it lies in the
// tapping range.
double beatPeriod(const std::vector<Onset>& onsets, double tracker_sec) {
    constexpr int kBins = 4000;  // ms
    std::vector<double> h(kBins + 1, 0.0);
    for (size_t i = 0; i < onsets.size(); ++i)
        for (size_t j = i + 1; j < onsets.size(); ++j) {
            const double d = onsets[j].time_sec - onsets[i].time_sec;
            if (d > 4.0) break;
            h[static_cast<size_t>(std::lround(d * 1000))] += onsetWeight(onsets[i]) * onsetWeight(onsets[j]);
        }
    std::vector<double> smooth(kBins + 1, 0.0);
    for (int b = 0; b <= kBins; ++b)
        for (int k = -12; k <= 12; ++k)
            if (b + k >= 0 && b + k <= kBins) smooth[b] += h[b + k] * std::exp(-0.5 * (k / 6.0) * (k / 6.0));
    auto at = [&](double sec) {
        const long b = std::lround(sec * 1000);
        return b >= 0 && b <= kBins ? smooth[static_cast<size_t>(b)] : 0.0;
    };
    auto comb = [&](double p) {
        double sum = 0;
        for (int k = 1; k <= 4; ++k) sum += at(p * k);
        return sum;
    };
    double pulse = 0, best = 0;
    for (int ms = 200; ms <= 1100; ++ms) {
        const double c = comb(ms / 1000.0);
        if (c > best * 1.0001) best = c, pulse = ms / 1000.0;
    }
    if (pulse <= 0) return tracker_sec;
    // A pulse twice as fast that is nearly as strong is the real one (its multiples include ours).
    while (pulse / 2 >= 0.2 && comb(pulse / 2) > 0.7 * comb(pulse)) pulse /= 2;
    double period = pulse;
    while (period < kFastestBeatSec) period *= at(period * 3) > at(period * 2) ? 3 : 2;
    while (period > kSlowestBeatSec) period /= 2;
    period = checkRelatedBeats(period, at);
    // Compound time (6/8, 12/8): attacks two thirds of a beat apart rather than half a beat apart
    // mean the beat found is a quarter note; the felt beat is three eighths, twice as long.
    if (at(period * 2 / 3) > 1.5 * at(period / 2) && period * 2 <= kSlowestBeatSec) period *= 2;
    // Refine to the tenth of a millisecond on the comb.
    double refined = period, bestComb = -1;
    for (double p = period - 0.006; p <= period + 0.006; p += 0.0001)
        if (const double c = comb(p); c > bestComb) bestComb = c, refined = p;
    return refined;
}

// A grid of beats at the period, its phase (and drift) fitted to the attacks that fall near it and
// to the tracker's beats.
std::vector<double> fitGrid(const std::vector<Onset>& onsets, const std::vector<double>& tracked, double period,
                            double length) {
    // Phase: the offset (1 ms steps) whose grid catches the most onset weight and tracker beats.
    const int steps = static_cast<int>(period * 1000);
    double bestPhase = 0, bestScore = -1;
    for (int ms = 0; ms < steps; ++ms) {
        const double phase = ms / 1000.0;
        double score = 0;
        for (const Onset& o : onsets) {
            const double k = std::round((o.time_sec - phase) / period);
            if (std::abs(o.time_sec - phase - k * period) < 0.025) score += onsetWeight(o);
        }
        for (double b : tracked) {
            const double k = std::round((b - phase) / period);
            if (std::abs(b - phase - k * period) < 0.025) score += 10;
        }
        if (score > bestScore) bestScore = score, bestPhase = phase;
    }
    // Drift: a least-squares line through the onsets that sit on the grid.
    double n = 0, sk = 0, st = 0, skk = 0, skt = 0;
    for (const Onset& o : onsets) {
        const double k = std::round((o.time_sec - bestPhase) / period);
        if (std::abs(o.time_sec - bestPhase - k * period) >= 0.025) continue;
        n += 1, sk += k, st += o.time_sec, skk += k * k, skt += k * o.time_sec;
    }
    double slope = period, intercept = bestPhase;
    if (n >= 8 && n * skk - sk * sk > 0) {
        slope = (n * skt - sk * st) / (n * skk - sk * sk);
        intercept = (st - slope * sk) / n;
        if (std::abs(slope - period) > period * 0.02) slope = period, intercept = bestPhase;
    }
    std::vector<double> grid;
    double first = intercept - std::floor(intercept / slope) * slope;
    for (double t = first; t < length; t += slope) grid.push_back(t);
    return grid;
}

}  // namespace

std::vector<double> checkingOnsets(MusicStream& music) {
    constexpr uint_t kWindow = 1024, kHop = 128;
    std::vector<double> onsets;
    if (music.rate() <= 0) return onsets;
    const Aubio& a = aubioLibrary();
    auto onset = owned(a.new_aubio_onset("complex", kWindow, kHop, static_cast<uint_t>(music.rate())), a.del_aubio_onset);
    auto in = owned(a.new_fvec(kHop), a.del_fvec), out = owned(a.new_fvec(1), a.del_fvec);
    if (!onset || !in || !out) throw ImportError("the onset detector could not start");
    a.aubio_onset_set_minioi_ms(onset.get(), 30);
    a.aubio_onset_set_silence(onset.get(), -60);
    uint_t filled = 0;
    readAll(music, 0, {}, [&](std::span<const float> block) {
        for (float x : block) {
            in->data[filled++] = x;
            if (filled < kHop) continue;
            filled = 0;
            a.aubio_onset_do(onset.get(), in.get(), out.get());
            if (out->data[0] != 0) onsets.push_back(a.aubio_onset_get_last_s(onset.get()));
        }
    });
    std::sort(onsets.begin(), onsets.end());
    return onsets;
}

MusicMeasure measureMusic(MusicStream& music, const std::function<void(double)>& progress) {
    MusicMeasure m;
    m.rate_hz = music.rate();
    AttackDetector attacks(m.rate_hz);
    float peak = 0;
    readAll(music, music.announcedSamples(), progress, [&](std::span<const float> block) {
        attacks.add(block);
        for (float x : block) peak = std::max(peak, std::abs(x));
    });
    m.attacks = attacks.measure();
    m.samples = m.attacks.samples;
    m.peak_db = peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
    if (progress) progress(1.0);
    return m;
}

double peakDb(const MonoAudio& audio) {
    float peak = 0;
    for (float s : audio.samples) peak = std::max(peak, std::abs(s));
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

Analysis analyseMusic(const MonoAudio& audio, const std::function<void(double)>& progress) {
    if (audio.samples.empty() || audio.rate_hz <= 0) {
        Analysis empty;
        empty.length_sec = audio.lengthSec();
        return empty;
    }
    const std::unique_ptr<MusicStream> music = memoryStream(audio);
    return analyseMusic(*music, measureMusic(*music), progress);
}

Analysis analyseMusic(MusicStream& music, const MusicMeasure& measure, const std::function<void(double)>& progress) {
    Analysis result;
    result.length_sec = measure.lengthSec();
    if (measure.samples <= 0 || measure.rate_hz <= 0) return result;
    // One reading feeds the beat tracker, the attack detector and the envelope together.
    AubioRun tracker(measure.rate_hz);
    AttackDetector attacks(measure.rate_hz, measure.attacks);
    Envelope envelope(measure.rate_hz);
    readAll(music, measure.samples, [&](double f) { if (progress) progress(0.8 * f); },
            [&](std::span<const float> block) {
                tracker.add(block);
                attacks.add(block);
                envelope.add(block);
            });
    AubioResult aubio = tracker.finish();
    const std::vector<OnsetPeak>& peaks = attacks.peaks();
    for (const OnsetPeak& p : peaks) result.attacks_sec.push_back(p.time_sec);
    if (progress) progress(0.8);

    // Onsets: aubio's, each moved onto its attack; an onset with no attack near it is a change of
    // timbre rather than a note to tap, and is dropped.
    const std::vector<double> env = envelope.finish();
    for (double t : aubio.onsets) {
        const OnsetPeak* p = nearestPeak(peaks, t);
        if (!p) continue;
        if (!result.onsets.empty() && result.onsets.back().time_sec >= p->time_sec - 1e-9) continue;
        result.onsets.push_back({p->time_sec, 10.0 * std::log10(p->energy + 1e-12) + p->rise_db, 0});
    }
    // How long each rings: until the envelope falls kFadeDb below the attack's peak, or the next onset.
    for (size_t i = 0; i < result.onsets.size(); ++i) {
        Onset& o = result.onsets[i];
        const double next = i + 1 < result.onsets.size() ? result.onsets[i + 1].time_sec : result.length_sec;
        const size_t first = static_cast<size_t>(o.time_sec / kEnvelopeHopSec);
        size_t k = first;
        double peak = -1e9;
        for (; k < env.size() && k <= first + 5; ++k) peak = std::max(peak, env[k]);
        while (k < env.size() && k * kEnvelopeHopSec < next && env[k] > peak + kFadeDb) ++k;
        o.ring_sec = std::min(next, k * kEnvelopeHopSec) - o.time_sec;
    }

    // The beat. aubio's tracker hears the pulse but often at twice or half its speed, or at two
    // thirds of it in 6/8 and 3/4; its tempo is also a little off over a whole song. So the period is
    // measured on the attacks themselves (a histogram of the times between attacks, combed over
    // their multiples) and the tracker's beats only fix the phase.
    result.confidence = aubio.confidence;
    const double period = beatPeriod(result.onsets, aubio.bpm > 0 ? 60.0 / aubio.bpm : 0.0);
    if (period > 0) {
        result.beat_sec = period;
        result.beats_sec = fitGrid(result.onsets, aubio.beats, period, result.length_sec);
        // The bar's first beat: the phase (of four) whose beats carry the strongest onsets.
        double bestWeight = -1;
        for (int phase = 0; phase < 4; ++phase) {
            double weight = 0;
            for (const Onset& o : result.onsets) {
                auto it = std::lower_bound(result.beats_sec.begin(), result.beats_sec.end(), o.time_sec - 0.03);
                if (it == result.beats_sec.end() || std::abs(*it - o.time_sec) > 0.03) continue;
                if ((it - result.beats_sec.begin()) % 4 == phase) weight += onsetWeight(o);
            }
            if (weight > bestWeight) bestWeight = weight, result.downbeat_phase = phase;
        }
    }
    if (progress) progress(1.0);
    return result;
}

}  // namespace songimport
