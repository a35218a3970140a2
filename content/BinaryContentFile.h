// The chart reader: parses Standard MIDI File bytes (an already decrypted content file) into a
// header and tracks of timed events, merges the tracks into one time-ordered combined track, and
// filters events by kind. All times here are MIDI ticks; seconds and notes belong to the note
// generator.
//
// Events are shared: the combined track holds the same event objects as the tracks, so combining
// rewrites every event's sampleTime to its delta in the combined order.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "content/BinaryContentHelper.h"
#include "content/ContentErrors.h"

namespace Quillon::Synth::BinaryContent {

// The five variant slots of an event (Parameters). Each slot is empty or holds a byte, an
// unsigned 32-bit value, a double, a text or a byte array. The kinds and values are packed (48
// bytes for all five) so that the events of a large chart stay small; texts and byte arrays
// (meta events only) live on the heap. Parameters[i] gives a handle to slot i:
//   e.Parameters[1] = uint8_t(60);  e.Parameters[1].get<uint8_t>();  e.Parameters[2].empty();
class ContentParameters {
public:
    enum class Kind : uint8_t { Empty, Byte, UInt32, Double, Text, Bytes };
    static constexpr size_t kSlots = 5;

    template <bool Mutable>
    class SlotRef;
    using Slot = SlotRef<true>;
    using ConstSlot = SlotRef<false>;

    ContentParameters() = default;
    ContentParameters(const ContentParameters& other) { copyFrom(other); }
    ContentParameters& operator=(const ContentParameters& other) {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    ~ContentParameters() { clear(); }

    Slot operator[](size_t i) { return Slot(this, i); }
    ConstSlot operator[](size_t i) const { return ConstSlot(this, i); }
    static constexpr size_t size() { return kSlots; }

private:
    template <class T>
    static constexpr Kind kindOf() {
        if constexpr (std::is_same_v<T, uint8_t>) return Kind::Byte;
        else if constexpr (std::is_same_v<T, uint32_t>) return Kind::UInt32;
        else if constexpr (std::is_same_v<T, double>) return Kind::Double;
        else if constexpr (std::is_same_v<T, std::string>) return Kind::Text;
        else {
            static_assert(std::is_same_v<T, std::vector<uint8_t>>, "not a parameter kind");
            return Kind::Bytes;
        }
    }

    union Value {
        uint8_t byte;
        uint32_t u32;
        double real;
        std::string* text;
        std::vector<uint8_t>* bytes;
    };

    void reset(size_t i) noexcept {
        if (_kinds[i] == Kind::Text) delete _values[i].text;
        if (_kinds[i] == Kind::Bytes) delete _values[i].bytes;
        _kinds[i] = Kind::Empty;
    }
    void clear() noexcept {
        for (size_t i = 0; i < kSlots; ++i) {
            if (_kinds[i] >= Kind::Text) reset(i);
        }
    }
    void copyFrom(const ContentParameters& o) {
        for (size_t i = 0; i < kSlots; ++i) {
            if (o._kinds[i] == Kind::Text) _values[i].text = new std::string(*o._values[i].text);
            else if (o._kinds[i] == Kind::Bytes) _values[i].bytes = new std::vector<uint8_t>(*o._values[i].bytes);
            else std::memcpy(&_values[i], &o._values[i], sizeof(Value));
            _kinds[i] = o._kinds[i];
        }
    }

    Kind _kinds[kSlots] = {};
    Value _values[kSlots] = {};

public:
    template <bool Mutable>
    class SlotRef {
        using Owner = std::conditional_t<Mutable, ContentParameters, const ContentParameters>;

    public:
        SlotRef(Owner* owner, size_t index) : _owner(owner), _index(index) {}

        Kind kind() const { return _owner->_kinds[_index]; }
        bool empty() const { return kind() == Kind::Empty; }
        template <class T>
        bool holds() const {
            return kind() == kindOf<T>();
        }
        // The value; raises std::bad_variant_access when the slot holds another kind.
        template <class T>
        const T& get() const {
            if (kind() != kindOf<T>()) throw std::bad_variant_access();
            const Value& v = _owner->_values[_index];
            if constexpr (std::is_same_v<T, uint8_t>) return v.byte;
            else if constexpr (std::is_same_v<T, uint32_t>) return v.u32;
            else if constexpr (std::is_same_v<T, double>) return v.real;
            else if constexpr (std::is_same_v<T, std::string>) return *v.text;
            else return *v.bytes;
        }

        const SlotRef& operator=(uint8_t v) const { return set<uint8_t>([&](Value& x) { x.byte = v; }); }
        const SlotRef& operator=(uint32_t v) const { return set<uint32_t>([&](Value& x) { x.u32 = v; }); }
        const SlotRef& operator=(double v) const { return set<double>([&](Value& x) { x.real = v; }); }
        const SlotRef& operator=(std::string v) const {
            auto* text = new std::string(std::move(v));
            return set<std::string>([&](Value& x) { x.text = text; });
        }
        const SlotRef& operator=(std::vector<uint8_t> v) const {
            auto* bytes = new std::vector<uint8_t>(std::move(v));
            return set<std::vector<uint8_t>>([&](Value& x) { x.bytes = bytes; });
        }

    private:
        template <class T, class F>
        const SlotRef& set(F&& store) const {
            static_assert(Mutable, "a const event's parameters cannot be changed");
            _owner->reset(_index);
            store(_owner->_values[_index]);
            _owner->_kinds[_index] = kindOf<T>();
            return *this;
        }
        Owner* _owner;
        size_t _index;
    };
};

struct BinaryContentHeader {
    int32_t deltaTicksPerQuarterNote = 0;  // low 15 bits of the division word
    BinaryContentHelper::MidiFormat MidiFormat = BinaryContentHelper::MidiFormat::SingleTrack;
    BinaryContentHelper::MidiTimeFormat TimeFormat = BinaryContentHelper::MidiTimeFormat::TicksPerBeat;

    // Takes the format word only when it is 0, 1 or 2.
    void setMidiFormat(int format);
};

struct BinaryContentEvent {
    uint64_t deltaTimeFromStart = 0;   // absolute tick within its own track
    uint32_t sampleTime = 0;           // delta as read; after combining, delta in the combined order
    uint32_t deltaTime = 0;            // delta as read, never changed
    BinaryContentHelper::MidiMetaEvent midiMetaEvent = BinaryContentHelper::MidiMetaEvent::None;
    BinaryContentHelper::MidiChannelEvent midiChannelEvent = BinaryContentHelper::MidiChannelEvent::None;
    ContentParameters Parameters;
    uint8_t parameter1 = 0;
    uint8_t parameter2 = 0;
    uint8_t channel = 0;

    // True for every event that is not a meta event, system-exclusive ones included.
    bool isChannelEvent() const { return midiMetaEvent == BinaryContentHelper::MidiMetaEvent::None; }
};

// The events of a file live in one store that the file and every track share; a track (or a
// copy of one) keeps its events alive.
using BinaryContentEventPtr = BinaryContentEvent*;
using BinaryContentEventStore = std::shared_ptr<const void>;

struct BinaryContentTrack {
    uint32_t notesPlayed = 0;             // note-on status events read, velocity 0 included
    uint64_t totalTime = 0;               // sum of the sampleTime values as read
    std::vector<uint8_t> programs;        // distinct programs off channel 9, starting with 0
    std::vector<uint8_t> drumPrograms;    // the same for channel 9
    std::vector<BinaryContentEventPtr> midiEvents;
    BinaryContentEventStore eventStore;  // owns what midiEvents points to
    std::optional<std::string> trackName;  // text of the last track-name meta event
    std::optional<std::string> lyricText;
    std::optional<std::string> markerText;
};

class BinaryContentFile {
public:
    uint32_t BPM = 120;
    uint32_t MPQN = 500000;  // microseconds per quarter note
    bool sequenceReadyFormat = false;
    BinaryContentHeader mheader;
    std::vector<BinaryContentTrack> tracks;
    BinaryContentTrack combinedTrack;

    // Parses the bytes at once. Any failure is raised as MidiLoadError ("Midi Failed to Load!")
    // with the cause nested; no partial result is kept.
    explicit BinaryContentFile(std::span<const uint8_t> byteArray);

    // Parses the whole stream into mheader and tracks; clears combinedTrack first.
    void loadStream(std::istream& stream);
    // The same from bytes in memory (what the constructor uses; no copy of the file).
    void loadBytes(std::span<const uint8_t> bytes);

    const BinaryContentHeader& MidiHeader() const { return mheader; }
    uint32_t MicroSecondsPerQuarterNote() const { return MPQN; }
    // Sets MPQN and BPM = 60000000 / value. A value of 0 has no tempo and raises
    // std::invalid_argument, leaving both unchanged.
    void setMicroSecondsPerQuarterNote(uint32_t value);

    // Combines first when combinedTrack is empty; stays empty for fewer than two tracks.
    const BinaryContentTrack& CombinedTrack();

    // The variable-length quantity at currentIndex (at most 4 bytes); numOfBytes receives its
    // length. Raises MidiFormatError "Invalid Var Int" when a 4th byte still continues, and
    // std::out_of_range when the number runs past the end of data.
    static uint32_t ReadDeltaTime(std::span<const uint8_t> data, int currentIndex, uint16_t& numOfBytes);

    static uint8_t GetChannel(uint8_t statusbyte) { return statusbyte & 0x0F; }

    // Merges every track into combinedTrack by absolute tick (lower track first within a tick).
    // Does nothing for fewer than two tracks.
    void CombineTracks();

    // The events of exactly these two kinds (valid while this file or one of its tracks lives), from combinedTrack when it is built and not
    // isRequireOriginal, else from the tracks in track order and file order.
    std::vector<BinaryContentEventPtr> getAllMidiEventsofType(
        BinaryContentHelper::MidiChannelEvent eventChannelType,
        BinaryContentHelper::MidiMetaEvent eventMetaType = BinaryContentHelper::MidiMetaEvent::None,
        bool isRequireOriginal = false) const;

private:
    void mergeFewTracks(BinaryContentTrack& combined);
    void mergeManyTracks(BinaryContentTrack& combined);
};

}  // namespace Quillon::Synth::BinaryContent
