// Music file reading: libmpg123 for MP3 (gapless, float), libsndfile for the rest.
#include "songimport/MusicFile.h"

#include <mpg123.h>
#include <sndfile.h>

#include <array>
#include <fstream>
#include <memory>

namespace songimport {
namespace {

struct Mpg123Closer {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

constexpr size_t kBlockFrames = 8192;

void refuseLonger(const std::string& path, size_t frames, long rate, double max_sec) {
    if (max_sec <= 0 || static_cast<double>(frames) <= max_sec * static_cast<double>(rate)) return;
    throw ImportError(path + " lasts over " + std::to_string(static_cast<int>(max_sec / 60)) +
                      " minutes; a song may last " + std::to_string(static_cast<int>(max_sec / 60)) + " minutes at most");
}

}  // namespace

bool looksLikeMp3(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 3> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    // An MPEG audio frame: 11 sync bits, a layer that is not "reserved".
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0;
}

MonoAudio decodeMp3(const std::string& path, double max_sec) {
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Closer> handle(mpg123_new(nullptr, &error));
    if (!handle) throw ImportError("cannot start the MP3 decoder: " + std::string(mpg123_plain_strerror(error)));
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET, 0.0);
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK)
        throw ImportError(path + " cannot be opened: " + mpg123_strerror(handle.get()));
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1 || rate <= 0)
        throw ImportError(path + " is not a music file the game can read (no MP3 audio found)");

    MonoAudio audio;
    audio.rate_hz = rate;
    const off_t total = mpg123_length(handle.get());
    if (total > 0) {
        refuseLonger(path, static_cast<size_t>(total), rate, max_sec);
        audio.samples.reserve(static_cast<size_t>(total));
    }
    std::vector<float> buffer(kBlockFrames * static_cast<size_t>(channels));
    for (;;) {
        size_t bytes = 0;
        const int status = mpg123_read(handle.get(), reinterpret_cast<unsigned char*>(buffer.data()),
                                       buffer.size() * sizeof(float), &bytes);
        const size_t frames = bytes / sizeof(float) / static_cast<size_t>(channels);
        for (size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += buffer[f * channels + c];
            audio.samples.push_back(sum / static_cast<float>(channels));
        }
        refuseLonger(path, audio.samples.size(), rate, max_sec);
        if (status == MPG123_DONE) break;
        if (status == MPG123_NEW_FORMAT) continue;
        if (status != MPG123_OK) {
            // A damaged frame midway: keep what decoded when most of the file is there (players do
            // the same), refuse a file that breaks early.
            if (audio.samples.size() > static_cast<size_t>(rate) * 20) break;
            throw ImportError(path + " is damaged: " + mpg123_strerror(handle.get()));
        }
    }
    return audio;
}

MonoAudio readMusicFile(const std::string& path, const FrameSink& sink, const std::function<void(double)>& progress,
                        double max_sec) {
    if (looksLikeMp3(path)) {
        MonoAudio audio = decodeMp3(path, max_sec);
        if (progress) progress(1.0);
        return audio;
    }
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        std::ifstream probe(path, std::ios::binary);
        if (!probe) throw ImportError(path + " cannot be opened");
        throw ImportError(path + " is not a music file the game can read (MP3, OGG Vorbis, FLAC or WAV): " +
                          sf_strerror(nullptr));
    }
    if (info.channels < 1 || info.samplerate <= 0) throw ImportError(path + " has no audio channels");
    MonoAudio audio;
    audio.rate_hz = info.samplerate;
    if (info.frames > 0) {
        refuseLonger(path, static_cast<size_t>(info.frames), info.samplerate, max_sec);
        audio.samples.reserve(static_cast<size_t>(info.frames));
    }
    std::vector<float> buffer(kBlockFrames * static_cast<size_t>(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_float(file.get(), buffer.data(), static_cast<sf_count_t>(kBlockFrames));
        if (frames <= 0) break;
        for (sf_count_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c) sum += buffer[static_cast<size_t>(f * info.channels + c)];
            audio.samples.push_back(sum / static_cast<float>(info.channels));
        }
        refuseLonger(path, audio.samples.size(), info.samplerate, max_sec);
        if (sink) sink(std::span<const float>(buffer.data(), static_cast<size_t>(frames * info.channels)),
                       info.channels, info.samplerate);
        if (progress && info.frames > 0)
            progress(static_cast<double>(audio.samples.size()) / static_cast<double>(info.frames));
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) throw ImportError(path + " is damaged: " + sf_strerror(file.get()));
    if (progress) progress(1.0);
    return audio;
}

}  // namespace songimport
