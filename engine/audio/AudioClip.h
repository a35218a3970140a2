// An audio clip: decoded PCM kept as 16-bit interleaved stereo at the file's own sample
// rate (the mixer resamples on the fly), plus the loaders that make clips from WAV and
// MP3 files or bytes. A clip never changes after it is made, so the mixer's audio thread
// can read it while the main thread holds it through a shared pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

// The result of a load: a clip, or an error text that names the file.
struct ClipResult {
    std::shared_ptr<const AudioClip> clip;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

class AudioClip {
public:
    // `stereo_samples` holds frames * 2 interleaved left/right samples.
    AudioClip(std::string name, std::vector<int16_t> stereo_samples, int sample_rate);

    const std::string& name() const { return _name; }
    int sampleRate() const { return _sampleRate; }
    int64_t frames() const { return static_cast<int64_t>(_samples.size() / 2); }
    double length() const { return static_cast<double>(frames()) / _sampleRate; }  // seconds
    const int16_t* samples() const { return _samples.data(); }
    std::size_t memoryBytes() const { return _samples.capacity() * sizeof(int16_t) + sizeof(*this); }

    // Reads and decodes a WAV or MP3 file (told apart by content, not by extension).
    static ClipResult loadFile(const std::filesystem::path& path);
    // Decodes WAV or MP3 bytes; `name` is used for the clip and in error texts.
    static ClipResult decode(std::span<const uint8_t> bytes, const std::string& name);

private:
    std::string _name;
    std::vector<int16_t> _samples;
    int _sampleRate;
};

// Decoders behind AudioClip::decode, exposed for tests and benchmarks.
// `max_threads` > 1 lets a long MP3 decode in parallel segments (bit-identical output).
ClipResult decodeMp3(std::span<const uint8_t> bytes, const std::string& name, int max_threads = 0);
ClipResult decodeWav(std::span<const uint8_t> bytes, const std::string& name);

}  // namespace engine
