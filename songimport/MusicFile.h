// Reading a music file as mono samples: MP3 through the game's own decoder (the engine's: gapless,
// 16-bit), so times measured here are times the player hears; Ogg Vorbis through libvorbisfile;
// FLAC and WAV through libsndfile. The import reads music as a stream, block by block, so a long
// song needs no more memory than a short one; the whole-file readers serve tests and tools. A file
// that cannot be opened or decoded raises ImportError naming the file and the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace songimport {

// Text made valid UTF-8, for showing a path or a name whose bytes are not (a file name written
// in an older 8-bit encoding): each byte that is not part of a UTF-8 sequence is read as Latin-1,
// and one of the C1 control codes becomes U+FFFD.
std::string validUtf8(const std::string& bytes);

// A failure of an import step, with the text to show the player (it names the file). The text is
// always valid UTF-8, whatever bytes the file's name holds.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const std::string& what) : std::runtime_error(validUtf8(what)) {}
};

struct MonoAudio {
    std::vector<float> samples;  // channels averaged
    long rate_hz = 0;
    double lengthSec() const { return rate_hz ? static_cast<double>(samples.size()) / rate_hz : 0.0; }
};

// Interleaved frames as they are read, for an encoder that wants the original channels.
using FrameSink = std::function<void(std::span<const float> interleaved, int channels, long rate_hz)>;

// Before any byte of a music file is read: refuses, in the player's words, what is not a file to
// import (missing, a folder, a device, a pipe or a socket, empty, bigger than any song may be), and
// a file whose header says it lasts longer than max_sec. Reading a pipe or a device could block or
// never end; the checks never open one for reading.
void checkMusicFile(const std::string& path, double max_sec);

// True when the file starts like an MP3 (an ID3 tag or an MPEG audio frame header).
bool looksLikeMp3(const std::string& path);

// Music as mono samples, block by block, from its start; rewind() starts it again.
class MusicStream {
public:
    virtual ~MusicStream() = default;
    long rate() const { return _rate; }
    // The file's length in samples when it says so before it is read (0: not known).
    int64_t announcedSamples() const { return _announced; }
    // Up to out.size() samples; 0 at the end. Throws ImportError when the file is damaged, or when
    // it lasts longer than the stream's limit.
    virtual size_t read(std::span<float> out) = 0;
    virtual void rewind() = 0;
    // Sees every block of a non-MP3 file's frames as read (an MP3 is never re-encoded).
    virtual void setFrameSink(FrameSink sink) { (void)sink; }

protected:
    long _rate = 0;
    int64_t _announced = 0;
};

// A stream over any supported music file. max_sec > 0: a file lasting longer is refused as soon
// as that is known (at once when the file says its length).
std::unique_ptr<MusicStream> openMusicStream(const std::string& path, double max_sec = 0);
// A stream over samples in memory (tests; the analysis of audio already decoded).
std::unique_ptr<MusicStream> memoryStream(const MonoAudio& audio);

// The game's decoding of a whole MP3. max_sec > 0: a file lasting longer is refused as soon as
// that is known, before it fills memory.
MonoAudio decodeMp3(const std::string& path, double max_sec = 0);

// Any supported music file, whole; sink (optional) sees every block of frames of a non-MP3 file as
// it is read. progress (optional) gets 0..1.
MonoAudio readMusicFile(const std::string& path, const FrameSink& sink = {},
                        const std::function<void(double)>& progress = {}, double max_sec = 0);

}  // namespace songimport
