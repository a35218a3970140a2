// Music made in the tests, with known times: a click track at a tempo, plucked tones with one held
// note among them, silence and noise; written as WAV files (16-bit) or, through the import's own
// encoder, as MP3.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "songimport/MusicFile.h"
#include "songimport/Mp3Encoder.h"

namespace synth {

constexpr long kRate = 44100;

inline songimport::MonoAudio silence(double seconds) {
    songimport::MonoAudio a;
    a.rate_hz = kRate;
    a.samples.assign(static_cast<size_t>(seconds * kRate), 0.0f);
    return a;
}

// A decaying tone starting at start_sec: a click (short) or a pluck (longer).
inline void addPluck(songimport::MonoAudio& a, double start_sec, double freq_hz, float level, double decay_per_sec) {
    const size_t first = static_cast<size_t>(std::lround(start_sec * kRate));
    const size_t last = std::min(a.samples.size(), first + static_cast<size_t>(6.0 / decay_per_sec * kRate));
    for (size_t n = first; n < last; ++n) {
        const double t = static_cast<double>(n - first) / kRate;
        a.samples[n] += level * static_cast<float>(std::exp(-t * decay_per_sec) * std::sin(2 * M_PI * freq_hz * t));
    }
}

// A steady tone (an organ note) from start_sec for length_sec, with 5 ms ramps at both ends.
inline void addHeldTone(songimport::MonoAudio& a, double start_sec, double length_sec, double freq_hz, float level) {
    const size_t first = static_cast<size_t>(std::lround(start_sec * kRate));
    const size_t count = static_cast<size_t>(length_sec * kRate);
    const double ramp = 0.005 * kRate;
    for (size_t i = 0; i < count && first + i < a.samples.size(); ++i) {
        const double env = std::min({1.0, i / ramp, (count - i) / ramp});
        a.samples[first + i] += level * static_cast<float>(env * std::sin(2 * M_PI * freq_hz * i / kRate));
    }
}

// Clicks on every beat from first_sec (the bar's first beat louder); returns the click times.
inline std::vector<double> addClicks(songimport::MonoAudio& a, double bpm, double first_sec, double until_sec) {
    std::vector<double> times;
    const double beat = 60.0 / bpm;
    for (int k = 0; first_sec + k * beat < until_sec; ++k) {
        const double t = first_sec + k * beat;
        addPluck(a, t, k % 4 == 0 ? 1500.0 : 1000.0, k % 4 == 0 ? 0.8f : 0.5f, 40.0);
        times.push_back(t);
    }
    return times;
}

inline songimport::MonoAudio noise(double seconds, float level) {
    songimport::MonoAudio a = silence(seconds);
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss(0.0f, level);
    for (float& s : a.samples) s = gauss(rng);
    return a;
}

inline void writeWav(const std::filesystem::path& path, const songimport::MonoAudio& a) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(a.samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(a.rate_hz));
    u32(static_cast<uint32_t>(a.rate_hz * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float s : a.samples) {
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        u16(static_cast<uint16_t>(v));
    }
}

inline void writeMp3(const std::filesystem::path& path, const songimport::MonoAudio& a) {
    songimport::Mp3Encoder encoder;
    encoder.add(a.samples, 1, a.rate_hz);
    const std::vector<uint8_t> bytes = encoder.finish();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace synth
