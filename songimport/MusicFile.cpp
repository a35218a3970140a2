// Music file reading: the game's own MP3 decoder (gapless, 16-bit), libvorbisfile for Ogg Vorbis
// (it frees all it was given when a damaged file fails to open, which libsndfile's Vorbis reader
// does not), libsndfile for the rest.
#include "songimport/MusicFile.h"

#include <fcntl.h>
#include <sndfile.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/audio/AudioClip.h"

namespace songimport {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

constexpr size_t kBlockFrames = 8192;

void refuseLonger(const std::string& path, size_t frames, long rate, double max_sec) {
    if (max_sec <= 0 || static_cast<double>(frames) <= max_sec * static_cast<double>(rate)) return;
    throw ImportError(path + " lasts over " + std::to_string(static_cast<int>(max_sec / 60)) +
                      " minutes; a song may last " + std::to_string(static_cast<int>(max_sec / 60)) + " minutes at most");
}

// ---- Ogg -------------------------------------------------------------------------------------------

bool startsWithOggS(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    return in.read(head, 4) && std::string_view(head, 4) == "OggS";
}

// A whole Ogg stream ends with a page marked "end of stream": a file cut short (half copied, a
// download that stopped) has none. Only the file's last 64 KB are read.
bool oggEndIsThere(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    const std::streamoff from = std::max<std::streamoff>(0, size - 65536);
    std::string tail(static_cast<size_t>(size - from), '\0');
    in.seekg(from);
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return true;  // unreadable: the decoder says so
    for (size_t at = tail.rfind("OggS"); at != std::string::npos; at = at ? tail.rfind("OggS", at - 1) : std::string::npos) {
        if (at + 27 > tail.size() || tail[at + 4] != 0) continue;  // not a page header of version 0
        return (static_cast<unsigned char>(tail[at + 5]) & 0x04) != 0;
    }
    return false;
}

size_t readCallback(void* into, size_t size, size_t count, void* file) { return std::fread(into, size, count, static_cast<FILE*>(file)); }
int seekCallback(void* file, ogg_int64_t offset, int whence) { return ::fseeko(static_cast<FILE*>(file), offset, whence); }
int closeCallback(void* file) { return std::fclose(static_cast<FILE*>(file)); }
long tellCallback(void* file) { return static_cast<long>(::ftello(static_cast<FILE*>(file))); }

// nullopt when the stream is Ogg but not Vorbis (libsndfile reads the others).
std::optional<MonoAudio> readVorbis(const std::string& path, const FrameSink& sink,
                                    const std::function<void(double)>& progress, double max_sec) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw ImportError(path + " cannot be opened: " + std::strerror(errno));
    OggVorbis_File vf{};
    const ov_callbacks callbacks{readCallback, seekCallback, closeCallback, tellCallback};
    const int opened = ov_open_callbacks(file, &vf, nullptr, 0, callbacks);
    if (opened < 0) {
        // On failure the decoder has freed its own state; the file is still ours to close.
        std::fclose(file);
        if (opened == OV_ENOTVORBIS) return std::nullopt;
        throw ImportError(path + " is damaged: its Ogg Vorbis headers cannot be read");
    }
    struct Clear {
        OggVorbis_File* vf;
        ~Clear() { ov_clear(vf); }  // closes the file too
    } clear{&vf};
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->rate <= 0) throw ImportError(path + " has no audio channels");
    const int channels = info->channels;
    const long rate = info->rate;
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    MonoAudio audio;
    audio.rate_hz = rate;
    if (total > 0) {
        refuseLonger(path, static_cast<size_t>(total), rate, max_sec);
        audio.samples.reserve(static_cast<size_t>(total));
    }
    std::vector<float> interleaved(kBlockFrames * static_cast<size_t>(channels));
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long frames = ov_read_float(&vf, &pcm, static_cast<int>(kBlockFrames), &section);
        if (frames == 0) break;
        if (frames == OV_HOLE) continue;  // a gap in the data: the decoder carries on after it
        if (frames < 0) throw ImportError(path + " is damaged: its audio cannot be decoded");
        const vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != channels || now->rate != rate)
            throw ImportError(path + " changes its channels or rate part way; the game cannot read it");
        for (long f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) {
                interleaved[static_cast<size_t>(f * channels + c)] = pcm[c][f];
                sum += pcm[c][f];
            }
            audio.samples.push_back(sum / static_cast<float>(channels));
        }
        refuseLonger(path, audio.samples.size(), rate, max_sec);
        if (sink) sink(std::span<const float>(interleaved.data(), static_cast<size_t>(frames * channels)), channels, rate);
        if (progress && total > 0) progress(static_cast<double>(audio.samples.size()) / static_cast<double>(total));
    }
    if (progress) progress(1.0);
    return audio;
}

}  // namespace

std::string validUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = length > 0 && i + length <= n;
        uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (p[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // No overlong forms, no surrogates, nothing beyond U+10FFFF.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) valid = false;
        if (valid) {
            out.append(bytes, i, length);
            i += length;
            continue;
        }
        if (c >= 0xA0) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += "\xEF\xBF\xBD";
        }
        ++i;
    }
    return out;
}

void checkMusicFile(const std::string& path, double max_sec) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) throw ImportError(path + " does not exist");
        throw ImportError(path + " cannot be opened: " + std::strerror(err));
    }
    if (S_ISDIR(st.st_mode))
        throw ImportError(path + " is a folder; choose a music file in it (MP3, OGG Vorbis, FLAC or WAV)");
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        throw ImportError(path + " is a pipe or a socket, not a music file");
    if (!S_ISREG(st.st_mode)) throw ImportError(path + " is a device, not a music file");
    if (st.st_size == 0) throw ImportError(path + " is empty (0 bytes): it holds no music");
    // Opened without waiting (a file swapped for a pipe since the check must not block), and
    // checked again by what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw ImportError(path + " cannot be opened: " + std::strerror(errno));
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) throw ImportError(path + " is not a regular file, so not a music file");
    if (max_sec <= 0) return;
    const auto minutes = std::to_string(static_cast<int>(max_sec / 60));
    const std::string tooLong = path + " lasts over " + minutes + " minutes; a song may last " + minutes + " minutes at most";
    if (looksLikeMp3(path)) {
        // No MP3 holds more than 320 kbit a second.
        if (static_cast<double>(st.st_size) > max_sec * 40000 + (1 << 20)) throw ImportError(tooLong);
        return;
    }
    // Uncompressed audio of the richest kind a song may be (8 channels of 32-bit samples at
    // 192 kHz) sets the bound of every other format's size; the header's length comes first.
    if (static_cast<double>(st.st_size) > max_sec * 192000.0 * 8 * 4 + (1 << 20)) throw ImportError(tooLong);
    if (startsWithOggS(path)) {
        if (!oggEndIsThere(path))
            throw ImportError(path + " is cut short: its end is missing (a copy or download that did not finish?)");
        return;  // the decoder checks the length from the stream itself
    }
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (file && info.samplerate > 0 && info.frames > 0 && info.frames != SF_COUNT_MAX &&
        static_cast<double>(info.frames) > max_sec * info.samplerate)
        throw ImportError(tooLong);
}

bool looksLikeMp3(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 3> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    // An MPEG audio frame: 11 sync bits, a layer that is not "reserved".
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0;
}

MonoAudio decodeMp3(const std::string& path, double max_sec) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw ImportError(path + " cannot be opened");
    const std::streamoff size = in.tellg();
    // No MP3 holds more than 320 kbit a second: a bigger file is longer than a song may be, and is
    // refused before its decoded audio fills memory.
    if (max_sec > 0 && size > static_cast<std::streamoff>(max_sec * 40000) + (1 << 20))
        refuseLonger(path, static_cast<size_t>(max_sec * 2), 1, max_sec);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw ImportError(path + " cannot be read");
    const engine::ClipResult clip = engine::AudioClip::decode(bytes, path);
    if (!clip) throw ImportError(path + " is not a music file the game can read (" + clip.error + ")");
    refuseLonger(path, static_cast<size_t>(clip.clip->frames()), clip.clip->sampleRate(), max_sec);
    MonoAudio audio;
    audio.rate_hz = clip.clip->sampleRate();
    audio.samples.resize(static_cast<size_t>(clip.clip->frames()));
    const int16_t* stereo = clip.clip->samples();
    for (size_t f = 0; f < audio.samples.size(); ++f)
        audio.samples[f] = (static_cast<float>(stereo[2 * f]) + static_cast<float>(stereo[2 * f + 1])) / 65536.0f;
    return audio;
}

MonoAudio readMusicFile(const std::string& path, const FrameSink& sink, const std::function<void(double)>& progress,
                        double max_sec) {
    if (looksLikeMp3(path)) {
        MonoAudio audio = decodeMp3(path, max_sec);
        if (progress) progress(1.0);
        return audio;
    }
    if (startsWithOggS(path))
        if (std::optional<MonoAudio> audio = readVorbis(path, sink, progress, max_sec)) return std::move(*audio);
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
    // SF_COUNT_MAX: a length the reader could not find out; the frames read tell.
    if (info.frames > 0 && info.frames != SF_COUNT_MAX) {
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
        if (progress && info.frames > 0 && info.frames != SF_COUNT_MAX)
            progress(static_cast<double>(audio.samples.size()) / static_cast<double>(info.frames));
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) throw ImportError(path + " is damaged: " + sf_strerror(file.get()));
    if (progress) progress(1.0);
    return audio;
}

}  // namespace songimport
