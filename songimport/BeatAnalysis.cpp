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

AubioResult runAubio(const MonoAudio& audio, const std::function<void(double)>& progress) {
    const Aubio& a = aubioLibrary();
    const uint_t rate = static_cast<uint_t>(audio.rate_hz);
    auto tempo = owned(a.new_aubio_tempo("default", kTempoWindow, kTempoHop, rate), a.del_aubio_tempo);
    auto onset = owned(a.new_aubio_onset("specflux", kOnsetWindow, kOnsetHop, rate), a.del_aubio_onset);
    if (!tempo || !onset) throw ImportError("the beat tracker could not start");
    a.aubio_onset_set_minioi_ms(onset.get(), 50);
    a.aubio_onset_set_silence(onset.get(), -60);
    auto in = owned(a.new_fvec(kOnsetHop), a.del_fvec), tempoOut = owned(a.new_fvec(2), a.del_fvec);
    auto onsetOut = owned(a.new_fvec(1), a.del_fvec), tempoIn = owned(a.new_fvec(kTempoHop), a.del_fvec);
    if (!in || !tempoOut || !onsetOut || !tempoIn) throw ImportError("the beat tracker could not start");
    AubioResult result;
    const size_t n = audio.samples.size();
    uint_t filled = 0;
    for (size_t start = 0; start + kOnsetHop <= n; start += kOnsetHop) {
        for (uint_t i = 0; i < kOnsetHop; ++i) in->data[i] = audio.samples[start + i];
        a.aubio_onset_do(onset.get(), in.get(), onsetOut.get());
        if (onsetOut->data[0] != 0) result.onsets.push_back(a.aubio_onset_get_last_s(onset.get()));
        // The tempo tracker takes hops twice as long: two onset hops make one.
        for (uint_t i = 0; i < kOnsetHop; ++i) tempoIn->data[filled + i] = in->data[i];
        filled += kOnsetHop;
        if (filled == kTempoHop) {
            filled = 0;
            a.aubio_tempo_do(tempo.get(), tempoIn.get(), tempoOut.get());
            if (tempoOut->data[0] != 0) result.beats.push_back(a.aubio_tempo_get_last_s(tempo.get()));
        }
        if (progress && (start / kOnsetHop) % 2048 == 0) progress(static_cast<double>(start) / static_cast<double>(n));
    }
    result.bpm = a.aubio_tempo_get_bpm(tempo.get());
    result.confidence = a.aubio_tempo_get_confidence(tempo.get());
    return result;
}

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

// RMS envelope on 10 ms hops, in dB.
std::vector<double> envelopeDb(const MonoAudio& audio) {
    const size_t hop = std::max<size_t>(1, static_cast<size_t>(std::lround(kEnvelopeHopSec * audio.rate_hz)));
    std::vector<double> env;
    env.reserve(audio.samples.size() / hop + 1);
    for (size_t start = 0; start < audio.samples.size(); start += hop) {
        double sum = 0;
        const size_t end = std::min(audio.samples.size(), start + hop);
        for (size_t i = start; i < end; ++i) sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
        env.push_back(10.0 * std::log10(sum / static_cast<double>(end - start) + 1e-12));
    }
    return env;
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

std::vector<double> checkingOnsets(const MonoAudio& audio) {
    constexpr uint_t kWindow = 1024, kHop = 128;
    std::vector<double> onsets;
    if (audio.samples.empty() || audio.rate_hz <= 0) return onsets;
    const Aubio& a = aubioLibrary();
    auto onset = owned(a.new_aubio_onset("complex", kWindow, kHop, static_cast<uint_t>(audio.rate_hz)), a.del_aubio_onset);
    auto in = owned(a.new_fvec(kHop), a.del_fvec), out = owned(a.new_fvec(1), a.del_fvec);
    if (!onset || !in || !out) throw ImportError("the onset detector could not start");
    a.aubio_onset_set_minioi_ms(onset.get(), 30);
    a.aubio_onset_set_silence(onset.get(), -60);
    for (size_t start = 0; start + kHop <= audio.samples.size(); start += kHop) {
        for (uint_t i = 0; i < kHop; ++i) in->data[i] = audio.samples[start + i];
        a.aubio_onset_do(onset.get(), in.get(), out.get());
        if (out->data[0] != 0) onsets.push_back(a.aubio_onset_get_last_s(onset.get()));
    }
    std::sort(onsets.begin(), onsets.end());
    return onsets;
}

double peakDb(const MonoAudio& audio) {
    float peak = 0;
    for (float s : audio.samples) peak = std::max(peak, std::abs(s));
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

Analysis analyseMusic(const MonoAudio& audio, const std::function<void(double)>& progress) {
    Analysis result;
    result.length_sec = audio.lengthSec();
    if (audio.samples.empty() || audio.rate_hz <= 0) return result;
    auto part = [&](double from, double to) {
        return [&progress, from, to](double f) { if (progress) progress(from + (to - from) * f); };
    };
    AubioResult aubio = runAubio(audio, part(0.0, 0.6));
    const std::vector<OnsetPeak> peaks = detectOnsetPeaks(audio);
    if (progress) progress(0.8);

    // Onsets: aubio's, each moved onto its attack; an onset with no attack near it is a change of
    // timbre rather than a note to tap, and is dropped.
    const std::vector<double> env = envelopeDb(audio);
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
