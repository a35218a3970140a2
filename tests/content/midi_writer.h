// A small Standard MIDI File writer for test fixtures: tracks are written event by event at
// absolute ticks, and every field the reader looks at (header length, track count, chunk length)
// can be forced to a wrong value.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace bk::test {

using Bytes = std::vector<uint8_t>;

inline Bytes vlq(uint32_t value) {
    Bytes out{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), static_cast<uint8_t>((value & 0x7F) | 0x80));
    return out;
}

inline void appendBigEndian(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

class TrackWriter {
public:
    // Raw bytes, appended as they are (delta times included by the caller).
    TrackWriter& raw(std::initializer_list<uint8_t> bytes) { return raw(Bytes(bytes)); }
    TrackWriter& raw(const Bytes& bytes) {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // An event at an absolute tick (never earlier than the previous one): its delta, then bytes.
    TrackWriter& at(uint32_t tick, std::initializer_list<uint8_t> bytes) { return at(tick, Bytes(bytes)); }
    TrackWriter& at(uint32_t tick, const Bytes& bytes) {
        raw(vlq(tick - _tick));
        _tick = tick;
        return raw(bytes);
    }
    TrackWriter& on(uint32_t tick, uint8_t key, uint8_t velocity = 100, uint8_t channel = 0) {
        return at(tick, {static_cast<uint8_t>(0x90 | channel), key, velocity});
    }
    TrackWriter& off(uint32_t tick, uint8_t key, uint8_t channel = 0) {
        return at(tick, {static_cast<uint8_t>(0x80 | channel), key, 0x40});
    }
    TrackWriter& tempo(uint32_t tick, uint32_t mpqn) {
        return at(tick, {0xFF, 0x51, 0x03, static_cast<uint8_t>(mpqn >> 16), static_cast<uint8_t>(mpqn >> 8),
                         static_cast<uint8_t>(mpqn)});
    }
    TrackWriter& meta(uint32_t tick, uint8_t type, const Bytes& payload) {
        Bytes b{0xFF, type};
        const Bytes len = vlq(static_cast<uint32_t>(payload.size()));
        b.insert(b.end(), len.begin(), len.end());
        b.insert(b.end(), payload.begin(), payload.end());
        return at(tick, b);
    }
    TrackWriter& metaText(uint32_t tick, uint8_t type, const std::string& text) {
        return meta(tick, type, Bytes(text.begin(), text.end()));
    }
    TrackWriter& endOfTrack(uint32_t tick) { return at(tick, {0xFF, 0x2F, 0x00}); }

    Bytes data;
    std::optional<int64_t> lengthField;  // written instead of data.size()

private:
    uint32_t _tick = 0;
};

class MidiWriter {
public:
    explicit MidiWriter(int division = 480, int format = 1) : division(division), format(format) {}

    TrackWriter& track() {
        tracks.emplace_back();
        return tracks.back();
    }

    Bytes bytes() const {
        Bytes out{'M', 'T', 'h', 'd'};
        appendBigEndian(out, headerLengthField, 4);
        appendBigEndian(out, static_cast<uint32_t>(format), 2);
        appendBigEndian(out, static_cast<uint32_t>(trackCountField.value_or(static_cast<int>(tracks.size()))), 2);
        appendBigEndian(out, static_cast<uint32_t>(division), 2);
        out.insert(out.end(), headerPadding.begin(), headerPadding.end());
        for (const TrackWriter& t : tracks) {
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            appendBigEndian(out, static_cast<uint32_t>(t.lengthField.value_or(static_cast<int64_t>(t.data.size()))), 4);
            out.insert(out.end(), t.data.begin(), t.data.end());
        }
        return out;
    }

    int division;
    int format;
    uint32_t headerLengthField = 6;
    std::optional<int> trackCountField;
    Bytes headerPadding;  // bytes between the six header fields and the first track
    std::vector<TrackWriter> tracks;
};

// A one-track file whose only chunk holds these bytes.
inline Bytes singleChunk(const Bytes& chunk, int division = 480) {
    MidiWriter w(division, 0);
    w.track().raw(chunk);
    return w.bytes();
}

}  // namespace bk::test
