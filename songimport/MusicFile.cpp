// Music file reading: the game's own MP3 decoder (gapless, 16-bit), libvorbisfile for every Ogg
// file (it frees all it was given when a damaged file fails to open, which libsndfile's Ogg reader
// does not), libsndfile for FLAC and WAV; each as a stream, block by block (see MusicFile.h).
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
    // unique_ptr calls this only for a non-null handle, so a failed sf_open closes nothing.
    void operator()(SNDFILE* f) const { sf_close(f); }
};

constexpr size_t kBlockFrames = 8192;
// Rates a music file may have; a header outside them is no music (and would size buffers by it).
constexpr long kLowestRate_hz = 4000, kHighestRate_hz = 384000;
// Memory set aside up front at most (the samples grow past it as they are read).
constexpr size_t kMostReserved = size_t{1} << 24;

void refuseOddRate(const std::string& path, long rate) {
    if (rate < kLowestRate_hz || rate > kHighestRate_hz)
        throw ImportError(path + " is damaged: its header gives a rate of " + std::to_string(rate) + " Hz");
}

void refuseLonger(const std::string& path, int64_t frames, long rate, double max_sec) {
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

class Mp3MusicStream : public MusicStream {
public:
    Mp3MusicStream(const std::string& path, double max_sec) : _path(path) {
        std::ifstream probe(path, std::ios::binary | std::ios::ate);
        if (!probe) throw ImportError(path + " cannot be opened");
        // No MP3 holds more than 320 kbit a second: a bigger file is longer than a song may be,
        // and is refused before it is scanned.
        if (max_sec > 0 && static_cast<double>(probe.tellg()) > max_sec * 40000 + (1 << 20))
            refuseLonger(path, static_cast<int64_t>(max_sec * 2), 1, max_sec);
        std::string error;
        _mp3 = engine::Mp3Stream::open(path, error);
        if (!_mp3) throw ImportError(path + " is not a music file the game can read (" + error + ")");
        _rate = _mp3->sampleRate();
        _announced = _mp3->frames();
        refuseLonger(path, _announced, _rate, max_sec);
    }

    size_t read(std::span<float> out) override {
        const int64_t want = static_cast<int64_t>(std::min(out.size(), kBlockFrames));
        const int64_t got = _mp3->read(_stereo.data(), want);
        if (got < want && _mp3->position() < _mp3->frames())
            throw ImportError(_path + " is not a music file the game can read (" + _path + ": damaged MP3 (" +
                              (_mp3->error().empty() ? std::string("stream ended early") : _mp3->error()) + "))");
        // As the game's clip is mixed down: the two channels' sum over 65536, in float.
        for (int64_t f = 0; f < got; ++f)
            out[static_cast<size_t>(f)] =
                (static_cast<float>(_stereo[2 * f]) + static_cast<float>(_stereo[2 * f + 1])) / 65536.0f;
        return static_cast<size_t>(got);
    }

    void rewind() override {
        if (!_mp3->seek(0)) throw ImportError(_path + " cannot be read again: " + _mp3->error());
    }

private:
    std::string _path;
    std::unique_ptr<engine::Mp3Stream> _mp3;
    std::array<int16_t, 2 * kBlockFrames> _stereo{};
};

// Every Ogg file, through libvorbisfile: Ogg holds Vorbis for the game (other codecs in it, Opus or
// FLAC, are not read), and no Ogg file goes to libsndfile, whose Ogg reader keeps memory it took
// when a damaged file fails to open.
class VorbisMusicStream : public MusicStream {
public:
    static std::unique_ptr<VorbisMusicStream> open(const std::string& path, double max_sec) {
        std::unique_ptr<VorbisMusicStream> s(new VorbisMusicStream(path, max_sec));
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) throw ImportError(path + " cannot be opened: " + std::strerror(errno));
        const ov_callbacks callbacks{readCallback, seekCallback, closeCallback, tellCallback};
        const int opened = ov_open_callbacks(file, &s->_vf, nullptr, 0, callbacks);
        if (opened < 0) {
            // On failure the decoder has freed its own state; the file is still ours to close.
            std::fclose(file);
            if (opened == OV_ENOTVORBIS)
                throw ImportError(path + " is not a music file the game can read (an Ogg file, but not Ogg Vorbis)");
            throw ImportError(path + " is damaged: its Ogg Vorbis headers cannot be read");
        }
        s->_open = true;
        const vorbis_info* info = ov_info(&s->_vf, -1);
        if (!info || info->channels < 1 || info->rate <= 0) throw ImportError(path + " has no audio channels");
        if (info->channels > 64) throw ImportError(path + " has " + std::to_string(info->channels) + " channels");
        refuseOddRate(path, info->rate);
        s->_channels = info->channels;
        s->_rate = info->rate;
        const ogg_int64_t total = ov_pcm_total(&s->_vf, -1);
        if (total > 0) {
            s->_announced = total;
            refuseLonger(path, total, s->_rate, max_sec);
        }
        s->_interleaved.resize(kBlockFrames * static_cast<size_t>(s->_channels));
        return s;
    }
    ~VorbisMusicStream() override {
        if (_open) ov_clear(&_vf);  // closes the file too
    }

    size_t read(std::span<float> out) override {
        for (;;) {
            float** pcm = nullptr;
            const long frames = ov_read_float(&_vf, &pcm, static_cast<int>(std::min(out.size(), kBlockFrames)), &_section);
            if (frames == 0) return 0;
            if (frames == OV_HOLE) continue;  // a gap in the data: the decoder carries on after it
            if (frames < 0) throw ImportError(_path + " is damaged: its audio cannot be decoded");
            const vorbis_info* now = ov_info(&_vf, _section);
            if (!now || now->channels != _channels || now->rate != _rate)
                throw ImportError(_path + " changes its channels or rate part way; the game cannot read it");
            for (long f = 0; f < frames; ++f) {
                float sum = 0.0f;
                for (int c = 0; c < _channels; ++c) {
                    _interleaved[static_cast<size_t>(f * _channels + c)] = pcm[c][f];
                    sum += pcm[c][f];
                }
                out[static_cast<size_t>(f)] = sum / static_cast<float>(_channels);
            }
            _read += frames;
            refuseLonger(_path, _read, _rate, _maxSec);
            if (_sink) _sink(std::span<const float>(_interleaved.data(), static_cast<size_t>(frames * _channels)), _channels, _rate);
            return static_cast<size_t>(frames);
        }
    }

    void rewind() override {
        if (ov_pcm_seek(&_vf, 0) != 0) throw ImportError(_path + " cannot be read again");
        _read = 0;
    }

    void setFrameSink(FrameSink sink) override { _sink = std::move(sink); }

private:
    VorbisMusicStream(const std::string& path, double max_sec) : _path(path), _maxSec(max_sec) {}
    std::string _path;
    double _maxSec;
    OggVorbis_File _vf{};
    bool _open = false;
    int _channels = 0;
    int _section = 0;
    int64_t _read = 0;
    std::vector<float> _interleaved;
    FrameSink _sink;
};

class SndfileMusicStream : public MusicStream {
public:
    SndfileMusicStream(const std::string& path, double max_sec) : _path(path), _maxSec(max_sec) {
        _file.reset(sf_open(path.c_str(), SFM_READ, &_info));
        if (!_file) {
            std::ifstream probe(path, std::ios::binary);
            if (!probe) throw ImportError(path + " cannot be opened");
            throw ImportError(path + " is not a music file the game can read (MP3, OGG Vorbis, FLAC or WAV): " +
                              sf_strerror(nullptr));
        }
        if (_info.channels < 1 || _info.samplerate <= 0) throw ImportError(path + " has no audio channels");
        // Bounded: a file announcing thousands of channels is no music (and would need a huge block).
        if (_info.channels > 64) throw ImportError(path + " has " + std::to_string(_info.channels) + " channels");
        refuseOddRate(path, _info.samplerate);
        _rate = _info.samplerate;
        // SF_COUNT_MAX: a length the reader could not find out; the frames read tell.
        if (_info.frames > 0 && _info.frames != SF_COUNT_MAX) {
            _announced = _info.frames;
            refuseLonger(path, _announced, _rate, max_sec);
        }
        _buffer.resize(kBlockFrames * static_cast<size_t>(_info.channels));
    }

    size_t read(std::span<float> out) override {
        const sf_count_t want = static_cast<sf_count_t>(std::min(out.size(), kBlockFrames));
        const sf_count_t frames = sf_readf_float(_file.get(), _buffer.data(), want);
        if (frames <= 0) {
            if (sf_error(_file.get()) != SF_ERR_NO_ERROR)
                throw ImportError(_path + " is damaged: " + sf_strerror(_file.get()));
            return 0;
        }
        const int channels = _info.channels;
        for (sf_count_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += _buffer[static_cast<size_t>(f * channels + c)];
            out[static_cast<size_t>(f)] = sum / static_cast<float>(channels);
        }
        _read += frames;
        refuseLonger(_path, _read, _rate, _maxSec);
        if (_sink) _sink(std::span<const float>(_buffer.data(), static_cast<size_t>(frames * channels)), channels, _rate);
        return static_cast<size_t>(frames);
    }

    void rewind() override {
        if (sf_seek(_file.get(), 0, SEEK_SET) < 0) throw ImportError(_path + " cannot be read again: " + sf_strerror(_file.get()));
        _read = 0;
    }

    void setFrameSink(FrameSink sink) override { _sink = std::move(sink); }

private:
    std::string _path;
    double _maxSec;
    SF_INFO _info{};
    std::unique_ptr<SNDFILE, SndfileCloser> _file;
    std::vector<float> _buffer;
    int64_t _read = 0;
    FrameSink _sink;
};

class MemoryMusicStream : public MusicStream {
public:
    explicit MemoryMusicStream(const MonoAudio& audio) : _audio(audio) {
        _rate = audio.rate_hz;
        _announced = static_cast<int64_t>(audio.samples.size());
    }
    size_t read(std::span<float> out) override {
        const size_t n = std::min(out.size(), _audio.samples.size() - _at);
        std::copy_n(_audio.samples.begin() + static_cast<std::ptrdiff_t>(_at), n, out.begin());
        _at += n;
        return n;
    }
    void rewind() override { _at = 0; }

private:
    const MonoAudio& _audio;
    size_t _at = 0;
};

MonoAudio readWhole(MusicStream& stream, const std::function<void(double)>& progress) {
    MonoAudio audio;
    audio.rate_hz = stream.rate();
    if (stream.announcedSamples() > 0)
        audio.samples.reserve(std::min(static_cast<size_t>(stream.announcedSamples()), kMostReserved));
    std::vector<float> block(kBlockFrames);
    for (size_t n; (n = stream.read(block)) > 0;) {
        audio.samples.insert(audio.samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        if (progress && stream.announcedSamples() > 0)
            progress(std::min(1.0, static_cast<double>(audio.samples.size()) / static_cast<double>(stream.announcedSamples())));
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
    // A file that can't be opened or has fewer than three bytes counts as not MP3, so
    // readMusicFile passes it to libsndfile and the error is raised there.
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    if (head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    // An MPEG audio frame: 11 sync bits, a layer that is not "reserved".
    return head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0;
}

std::unique_ptr<MusicStream> openMusicStream(const std::string& path, double max_sec) {
    if (looksLikeMp3(path)) return std::make_unique<Mp3MusicStream>(path, max_sec);
    if (startsWithOggS(path)) return VorbisMusicStream::open(path, max_sec);
    return std::make_unique<SndfileMusicStream>(path, max_sec);
}

std::unique_ptr<MusicStream> memoryStream(const MonoAudio& audio) { return std::make_unique<MemoryMusicStream>(audio); }

MonoAudio decodeMp3(const std::string& path, double max_sec) {
    Mp3MusicStream stream(path, max_sec);
    return readWhole(stream, {});
}

MonoAudio readMusicFile(const std::string& path, const FrameSink& sink, const std::function<void(double)>& progress,
                        double max_sec) {
    std::unique_ptr<MusicStream> stream = openMusicStream(path, max_sec);
    if (sink) stream->setFrameSink(sink);
    return readWhole(*stream, progress);
}

}  // namespace songimport
