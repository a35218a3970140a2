// Music file reading: the game's own MP3 decoder (gapless, 16-bit), libsndfile for the rest.
#include "songimport/MusicFile.h"

#include <sndfile.h>

#include <array>
#include <fstream>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace songimport {
namespace {

struct SndfileCloser {
    // unique_ptr calls this only for a non-null handle, so a failed sf_open closes nothing.
    void operator()(SNDFILE* f) const { sf_close(f); }
};

constexpr size_t kBlockFrames = 8192;

// A max_sec of 0 or less means no limit, and exactly max_sec still passes: at 44100 Hz and 600 s,
// 26460000 frames are accepted and one more throws.
void refuseLonger(const std::string& path, size_t frames, long rate, double max_sec) {
    if (max_sec <= 0 || static_cast<double>(frames) <= max_sec * static_cast<double>(rate)) return;
    throw ImportError(path + " lasts over " + std::to_string(static_cast<int>(max_sec / 60)) +
                      " minutes; a song may last " + std::to_string(static_cast<int>(max_sec / 60)) + " minutes at most");
}

}  // namespace

bool looksLikeMp3(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 3> head{};
    // A file that can't be opened or has fewer than three bytes counts as not MP3, so
    // readMusicFile passes it to libsndfile and the error is raised there.
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    // An MPEG audio frame: 11 sync bits, a layer that is not "reserved".
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0;
}

// Checks the length twice. The file size is tested before decoding: with a 600 s limit, anything
// above 25048576 bytes goes to refuseLonger with a made-up count of twice the limit at rate 1,
// which always throws. A long file at a low bit rate passes that test and is caught by its exact
// frame count after decoding.
MonoAudio decodeMp3(const std::string& path, double max_sec) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw ImportError(path + " cannot be opened");
    const std::streamoff size = in.tellg();
    // No MP3 holds more than 320 kbit a second: a bigger file is longer than a song may be, and is
    // refused before its decoded audio fills memory.
    if (max_sec > 0 && size > static_cast<std::streamoff>(max_sec * 40000) + (1 << 20))
        refuseLonger(path, static_cast<size_t>(max_sec * 2), 1, max_sec);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The stream was opened at its end to learn the size, so it has to be rewound before reading.
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw ImportError(path + " cannot be read");
    const engine::ClipResult clip = engine::AudioClip::decode(bytes, path);
    if (!clip) throw ImportError(path + " is not a music file the game can read (" + clip.error + ")");
    refuseLonger(path, static_cast<size_t>(clip.clip->frames()), clip.clip->sampleRate(), max_sec);
    MonoAudio audio;
    audio.rate_hz = clip.clip->sampleRate();
    audio.samples.resize(static_cast<size_t>(clip.clip->frames()));
    const int16_t* stereo = clip.clip->samples();
    // Averages the two channels and scales 16-bit values to -1..1 in one division: 16384 on both
    // sides gives 32768 / 65536 = 0.5. The sum is taken in float, so it can't overflow 16 bits.
    for (size_t f = 0; f < audio.samples.size(); ++f)
        audio.samples[f] = (static_cast<float>(stereo[2 * f]) + static_cast<float>(stereo[2 * f + 1])) / 65536.0f;
    return audio;
}

MonoAudio readMusicFile(const std::string& path, const FrameSink& sink, const std::function<void(double)>& progress,
                        double max_sec) {
    // An MP3 returns from this branch without a call to sink, so a caller that encodes through
    // sink receives nothing for it.
    if (looksLikeMp3(path)) {
        MonoAudio audio = decodeMp3(path, max_sec);
        if (progress) progress(1.0);
        return audio;
    }
    // libsndfile expects the format field to be zero when opening for reading, hence the braces.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // Opening the file a second time tells a missing or unreadable file from one whose format
        // libsndfile doesn't accept.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) throw ImportError(path + " cannot be opened");
        throw ImportError(path + " is not a music file the game can read (MP3, OGG Vorbis, FLAC or WAV): " +
                          sf_strerror(nullptr));
    }
    if (info.channels < 1 || info.samplerate <= 0) throw ImportError(path + " has no audio channels");
    MonoAudio audio;
    audio.rate_hz = info.samplerate;
    // The header's frame count lets a long file be refused before any audio is read, and saves
    // regrowing the vector.
    if (info.frames > 0) {
        refuseLonger(path, static_cast<size_t>(info.frames), info.samplerate, max_sec);
        audio.samples.reserve(static_cast<size_t>(info.frames));
    }
    std::vector<float> buffer(kBlockFrames * static_cast<size_t>(info.channels));
    for (;;) {
        // Counts in frames, not single samples, so the buffer holds kBlockFrames times the channel
        // count.
        const sf_count_t frames = sf_readf_float(file.get(), buffer.data(), static_cast<sf_count_t>(kBlockFrames));
        if (frames <= 0) break;
        for (sf_count_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c) sum += buffer[static_cast<size_t>(f * info.channels + c)];
            audio.samples.push_back(sum / static_cast<float>(info.channels));
        }
        // Repeats the check on frames really read, for headers that give no count or a wrong one.
        // It runs before sink, so a block that crosses the limit is never passed on.
        refuseLonger(path, audio.samples.size(), info.samplerate, max_sec);
        if (sink) sink(std::span<const float>(buffer.data(), static_cast<size_t>(frames * info.channels)),
                       info.channels, info.samplerate);
        if (progress && info.frames > 0)
            progress(static_cast<double>(audio.samples.size()) / static_cast<double>(info.frames));
    }
    // A read of 0 frames ends the loop both at the end of the file and on a decoding error; only
    // the error state tells them apart.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) throw ImportError(path + " is damaged: " + sf_strerror(file.get()));
    // Reports completion even when the header gave no frame count and the loop reported nothing.
    if (progress) progress(1.0);
    return audio;
}

}  // namespace songimport
