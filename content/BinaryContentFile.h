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
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "content/BinaryContentHelper.h"
#include "content/ContentErrors.h"

namespace Quillon::Synth::BinaryContent {

// One slot of an event's Parameters: empty, a byte, an unsigned 32-bit value, a double, a text or
// a byte array.
using ContentParameter =
    std::variant<std::monostate, uint8_t, uint32_t, double, std::string, std::vector<uint8_t>>;

struct BinaryContentHeader {
    int32_t deltaTicksPerQuarterNote = 0;  // low 15 bits of the division word
    BinaryContentHelper::MidiFormat MidiFormat = BinaryContentHelper::MidiFormat::SingleTrack;
    BinaryContentHelper::MidiTimeFormat TimeFormat = BinaryContentHelper::MidiTimeFormat::TicksPerBeat;

    // Takes the format word only when it is 0, 1 or 2.
    void setMidiFormat(int format);
};

struct BinaryContentEvent {
    uint32_t sampleTime = 0;           // delta as read; after combining, delta in the combined order
    uint32_t deltaTime = 0;            // delta as read, never changed
    uint64_t deltaTimeFromStart = 0;   // absolute tick within its own track
    BinaryContentHelper::MidiMetaEvent midiMetaEvent = BinaryContentHelper::MidiMetaEvent::None;
    BinaryContentHelper::MidiChannelEvent midiChannelEvent = BinaryContentHelper::MidiChannelEvent::None;
    std::array<ContentParameter, 5> Parameters{};
    uint8_t parameter1 = 0;
    uint8_t parameter2 = 0;
    uint8_t channel = 0;

    // True for every event that is not a meta event, system-exclusive ones included.
    bool isChannelEvent() const { return midiMetaEvent == BinaryContentHelper::MidiMetaEvent::None; }
};

using BinaryContentEventPtr = std::shared_ptr<BinaryContentEvent>;

struct BinaryContentTrack {
    uint32_t notesPlayed = 0;             // note-on status events read, velocity 0 included
    uint64_t totalTime = 0;               // sum of the sampleTime values as read
    std::vector<uint8_t> programs;        // distinct programs off channel 9, starting with 0
    std::vector<uint8_t> drumPrograms;    // the same for channel 9
    std::vector<BinaryContentEventPtr> midiEvents;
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

    // The events of exactly these two kinds, from combinedTrack when it is built and not
    // isRequireOriginal, else from the tracks in track order and file order.
    std::vector<BinaryContentEventPtr> getAllMidiEventsofType(
        BinaryContentHelper::MidiChannelEvent eventChannelType,
        BinaryContentHelper::MidiMetaEvent eventMetaType = BinaryContentHelper::MidiMetaEvent::None,
        bool isRequireOriginal = false) const;
};

}  // namespace Quillon::Synth::BinaryContent
