// Chart reader: header and track chunks, the per-event decoder, and the track merge.
//
// Sections: byte stream helpers · header · one track chunk · one event (channel, meta, system)
// · combining · queries.
//
// Every read inside a chunk is bounds-checked: a read past the end raises std::out_of_range,
// which the constructor turns into "Midi Failed to Load!". An event whose next position lies past
// the end without reading there simply ends the chunk.
#include "content/BinaryContentFile.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <streambuf>

namespace Quillon::Synth::BinaryContent {
namespace {

using ChannelKind = BinaryContentHelper::MidiChannelEvent;
using MetaKind = BinaryContentHelper::MidiMetaEvent;

// ---------------------------------------------------------------------------------------------
// Byte stream helpers

// Reads the caller's bytes in place, without a copy.
class ByteViewBuf : public std::streambuf {
public:
    explicit ByteViewBuf(std::span<const uint8_t> bytes) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }
};

// Up to n bytes; returns how many the stream delivered.
size_t readSome(std::istream& in, void* out, size_t n) {
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount());
}

uint32_t readBigEndian(std::istream& in, int bytes, const char* what) {
    uint8_t buf[4] = {};
    if (readSome(in, buf, static_cast<size_t>(bytes)) != static_cast<size_t>(bytes))
        throw std::runtime_error(std::string("the file ends inside ") + what);
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | buf[i];
    return value;
}

bool readTag(std::istream& in, const char (&tag)[5]) {
    char buf[4] = {};
    return readSome(in, buf, 4) == 4 && std::memcmp(buf, tag, 4) == 0;
}

// Reads exactly length bytes of chunk data, growing with what actually arrives so that a length
// field far larger than the file never allocates for bytes that are not there.
std::vector<uint8_t> readChunkData(std::istream& in, size_t length, size_t trackIndex) {
    constexpr size_t kPiece = size_t(1) << 20;
    std::vector<uint8_t> data;
    data.reserve(std::min(length, kPiece));
    while (data.size() < length) {
        const size_t want = std::min(kPiece, length - data.size());
        const size_t old = data.size();
        data.resize(old + want);
        const size_t got = readSome(in, data.data() + old, want);
        if (got != want) {
            throw std::out_of_range("track chunk " + std::to_string(trackIndex) + " claims " +
                                    std::to_string(length) + " bytes but the file holds only " +
                                    std::to_string(old + got));
        }
    }
    return data;
}

// Texts are decoded as UTF-8; a byte that does not begin a well-formed sequence becomes U+FFFD.
std::string decodeUtf8(const uint8_t* p, size_t n) {
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            uint32_t cp = c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

void addDistinct(std::vector<uint8_t>& list, uint8_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// A length that fits a byte is stored as one, as it always was; longer ones keep their value.
ContentParameter lengthParameter(uint32_t n) {
    if (n <= 0xFF) return ContentParameter(std::in_place_type<uint8_t>, static_cast<uint8_t>(n));
    return ContentParameter(std::in_place_type<uint32_t>, n);
}

uint8_t lengthByte(uint32_t n) { return static_cast<uint8_t>(std::min<uint32_t>(n, 0xFF)); }

// ---------------------------------------------------------------------------------------------
// One track chunk

class TrackReader {
public:
    TrackReader(const std::vector<uint8_t>& data, size_t trackIndex, BinaryContentTrack& track)
        : _data(data), _trackIndex(trackIndex), _track(track) {}

    void readAll() {
        _track.midiEvents.reserve(_data.size() / 3);
        size_t pos = 0;
        while (pos < _data.size()) {
            auto event = std::make_shared<BinaryContentEvent>();
            pos = readEvent(pos, *event);
            _track.totalTime += event->sampleTime;
            _track.midiEvents.push_back(std::move(event));
        }
    }

private:
    uint8_t at(size_t i) const {
        if (i >= _data.size()) throwPastEnd(i);
        return _data[i];
    }

    // The n bytes at i, checked to lie inside the chunk.
    const uint8_t* range(size_t i, size_t n) const {
        if (i > _data.size() || n > _data.size() - i) throwPastEnd(i + n);
        return _data.data() + i;
    }

    [[noreturn]] void throwPastEnd(size_t i) const {
        throw std::out_of_range("track chunk " + std::to_string(_trackIndex) + ": an event reads byte " +
                                std::to_string(i) + " of a " + std::to_string(_data.size()) +
                                "-byte chunk");
    }

    // Decodes the event at pos into e; returns where the next event begins.
    size_t readEvent(size_t pos, BinaryContentEvent& e) {
        uint16_t deltaBytes = 0;
        const uint32_t delta = BinaryContentFile::ReadDeltaTime(_data, static_cast<int>(pos), deltaBytes);
        e.sampleTime = delta;
        e.deltaTime = delta;
        _tickSum += delta;
        e.deltaTimeFromStart = _tickSum;

        const size_t q = pos + deltaBytes;
        const uint8_t first = at(q);
        size_t d = q;
        if (first & 0x80) {
            _runningStatus = first;
            _runningChannel = BinaryContentFile::GetChannel(first);
            d = q + 1;
        } else if (_runningStatus == 0) {
            // A data byte before any status: nothing to reuse, so it is an event of no kind.
            return q + 1;
        }

        if (_runningStatus == 0xFF) return readMeta(d, e);
        const uint8_t kind = _runningStatus & 0xF0;
        if (kind == 0xF0) return skipSystem(q);
        return readChannel(kind, d, e);
    }

    size_t readChannel(uint8_t kind, size_t d, BinaryContentEvent& e) {
        e.channel = _runningChannel;
        e.Parameters[0] = _runningChannel;
        const auto setTwo = [&](ChannelKind k, bool store) {
            const uint8_t d0 = at(d);
            const uint8_t d1 = at(d + 1);
            e.midiChannelEvent = k;
            e.parameter1 = d0;
            e.parameter2 = d1;
            if (store) {
                e.Parameters[1] = d0;
                e.Parameters[2] = d1;
            }
            return d + 2;
        };
        switch (kind) {
            case 0x80: return setTwo(ChannelKind::Note_Off, true);
            case 0x90: {
                ++_track.notesPlayed;
                const size_t next = setTwo(ChannelKind::Note_On, true);
                if (e.parameter2 == 0) e.midiChannelEvent = ChannelKind::Note_Off;
                return next;
            }
            case 0xA0: return setTwo(ChannelKind::Note_Aftertouch, false);
            case 0xB0: return setTwo(ChannelKind::Controller, true);
            case 0xC0: {
                const uint8_t program = at(d);
                e.midiChannelEvent = ChannelKind::Program_Change;
                e.parameter1 = program;
                e.Parameters[1] = program;
                addDistinct(_runningChannel == 9 ? _drumPrograms : _programs, program);
                return d + 1;
            }
            case 0xD0:
                e.midiChannelEvent = ChannelKind::Channel_Aftertouch;
                e.parameter1 = at(d);
                return d + 1;
            default: {  // 0xE0
                const size_t next = setTwo(ChannelKind::Pitch_Bend, false);
                e.Parameters[1] = ((e.parameter2 * 128.0 + e.parameter1) - 8192.0) * 0.0001220703125;
                return next;
            }
        }
    }

    // Meta event: type at d, then its length as a variable-length quantity (one byte for every
    // length below 128), then the data.
    size_t readMeta(size_t d, BinaryContentEvent& e) {
        const uint8_t type = at(d);
        uint16_t lengthBytes = 0;
        const uint32_t n = BinaryContentFile::ReadDeltaTime(_data, static_cast<int>(d + 1), lengthBytes);
        const size_t data = d + 1 + lengthBytes;
        const size_t afterData = data + n;

        const auto text = [&] { return decodeUtf8(range(data, n), n); };
        const auto countedText = [&](MetaKind kind) {
            e.midiMetaEvent = kind;
            e.parameter1 = lengthByte(n);
            e.Parameters[0] = lengthParameter(n);
            e.Parameters[1] = text();
            return std::get<std::string>(e.Parameters[1]);
        };
        const auto plainText = [&](MetaKind kind) {
            e.midiMetaEvent = kind;
            e.Parameters[0] = text();
            return std::get<std::string>(e.Parameters[0]);
        };
        const auto firstBytes = [&](MetaKind kind) {
            e.midiMetaEvent = kind;
            const uint8_t* p = range(data, std::min<uint32_t>(n, 4));
            for (uint32_t i = 0; i < std::min<uint32_t>(n, 4); ++i) e.Parameters[i] = p[i];
        };

        switch (type) {
            case 0x00: e.midiMetaEvent = MetaKind::Sequence_Number; return afterData;
            case 0x01: countedText(MetaKind::Text_Event); return afterData;
            case 0x02: countedText(MetaKind::Copyright_Notice); return afterData;
            case 0x03: _track.trackName = countedText(MetaKind::Sequence_Or_Track_Name); return afterData;
            case 0x04: plainText(MetaKind::Instrument_Name); return afterData;
            case 0x05: _track.lyricText = plainText(MetaKind::Lyric_Text); return afterData;
            case 0x06: _track.markerText = plainText(MetaKind::Marker_Text); return afterData;
            case 0x07: plainText(MetaKind::Cue_Point); return afterData;
            case 0x20:
                e.midiMetaEvent = MetaKind::Midi_Channel_Prefix_Assignment;
                e.parameter1 = lengthByte(n);
                e.Parameters[0] = lengthParameter(n);
                e.Parameters[1] = at(data);
                return data + 1;
            case 0x2F: e.midiMetaEvent = MetaKind::End_of_Track; return data;
            case 0x51: {
                const uint8_t* p = range(data, 3);
                e.midiMetaEvent = MetaKind::Tempo;
                e.Parameters[4] = lengthParameter(n);
                e.Parameters[0] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                return data + 3;
            }
            case 0x54: firstBytes(MetaKind::Smpte_Offset); return afterData;
            case 0x58: firstBytes(MetaKind::Time_Signature); return afterData;
            case 0x59: firstBytes(MetaKind::Key_Signature); return afterData;
            case 0x7F: {
                const uint8_t* p = range(data, n);
                e.midiMetaEvent = MetaKind::Sequencer_Specific_Event;
                e.Parameters[4] = lengthParameter(n);
                e.Parameters[0] = std::vector<uint8_t>(p, p + n);
                return afterData;
            }
            default: return afterData;
        }
    }

    // System exclusive and the other system statuses: skip through the first 0xF7 at or after
    // the status position.
    size_t skipSystem(size_t from) const {
        const uint8_t* begin = _data.data() + from;
        const uint8_t* end = _data.data() + _data.size();
        const uint8_t* f7 = from < _data.size() ? std::find(begin, end, uint8_t{0xF7}) : end;
        if (f7 == end) throwPastEnd(_data.size());
        return static_cast<size_t>(f7 - _data.data()) + 1;
    }

public:
    std::vector<uint8_t> _programs{0};
    std::vector<uint8_t> _drumPrograms{0};

private:
    const std::vector<uint8_t>& _data;
    size_t _trackIndex;
    BinaryContentTrack& _track;
    uint64_t _tickSum = 0;
    uint8_t _runningStatus = 0;  // 0 = none yet in this track
    uint8_t _runningChannel = 0;
};

}  // namespace

// -------------------------------------------------------------------------------------------------
// Header

void BinaryContentHeader::setMidiFormat(int format) {
    if (static_cast<unsigned>(format) <= 2) MidiFormat = static_cast<BinaryContentHelper::MidiFormat>(format);
}

BinaryContentFile::BinaryContentFile(std::span<const uint8_t> byteArray) {
    ByteViewBuf buffer(byteArray);
    std::istream stream(&buffer);
    try {
        loadStream(stream);
    } catch (...) {
        std::throw_with_nested(MidiLoadError());
    }
}

void BinaryContentFile::loadStream(std::istream& stream) {
    combinedTrack = BinaryContentTrack{};
    tracks.clear();

    if (!readTag(stream, "MThd")) throw std::runtime_error("Not a valid midi file!");
    readBigEndian(stream, 4, "the header");  // the length field: the header is always 6 bytes of fields
    mheader.setMidiFormat(static_cast<int>(readBigEndian(stream, 2, "the header")));
    const auto trackCount = static_cast<int16_t>(readBigEndian(stream, 2, "the header"));
    const auto division = static_cast<int16_t>(readBigEndian(stream, 2, "the header"));
    if (trackCount < 0) throw std::length_error("negative track count " + std::to_string(trackCount));
    mheader.deltaTicksPerQuarterNote = division & 0x7FFF;
    mheader.TimeFormat = division < 0 ? BinaryContentHelper::MidiTimeFormat::FamesPerSecond
                                      : BinaryContentHelper::MidiTimeFormat::TicksPerBeat;

    tracks.resize(static_cast<size_t>(trackCount));
    for (size_t i = 0; i < tracks.size(); ++i) {
        BinaryContentTrack& track = tracks[i];
        track.programs = {0};
        track.drumPrograms = {0};
        if (!readTag(stream, "MTrk")) throw std::runtime_error("Invalid track!");
        const auto length = static_cast<int32_t>(readBigEndian(stream, 4, "a track chunk header"));
        if (length < 0) {
            throw std::length_error("track chunk " + std::to_string(i) + " has a negative length " +
                                    std::to_string(length));
        }
        const std::vector<uint8_t> data = readChunkData(stream, static_cast<size_t>(length), i);
        TrackReader reader(data, i, track);
        reader.readAll();
        track.programs = std::move(reader._programs);
        track.drumPrograms = std::move(reader._drumPrograms);
    }
}

void BinaryContentFile::setMicroSecondsPerQuarterNote(uint32_t value) {
    if (value == 0) throw std::invalid_argument("a tempo of 0 microseconds per quarter note");
    MPQN = value;
    BPM = 60000000u / value;
}

uint32_t BinaryContentFile::ReadDeltaTime(std::span<const uint8_t> data, int currentIndex, uint16_t& numOfBytes) {
    uint32_t value = 0;
    for (uint16_t i = 0; i < 4; ++i) {
        const size_t at = static_cast<size_t>(currentIndex) + i;
        if (currentIndex < 0 || at >= data.size()) {
            throw std::out_of_range("a variable-length number runs past byte " + std::to_string(at) +
                                    " of a " + std::to_string(data.size()) + "-byte chunk");
        }
        const uint8_t b = data[at];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            numOfBytes = i + 1;
            return value;
        }
    }
    throw MidiFormatError("Invalid Var Int");
}

// -------------------------------------------------------------------------------------------------
// Combining

const BinaryContentTrack& BinaryContentFile::CombinedTrack() {
    if (combinedTrack.midiEvents.empty()) CombineTracks();
    return combinedTrack;
}

void BinaryContentFile::CombineTracks() {
    if (tracks.size() < 2) return;
    BinaryContentTrack combined;
    size_t eventCount = 0;
    for (const BinaryContentTrack& t : tracks) {
        for (uint8_t p : t.programs) addDistinct(combined.programs, p);
        for (uint8_t p : t.drumPrograms) addDistinct(combined.drumPrograms, p);
        combined.notesPlayed += t.notesPlayed;
        eventCount += t.midiEvents.size();
    }

    // Each track's absolute ticks never decrease, so a k-way merge on (tick, track index) gives
    // the tick order with lower tracks first and file order kept within a tick.
    struct Cursor {
        uint64_t tick;
        size_t track;
        size_t index;
        bool operator>(const Cursor& o) const { return tick != o.tick ? tick > o.tick : track > o.track; }
    };
    std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> heap;
    for (size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t].midiEvents.empty()) heap.push({tracks[t].midiEvents[0]->sampleTime, t, 0});
    }
    combined.midiEvents.reserve(eventCount);
    uint64_t previousTick = 0;
    while (!heap.empty()) {
        const Cursor c = heap.top();
        heap.pop();
        const auto& events = tracks[c.track].midiEvents;
        if (c.index + 1 < events.size()) heap.push({c.tick + events[c.index + 1]->sampleTime, c.track, c.index + 1});
        BinaryContentEvent& e = *events[c.index];
        e.sampleTime = static_cast<uint32_t>(c.tick - previousTick);
        previousTick = c.tick;
        combined.totalTime += e.sampleTime;
        combined.midiEvents.push_back(events[c.index]);
    }
    combinedTrack = std::move(combined);
}

// -------------------------------------------------------------------------------------------------
// Queries

std::vector<BinaryContentEventPtr> BinaryContentFile::getAllMidiEventsofType(
    BinaryContentHelper::MidiChannelEvent eventChannelType, BinaryContentHelper::MidiMetaEvent eventMetaType,
    bool isRequireOriginal) const {
    std::vector<BinaryContentEventPtr> found;
    const auto scan = [&](const BinaryContentTrack& t) {
        for (const auto& e : t.midiEvents) {
            if (e->midiChannelEvent == eventChannelType && e->midiMetaEvent == eventMetaType) found.push_back(e);
        }
    };
    if (combinedTrack.midiEvents.empty() || isRequireOriginal) {
        for (const BinaryContentTrack& t : tracks) scan(t);
    } else {
        scan(combinedTrack);
    }
    return found;
}

}  // namespace Quillon::Synth::BinaryContent
