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
#include <iterator>
#include <memory>
#include <new>
#include <queue>

namespace Quillon::Synth::BinaryContent {
namespace {

using ChannelKind = BinaryContentHelper::MidiChannelEvent;
using MetaKind = BinaryContentHelper::MidiMetaEvent;

// ---------------------------------------------------------------------------------------------
// Byte stream helpers

// Reads the file's bytes in order; every read is checked against the end.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const uint8_t> bytes) : _bytes(bytes) {}

    size_t remaining() const { return _bytes.size() - _pos; }

    uint32_t bigEndian(int count, const char* what) {
        if (remaining() < static_cast<size_t>(count)) throw std::runtime_error(std::string("the file ends inside ") + what);
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | _bytes[_pos++];
        return value;
    }

    // Consumes up to four bytes and tells whether they were the tag.
    bool tag(const char (&expected)[5]) {
        const size_t n = std::min<size_t>(4, remaining());
        const bool match = n == 4 && std::memcmp(_bytes.data() + _pos, expected, 4) == 0;
        _pos += n;
        return match;
    }

    std::span<const uint8_t> take(size_t n) {
        const auto piece = _bytes.subspan(_pos, n);
        _pos += n;
        return piece;
    }

private:
    std::span<const uint8_t> _bytes;
    size_t _pos = 0;
};

constexpr size_t kHeaderBytes = 14;  // "MThd", the length field and the six bytes of fields

// The most events the file's track chunks can hold: every event takes at least two bytes.
size_t eventCapacity(std::span<const uint8_t> bytes, size_t trackCount) {
    size_t pos = kHeaderBytes;
    size_t capacity = 0;
    for (size_t i = 0; i < trackCount && pos + 8 <= bytes.size(); ++i) {
        const uint32_t length = (uint32_t(bytes[pos + 4]) << 24) | (uint32_t(bytes[pos + 5]) << 16) |
                                (uint32_t(bytes[pos + 6]) << 8) | bytes[pos + 7];
        const size_t available = bytes.size() - (pos + 8);
        if (length > available) break;  // the load will fail at this chunk
        capacity += (size_t(length) + 1) / 2;
        pos += 8 + length;
    }
    return capacity;
}

// Owns the events of one file, in segments that never move. The first segment is sized for the
// most events the chunks can hold, so a chart needs one allocation, which the allocator can hand
// out again for the next song.
class EventStore {
public:
    explicit EventStore(size_t capacity) { addSegment(std::clamp<size_t>(capacity, 16, size_t(1) << 20)); }
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;
    ~EventStore() {
        for (Segment& s : _segments) {
            std::destroy_n(s.data, s.size);
            ::operator delete(s.data);
        }
    }

    BinaryContentEvent* emplace() {
        if (_segments.back().size == _segments.back().capacity) addSegment(_segments.back().capacity * 2);
        Segment& s = _segments.back();
        return new (s.data + s.size++) BinaryContentEvent();
    }

private:
    struct Segment {
        BinaryContentEvent* data;
        size_t capacity;
        size_t size;
    };
    void addSegment(size_t capacity) {
        _segments.reserve(_segments.size() + 1);
        auto* data = static_cast<BinaryContentEvent*>(::operator new(capacity * sizeof(BinaryContentEvent)));
        _segments.push_back({data, capacity, 0});
    }
    std::vector<Segment> _segments;
};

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
void storeLength(const ContentParameters::Slot& slot, uint32_t n) {
    if (n <= 0xFF) slot = static_cast<uint8_t>(n);
    else slot = n;
}

uint8_t lengthByte(uint32_t n) { return static_cast<uint8_t>(std::min<uint32_t>(n, 0xFF)); }

// ---------------------------------------------------------------------------------------------
// One track chunk

class TrackReader {
public:
    TrackReader(std::span<const uint8_t> data, size_t trackIndex, BinaryContentTrack& track, EventStore& store)
        : _data(data), _trackIndex(trackIndex), _track(track), _store(store) {}

    void readAll() {
        _track.midiEvents.reserve(_data.size() / 3);
        size_t pos = 0;
        while (pos < _data.size()) {
            BinaryContentEvent* event = _store.emplace();
            pos = readEvent(pos, *event);
            _track.totalTime += event->sampleTime;
            _track.midiEvents.push_back(event);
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
        uint16_t deltaBytes = 1;
        // Most deltas take one byte; longer ones go through the full reader.
        const uint32_t delta = _data[pos] < 0x80 ? _data[pos]
                                                 : BinaryContentFile::ReadDeltaTime(_data, static_cast<int>(pos), deltaBytes);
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
            storeLength(e.Parameters[0], n);
            e.Parameters[1] = text();
            return e.Parameters[1].get<std::string>();
        };
        const auto plainText = [&](MetaKind kind) {
            e.midiMetaEvent = kind;
            e.Parameters[0] = text();
            return e.Parameters[0].get<std::string>();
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
                storeLength(e.Parameters[0], n);
                e.Parameters[1] = at(data);
                return data + 1;
            case 0x2F: e.midiMetaEvent = MetaKind::End_of_Track; return data;
            case 0x51: {
                const uint8_t* p = range(data, 3);
                e.midiMetaEvent = MetaKind::Tempo;
                storeLength(e.Parameters[4], n);
                e.Parameters[0] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                return data + 3;
            }
            case 0x54: firstBytes(MetaKind::Smpte_Offset); return afterData;
            case 0x58: firstBytes(MetaKind::Time_Signature); return afterData;
            case 0x59: firstBytes(MetaKind::Key_Signature); return afterData;
            case 0x7F: {
                const uint8_t* p = range(data, n);
                e.midiMetaEvent = MetaKind::Sequencer_Specific_Event;
                storeLength(e.Parameters[4], n);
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
    std::span<const uint8_t> _data;
    size_t _trackIndex;
    BinaryContentTrack& _track;
    EventStore& _store;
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
    try {
        loadBytes(byteArray);
    } catch (...) {
        std::throw_with_nested(MidiLoadError());
    }
}

void BinaryContentFile::loadStream(std::istream& stream) {
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    loadBytes(bytes);
}

void BinaryContentFile::loadBytes(std::span<const uint8_t> bytes) {
    combinedTrack = BinaryContentTrack{};
    tracks.clear();

    ByteCursor in(bytes);
    if (!in.tag("MThd")) throw std::runtime_error("Not a valid midi file!");
    in.bigEndian(4, "the header");  // the length field: the header is always 6 bytes of fields
    mheader.setMidiFormat(static_cast<int>(in.bigEndian(2, "the header")));
    const auto trackCount = static_cast<int16_t>(in.bigEndian(2, "the header"));
    const auto division = static_cast<int16_t>(in.bigEndian(2, "the header"));
    if (trackCount < 0) throw std::length_error("negative track count " + std::to_string(trackCount));
    mheader.deltaTicksPerQuarterNote = division & 0x7FFF;
    mheader.TimeFormat = division < 0 ? BinaryContentHelper::MidiTimeFormat::FamesPerSecond
                                      : BinaryContentHelper::MidiTimeFormat::TicksPerBeat;

    tracks.resize(static_cast<size_t>(trackCount));
    if (tracks.empty()) return;
    auto store = std::make_shared<EventStore>(eventCapacity(bytes, tracks.size()));
    for (size_t i = 0; i < tracks.size(); ++i) {
        BinaryContentTrack& track = tracks[i];
        track.eventStore = store;
        if (!in.tag("MTrk")) throw std::runtime_error("Invalid track!");
        const auto length = static_cast<int32_t>(in.bigEndian(4, "a track chunk header"));
        if (length < 0) {
            throw std::length_error("track chunk " + std::to_string(i) + " has a negative length " +
                                    std::to_string(length));
        }
        if (static_cast<size_t>(length) > in.remaining()) {
            throw std::out_of_range("track chunk " + std::to_string(i) + " claims " + std::to_string(length) +
                                    " bytes but the file holds only " + std::to_string(in.remaining()));
        }
        TrackReader reader(in.take(static_cast<size_t>(length)), i, track, *store);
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

namespace {

// Appends e at absolute tick to the combined track, its sampleTime becoming the delta from the
// previously emitted event.
struct CombinedEmitter {
    BinaryContentTrack& combined;
    uint64_t previousTick = 0;
    void emit(BinaryContentEvent* e, uint64_t tick) {
        e->sampleTime = static_cast<uint32_t>(tick - previousTick);
        previousTick = tick;
        combined.totalTime += e->sampleTime;
        combined.midiEvents.push_back(e);
    }
};

constexpr uint64_t kNoMoreEvents = UINT64_MAX;

}  // namespace

// A scan over the tracks' next events: the fastest for the handful of tracks a chart has.
void BinaryContentFile::mergeFewTracks(BinaryContentTrack& combined) {
    const size_t n = tracks.size();
    uint64_t ticks[8];
    size_t next[8] = {};
    for (size_t t = 0; t < n; ++t) {
        ticks[t] = tracks[t].midiEvents.empty() ? kNoMoreEvents : tracks[t].midiEvents[0]->sampleTime;
    }
    CombinedEmitter out{combined};
    for (;;) {
        size_t best = 0;
        for (size_t t = 1; t < n; ++t) {
            if (ticks[t] < ticks[best]) best = t;
        }
        if (ticks[best] == kNoMoreEvents) return;
        const auto& events = tracks[best].midiEvents;
        BinaryContentEvent* e = events[next[best]];
        if (next[best] + 8 < events.size()) __builtin_prefetch(events[next[best] + 8]);
        const uint64_t tick = ticks[best];
        ticks[best] = ++next[best] < events.size() ? tick + events[next[best]]->sampleTime : kNoMoreEvents;
        out.emit(e, tick);
    }
}

// A heap of (tick, track) for files of many tracks.
void BinaryContentFile::mergeManyTracks(BinaryContentTrack& combined) {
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
    CombinedEmitter out{combined};
    while (!heap.empty()) {
        const Cursor c = heap.top();
        heap.pop();
        const auto& events = tracks[c.track].midiEvents;
        if (c.index + 1 < events.size()) heap.push({c.tick + events[c.index + 1]->sampleTime, c.track, c.index + 1});
        out.emit(events[c.index], c.tick);
    }
}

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
    combined.midiEvents.reserve(eventCount);
    for (const BinaryContentTrack& t : tracks) {
        if (!combined.eventStore) combined.eventStore = t.eventStore;
    }
    if (tracks.size() <= 8) {
        mergeFewTracks(combined);
    } else {
        mergeManyTracks(combined);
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
