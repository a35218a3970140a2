// AudioClip construction and the WAV loader (SDL reads the RIFF file and converts any
// sample format and channel count to 16-bit stereo; the rate is kept).
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

// An unpaired last sample is dropped: 5 samples become 4, which is 2 frames. A rate of zero or
// less becomes 48000, so length() does not divide by zero.
AudioClip::AudioClip(std::string name, std::vector<int16_t> stereo_samples, int sample_rate)
    : _name(std::move(name)), _samples(std::move(stereo_samples)), _sampleRate(sample_rate > 0 ? sample_rate : 48000) {
    if (_samples.size() % 2) _samples.pop_back();
    _frames = static_cast<int64_t>(_samples.size() / 2);
}

AudioClip::AudioClip(std::string name, int64_t frames, int sample_rate)
    : _name(std::move(name)), _frames(std::max<int64_t>(0, frames)), _sampleRate(sample_rate > 0 ? sample_rate : 48000) {}

namespace {

bool looksLikeWav(std::span<const uint8_t> b) {
    // The size test guards both comparisons: bytes 0 to 3 must be "RIFF", 4 to 7 are not checked,
    // and 8 to 11 must be "WAVE".
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

}  // namespace

ClipResult decodeWav(std::span<const uint8_t> bytes, const std::string& name) {
    SDL_AudioSpec spec{};
    Uint8* raw = nullptr;
    Uint32 rawLen = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 tells SDL to close rw itself, on failure too. On success raw is SDL's memory, which
    // each later path has to give back with SDL_FreeWAV.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &raw, &rawLen)) {
        return {nullptr, name + ": not a readable WAV (" + SDL_GetError() + ")"};
    }
    SDL_AudioCVT cvt;
    // Source and target rate are the same, so only the sample format and channel count are
    // converted.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, spec.freq) < 0) {
        SDL_FreeWAV(raw);
        return {nullptr, name + ": unsupported WAV format (" + SDL_GetError() + ")"};
    }
    // SDL converts in place, so the buffer needs room for the largest stage, not just the input:
    // 1000 bytes of 8-bit mono end up as 1000 * 2 channels * 2 bytes = 4000.
    std::vector<uint8_t> work(static_cast<std::size_t>(rawLen) * std::max(1, cvt.len_mult));
    std::memcpy(work.data(), raw, rawLen);
    SDL_FreeWAV(raw);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(rawLen);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return {nullptr, name + ": WAV conversion failed (" + SDL_GetError() + ")"};
    const std::size_t outBytes = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : rawLen;
    std::vector<int16_t> pcm(outBytes / sizeof(int16_t));
    std::memcpy(pcm.data(), work.data(), pcm.size() * sizeof(int16_t));
    if (pcm.empty()) return {nullptr, name + ": the WAV holds no audio"};
    return {std::make_shared<AudioClip>(name, std::move(pcm), spec.freq), {}};
}

ClipResult AudioClip::decode(std::span<const uint8_t> bytes, const std::string& name, AudioLoad how) {
    if (bytes.empty()) return {nullptr, name + ": the file is empty"};
    if (looksLikeWav(bytes)) return decodeWav(bytes, name);
    // Whatever is not a WAV goes to the MP3 side, so a file that is neither gets its error from
    // there.
    return how == AudioLoad::LengthOnly ? scanMp3(bytes, name) : decodeMp3(bytes, name);
}

ClipResult AudioClip::loadFile(const std::filesystem::path& path, AudioLoad how) {
    const std::string name = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return {nullptr, path.string() + ": the file could not be opened"};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {nullptr, path.string() + ": the file could not be read"};
    // decode knows only the bare name, and its errors have to begin with it, because the next step
    // cuts that many characters off: "a.mp3: the file is empty" becomes "music/a.mp3: the file is
    // empty".
    ClipResult r = decode(bytes, name, how);
    // Decoder errors begin with the bare name; the full path tells the player where to look.
    if (!r) r.error = path.string() + r.error.substr(name.size());
    return r;
}

}  // namespace engine
