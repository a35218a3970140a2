// MP3 decoding with libmpg123: the whole song is decoded to 16-bit stereo PCM at load
// (on the loader's worker thread), gapless, at the file's own rate. A long song is cut into
// a few segments decoded side by side; each segment's decoder seeks sample-accurately after
// a scan, so the joined result is bit-identical to one sequential decode.
//
// A file that announces more audio than it holds (a truncated download or copy) is an
// error, not a shorter song: the game would otherwise end the song early without telling.
//
// A scan (scanMp3) makes the same checks from the frame headers alone and gives the same
// length, for runs that never play what they load.
//
// A stream (Mp3Stream) decodes the same way from the file itself, block by block, for music that
// need not be held whole: after the same checks, its blocks joined are the decoded clip, sample
// for sample.
#include "engine/audio/AudioClip.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Songs shorter than this decode on one thread: splitting would cost more than it saves.
constexpr int64_t kParallelMinFrames = 30 * 44100;
constexpr int kMaxSegments = 4;
constexpr int64_t kMp3FrameSamples = 1152;

// mpg123 reads through these callbacks from our in-memory copy of the file.
struct MemoryReader {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
};

mpg123_ssize_t readMemory(void* handle, void* out, std::size_t count) {
    auto* r = static_cast<MemoryReader*>(handle);
    std::size_t n = std::min(count, r->size - r->pos);
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(handle);
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off_t>(r->pos) : static_cast<off_t>(r->size);
    off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(r->size)) return -1;
    r->pos = static_cast<std::size_t>(target);
    return target;
}

// Or through these from a file of our own, so nothing but mpg123's buffer is held.
mpg123_ssize_t readFile(void* handle, void* out, std::size_t count) {
    std::FILE* f = static_cast<std::FILE*>(handle);
    const std::size_t n = std::fread(out, 1, count, f);
    return n == 0 && std::ferror(f) ? -1 : static_cast<mpg123_ssize_t>(n);
}

off_t seekFile(void* handle, off_t offset, int whence) {
    std::FILE* f = static_cast<std::FILE*>(handle);
    if (fseeko(f, offset, whence) != 0) return -1;
    return ftello(f);
}

void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// One decoder over the bytes; closes itself.
class Decoder {
public:
    explicit Decoder(std::span<const uint8_t> bytes) {
        _reader.data = bytes.data();
        _reader.size = bytes.size();
        open(readMemory, seekMemory, &_reader);
    }
    explicit Decoder(std::FILE* file) { open(readFile, seekFile, file); }
    ~Decoder() {
        if (_h) {
            mpg123_close(_h);
            mpg123_delete(_h);
        }
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    void open(mpg123_ssize_t (*read)(void*, void*, std::size_t), off_t (*seek)(void*, off_t, int), void* handle) {
        int err = MPG123_OK;
        _h = mpg123_new(nullptr, &err);
        if (!_h) return;
        mpg123_param(_h, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_GAPLESS, 0);
        mpg123_format_none(_h);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i) mpg123_format(_h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(_h, read, seek, nullptr) != MPG123_OK ||
            mpg123_open_handle(_h, handle) != MPG123_OK) {
            fail();
        }
    }

    bool ok() const { return _h != nullptr && _error.empty(); }
    const std::string& error() const { return _error; }
    mpg123_handle* handle() const { return _h; }

    // Reads the stream format; false when the bytes hold no MPEG audio.
    bool readFormat(long& rate) {
        int channels = 0, encoding = 0;
        if (!ok() || mpg123_getformat(_h, &rate, &channels, &encoding) != MPG123_OK) {
            fail();
            return false;
        }
        return true;
    }

    // Decodes frames [first, first + count) into out; returns the frames produced.
    int64_t decodeRange(int64_t first, int64_t count, int16_t* out) {
        if (first > 0 && (mpg123_scan(_h) != MPG123_OK || mpg123_seek(_h, first, SEEK_SET) != first)) {
            fail();
            return 0;
        }
        return readFrames(count, out);
    }

    // Decodes up to count frames from where the decoder stands; returns the frames produced.
    int64_t readFrames(int64_t count, int16_t* out) {
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        const std::size_t wanted = static_cast<std::size_t>(count) * 4;
        std::size_t got = 0;
        while (got < wanted) {
            std::size_t done = 0;
            std::size_t chunk = std::min<std::size_t>(wanted - got, 1 << 16);
            int r = mpg123_read(_h, bytes + got, chunk, &done);
            got += done;
            if (r == MPG123_DONE) break;
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
                fail();
                break;
            }
        }
        return static_cast<int64_t>(got / 4);
    }

private:
    void fail() {
        if (_error.empty()) _error = _h ? mpg123_strerror(_h) : "decoder could not start";
    }

    mpg123_handle* _h = nullptr;
    MemoryReader _reader;
    std::string _error;
};

int segmentCount(int64_t frames, int max_threads) {
    if (max_threads <= 0) max_threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (frames < kParallelMinFrames) return 1;
    return std::clamp(max_threads, 1, kMaxSegments);
}

// Reads the format and scans every frame: the rate and the length in sample frames, or the
// error text of a file that is no MP3, holds no audio or is truncated.
std::string probeMp3(Decoder& probe, const std::string& name, long& rate, int64_t& frames) {
    if (!probe.readFormat(rate)) return name + ": not a readable MP3 (" + probe.error() + ")";
    // The announced length (from the encoder's header, or estimated from the size) before
    // the scan, the real one after it.
    const int64_t announced = mpg123_length(probe.handle());
    if (mpg123_scan(probe.handle()) != MPG123_OK) return name + ": damaged MP3 (" + probe.error() + ")";
    frames = mpg123_length(probe.handle());
    if (frames <= 0) return name + ": the MP3 holds no audio";
    const int64_t tolerance = std::max<int64_t>(announced / 100, 4 * kMp3FrameSamples);
    if (announced > 0 && frames + tolerance < announced) {
        return name + ": the MP3 is truncated (" + std::to_string(frames) + " of " + std::to_string(announced) +
               " samples present)";
    }
    return {};
}

}  // namespace

ClipResult scanMp3(std::span<const uint8_t> bytes, const std::string& name) {
    initLibraryOnce();
    if (bytes.empty()) return {nullptr, name + ": the file is empty"};
    Decoder probe(bytes);
    long rate = 0;
    int64_t frames = 0;
    if (std::string error = probeMp3(probe, name, rate, frames); !error.empty()) return {nullptr, error};
    return {std::make_shared<AudioClip>(name, frames, static_cast<int>(rate)), {}};
}

ClipResult decodeMp3(std::span<const uint8_t> bytes, const std::string& name, int max_threads) {
    initLibraryOnce();
    if (bytes.empty()) return {nullptr, name + ": the file is empty"};

    Decoder probe(bytes);
    long rate = 0;
    int64_t frames = 0;
    if (std::string error = probeMp3(probe, name, rate, frames); !error.empty()) return {nullptr, error};

    std::vector<int16_t> pcm(static_cast<std::size_t>(frames) * 2);
    const int segments = segmentCount(frames, max_threads);
    std::vector<int64_t> produced(segments, 0);
    std::vector<std::string> errors(segments);
    auto decodeSegment = [&](int i) {
        const int64_t first = frames * i / segments;
        const int64_t last = frames * (i + 1) / segments;
        if (i == 0) {
            // The probe has already scanned; rewinding it spares one more open.
            mpg123_seek(probe.handle(), 0, SEEK_SET);
            produced[i] = probe.decodeRange(0, last - first, pcm.data());
            errors[i] = probe.error();
            return;
        }
        Decoder d(bytes);
        long r = 0;
        if (d.readFormat(r)) produced[i] = d.decodeRange(first, last - first, pcm.data() + first * 2);
        errors[i] = d.error();
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < segments; ++i) helpers.emplace_back(decodeSegment, i);
    decodeSegment(0);
    for (auto& t : helpers) t.join();

    for (int i = 0; i < segments; ++i) {
        const int64_t expected = frames * (i + 1) / segments - frames * i / segments;
        if (produced[i] != expected) {
            std::string why = errors[i].empty() ? "stream ended early" : errors[i];
            return {nullptr, name + ": damaged MP3 (" + why + ")"};
        }
    }
    return {std::make_shared<AudioClip>(name, std::move(pcm), static_cast<int>(rate)), {}};
}

// ---- Mp3Stream ---------------------------------------------------------------------------------

struct Mp3Stream::State {
    std::FILE* file = nullptr;
    std::unique_ptr<Decoder> decoder;
    ~State() {
        decoder.reset();
        if (file) std::fclose(file);
    }
};

Mp3Stream::Mp3Stream() : _state(std::make_unique<State>()) {}
Mp3Stream::~Mp3Stream() = default;

std::unique_ptr<Mp3Stream> Mp3Stream::open(const std::filesystem::path& path, std::string& error) {
    initLibraryOnce();
    const std::string name = path.string();
    std::unique_ptr<Mp3Stream> stream(new Mp3Stream());
    stream->_state->file = std::fopen(path.c_str(), "rb");
    if (!stream->_state->file) {
        error = name + ": the file could not be opened";
        return nullptr;
    }
    stream->_state->decoder = std::make_unique<Decoder>(stream->_state->file);
    long rate = 0;
    error = probeMp3(*stream->_state->decoder, name, rate, stream->_frames);
    if (!error.empty()) return nullptr;
    stream->_sampleRate = static_cast<int>(rate);
    if (!stream->seek(0)) {
        error = name + ": damaged MP3 (" + stream->_state->decoder->error() + ")";
        return nullptr;
    }
    return stream;
}

bool Mp3Stream::seek(int64_t frame) {
    frame = std::clamp<int64_t>(frame, 0, _frames);
    if (mpg123_seek(_state->decoder->handle(), frame, SEEK_SET) != frame) return false;
    _position = frame;
    return true;
}

int64_t Mp3Stream::read(int16_t* stereo, int64_t frames) {
    frames = std::min(frames, _frames - _position);
    if (frames <= 0) return 0;
    const int64_t got = _state->decoder->readFrames(frames, stereo);
    _position += got;
    return got;
}

const std::string& Mp3Stream::error() const { return _state->decoder->error(); }

}  // namespace engine
