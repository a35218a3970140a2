// An audio clip: decoded PCM kept as 16-bit interleaved stereo at the file's own sample
// rate (the mixer resamples on the fly), plus the loaders that make clips from WAV and
// MP3 files or bytes. A clip never changes after it is made, so the mixer's audio thread
// can read it while the main thread holds it through a shared pointer.
//
// A clip may also be "length only": the length and rate of a sound that nobody will hear
// (a headless run's music), found by scanning the MP3's frames instead of decoding them. It
// plays silently with exactly the positions and end of its decoded self, and a file that
// would fail to decode fails to load in the same words.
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

// How a loader makes a clip from an MP3: decoded, or its length only (WAV is always decoded).
enum class AudioLoad { Decode, LengthOnly };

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
    // A length-only clip of `frames` frames.
    AudioClip(std::string name, int64_t frames, int sample_rate);

    const std::string& name() const { return _name; }
    int sampleRate() const { return _sampleRate; }
    int64_t frames() const { return _frames; }
    double length() const { return static_cast<double>(frames()) / _sampleRate; }  // seconds
    // The samples; none for a length-only clip.
    const int16_t* samples() const { return _samples.empty() ? nullptr : _samples.data(); }
    bool lengthOnly() const { return _samples.empty() && _frames > 0; }
    std::size_t memoryBytes() const { return _samples.capacity() * sizeof(int16_t) + sizeof(*this); }

    // Reads and decodes a WAV or MP3 file (told apart by content, not by extension).
    static ClipResult loadFile(const std::filesystem::path& path, AudioLoad how = AudioLoad::Decode);
    // Decodes WAV or MP3 bytes; `name` is used for the clip and in error texts.
    static ClipResult decode(std::span<const uint8_t> bytes, const std::string& name,
                             AudioLoad how = AudioLoad::Decode);

private:
    std::string _name;
    std::vector<int16_t> _samples;
    int64_t _frames = 0;
    int _sampleRate;
};

// Decoders behind AudioClip::decode, exposed for tests and benchmarks.
// `max_threads` > 1 lets a long MP3 decode in parallel segments (bit-identical output).
ClipResult decodeMp3(std::span<const uint8_t> bytes, const std::string& name, int max_threads = 0);
// The MP3's length and rate from a scan of its frames, with every check decodeMp3 makes
// before it decodes: the same clip length, or the same error.
ClipResult scanMp3(std::span<const uint8_t> bytes, const std::string& name);
ClipResult decodeWav(std::span<const uint8_t> bytes, const std::string& name);

// An MP3 decoded from its file block by block, as decodeMp3 decodes it whole (the same checks
// first, then the same samples), so a long song needs no more memory than a short one.
class Mp3Stream {
public:
    // The stream at its first frame, or none with an error text naming the file (the same texts
    // as decodeMp3's, a truncated file included).
    static std::unique_ptr<Mp3Stream> open(const std::filesystem::path& path, std::string& error);
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    int sampleRate() const { return _sampleRate; }
    int64_t frames() const { return _frames; }
    int64_t position() const { return _position; }
    // Decodes up to `frames` frames of 16-bit interleaved stereo into `stereo`; returns how many
    // (0 at the end). Fewer than asked before the end: the file is damaged there (see error()).
    int64_t read(int16_t* stereo, int64_t frames);
    // Moves to a frame (sample-accurately); false when the decoder cannot.
    bool seek(int64_t frame);
    const std::string& error() const;

private:
    Mp3Stream();
    struct State;
    std::unique_ptr<State> _state;
    int _sampleRate = 0;
    int64_t _frames = 0;
    int64_t _position = 0;
};

}  // namespace engine
