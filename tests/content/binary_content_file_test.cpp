// The chart reader: header fields, event decoding, running status, the track merge and every way
// a damaged file fails.
#include "content/BinaryContentFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "content/ContentErrors.h"
#include "tests/content/midi_writer.h"

namespace {

using namespace Quillon::Synth::BinaryContent;
using bk::test::Bytes;
using bk::test::MidiWriter;
using bk::test::singleChunk;
using Ch = BinaryContentHelper::MidiChannelEvent;
using Meta = BinaryContentHelper::MidiMetaEvent;

// The outer message and the first nested cause of a failed load.
std::pair<std::string, std::string> loadError(const Bytes& bytes) {
    // The constructor throws its own message with the real cause nested inside. rethrow_if_nested
    // throws that cause, or does nothing when there is none, and then the second text stays empty.
    // A file that loads gives "no error", so a test expecting a failure shows what happened
    // instead.
    try {
        BinaryContentFile file(bytes);
    } catch (const std::exception& outer) {
        try {
            std::rethrow_if_nested(outer);
        } catch (const std::exception& inner) {
            return {outer.what(), inner.what()};
        }
        return {outer.what(), ""};
    }
    return {"no error", ""};
}

// get throws when the slot holds another kind, so each use checks the stored type as well as the
// value. Ask for exactly the type the reader stores: uint8_t and uint32_t are not interchangeable.
template <class T>
T param(const BinaryContentEvent& e, int slot) {
    return e.Parameters[slot].get<T>();
}

bool slotEmpty(const BinaryContentEvent& e, int slot) { return e.Parameters[slot].empty(); }

TEST(BinaryContentHeader, FieldsAreReadWhateverTheLengthFieldSays) {
    struct Case {
        uint32_t lengthField;
        int format;
        int division;
        BinaryContentHelper::MidiFormat expectFormat;
        int32_t expectTicks;
        BinaryContentHelper::MidiTimeFormat expectTime;
    };
    using F = BinaryContentHelper::MidiFormat;
    using T = BinaryContentHelper::MidiTimeFormat;
    // The top bit of the division selects the time format, and the lower 15 bits are kept as they
    // are: 0xE728 & 0x7FFF = 0x6728. The frame rate and the ticks per frame therefore stay packed
    // together in the tick field.
    const Case cases[] = {
        {6, 0, 480, F::SingleTrack, 480, T::TicksPerBeat},
        {10, 1, 96, F::MultiTrack, 96, T::TicksPerBeat},  // the track is expected right after 6 bytes
        {0, 2, 1, F::MultiSong, 1, T::TicksPerBeat},
        {6, 3, 480, F::SingleTrack, 480, T::TicksPerBeat},        // unknown format keeps SingleTrack
        {6, 0xFFFF, 480, F::SingleTrack, 480, T::TicksPerBeat},
        {6, 1, 0xE728, F::MultiTrack, 0x6728, T::FamesPerSecond},  // -25 fps, 40 ticks per frame
    };
    for (const Case& c : cases) {
        MidiWriter w(c.division, c.format);
        w.headerLengthField = c.lengthField;
        w.track().on(0, 72).off(480, 72);
        BinaryContentFile file(w.bytes());
        EXPECT_EQ(file.MidiHeader().MidiFormat, c.expectFormat) << c.format;
        EXPECT_EQ(file.MidiHeader().deltaTicksPerQuarterNote, c.expectTicks) << c.division;
        EXPECT_EQ(file.MidiHeader().TimeFormat, c.expectTime) << c.division;
        ASSERT_EQ(file.tracks.size(), 1u);
        // The two notes are all there is: the writer adds no end of track unless endOfTrack is
        // called.
        EXPECT_EQ(file.tracks[0].midiEvents.size(), 2u);
    }
}

TEST(BinaryContentHeader, SetMidiFormatTakesOnlyKnownFormats) {
    BinaryContentHeader h;
    h.setMidiFormat(2);
    EXPECT_EQ(h.MidiFormat, BinaryContentHelper::MidiFormat::MultiSong);
    // Values outside 0 to 2 are ignored without an error and leave the earlier format in place.
    // That is why a file with format 3 above ends up with the starting value, SingleTrack.
    h.setMidiFormat(-1);
    h.setMidiFormat(3);
    EXPECT_EQ(h.MidiFormat, BinaryContentHelper::MidiFormat::MultiSong);
}

TEST(BinaryContentFile, NoTracksIsAnEmptyFile) {
    MidiWriter w;
    BinaryContentFile file(w.bytes());
    EXPECT_TRUE(file.tracks.empty());
    EXPECT_TRUE(file.CombinedTrack().midiEvents.empty());
    EXPECT_TRUE(file.getAllMidiEventsofType(Ch::Note_On).empty());
    // The defaults agree with each other: 60,000,000 microseconds a minute / 500,000 a quarter
    // note = 120.
    EXPECT_EQ(file.BPM, 120u);
    EXPECT_EQ(file.MPQN, 500000u);
}

TEST(BinaryContentFile, ChannelEventsDecodeByStatus) {
    struct Case {
        Bytes chunk;  // one event, then an end of track that proves where the next event began
        Ch kind;
        uint8_t p1, p2, channel;
        std::function<void(const BinaryContentEvent&)> check;
    };
    // Both aftertouch kinds keep their data bytes in parameter1 and parameter2 only; the slots
    // after the channel stay empty.
    const auto noFurther = [](const BinaryContentEvent& e) {
        EXPECT_TRUE(slotEmpty(e, 1));
        EXPECT_TRUE(slotEmpty(e, 2));
    };
    // The captures must be by value, since the returned lambda is called long after a and b are
    // gone.
    const auto twoBytes = [](uint8_t a, uint8_t b) {
        return [=](const BinaryContentEvent& e) {
            EXPECT_EQ(param<uint8_t>(e, 1), a);
            EXPECT_EQ(param<uint8_t>(e, 2), b);
        };
    };
    const auto bend = [](double value) {
        return [=](const BinaryContentEvent& e) { EXPECT_DOUBLE_EQ(param<double>(e, 1), value); };
    };
    // The high half of the status byte gives the kind and the low half the channel: 0x95 is a
    // note-on on channel 5. A pitch bend joins two 7-bit bytes, low one first, and scales the
    // distance from 8192 by 1/8192. So 00 40 is 64 * 128 = 8192 and gives 0.0, 00 00 gives -1.0,
    // and 7F 7F is 16383 and gives 8191/8192, just under 1.
    const Case cases[] = {
        {{0x00, 0x83, 0x3C, 0x20}, Ch::Note_Off, 0x3C, 0x20, 3, twoBytes(0x3C, 0x20)},
        {{0x00, 0x95, 0x48, 0x64}, Ch::Note_On, 0x48, 0x64, 5, twoBytes(0x48, 0x64)},
        {{0x00, 0x90, 0x48, 0x00}, Ch::Note_Off, 0x48, 0x00, 0, twoBytes(0x48, 0x00)},  // velocity 0
        {{0x00, 0xA1, 0x40, 0x11}, Ch::Note_Aftertouch, 0x40, 0x11, 1, noFurther},
        {{0x00, 0xB2, 0x07, 0x64}, Ch::Controller, 0x07, 0x64, 2, twoBytes(0x07, 0x64)},
        {{0x00, 0xC4, 0x19}, Ch::Program_Change, 0x19, 0, 4,
         [](const BinaryContentEvent& e) { EXPECT_EQ(param<uint8_t>(e, 1), 0x19); }},
        {{0x00, 0xD6, 0x33}, Ch::Channel_Aftertouch, 0x33, 0, 6, noFurther},
        {{0x00, 0xE0, 0x00, 0x40}, Ch::Pitch_Bend, 0x00, 0x40, 0, bend(0.0)},
        {{0x00, 0xE0, 0x00, 0x00}, Ch::Pitch_Bend, 0x00, 0x00, 0, bend(-1.0)},
        {{0x00, 0xEF, 0x7F, 0x7F}, Ch::Pitch_Bend, 0x7F, 0x7F, 15, bend(8191 * 0.0001220703125)},
    };
    for (const Case& c : cases) {
        Bytes chunk = c.chunk;
        chunk.insert(chunk.end(), {0x00, 0xFF, 0x2F, 0x00});
        BinaryContentFile file(singleChunk(chunk));
        const auto& events = file.tracks[0].midiEvents;
        ASSERT_EQ(events.size(), 2u) << int(c.chunk[1]);
        const BinaryContentEvent& e = *events[0];
        EXPECT_EQ(e.midiChannelEvent, c.kind) << int(c.chunk[1]);
        EXPECT_EQ(e.midiMetaEvent, Meta::None);
        EXPECT_TRUE(e.isChannelEvent());
        EXPECT_EQ(e.parameter1, c.p1);
        EXPECT_EQ(e.parameter2, c.p2);
        EXPECT_EQ(e.channel, c.channel);
        // Slot 0 repeats the channel for each of these kinds, so the data bytes start at slot 1.
        EXPECT_EQ(param<uint8_t>(e, 0), c.channel);
        c.check(e);
        EXPECT_EQ(events[1]->midiMetaEvent, Meta::End_of_Track) << int(c.chunk[1]);
    }
}

TEST(BinaryContentFile, RunningStatusReusesKindAndChannel) {
    // The second event is delta 00 followed by 3E. That byte is below 0x80, so it is no status:
    // 0x90 stays in force and 3E 40 are its key and velocity.
    BinaryContentFile file(singleChunk({0x00, 0x90, 0x3C, 0x40, 0x00, 0x3E, 0x40}));
    const auto& events = file.tracks[0].midiEvents;
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e->midiChannelEvent, Ch::Note_On);
        EXPECT_EQ(e->channel, 0);
    }
    EXPECT_EQ(events[1]->parameter1, 0x3E);
    EXPECT_EQ(events[1]->parameter2, 0x40);
    EXPECT_EQ(file.tracks[0].notesPlayed, 2u);  // running-status note-ons count too
}

TEST(BinaryContentFile, RunningStatusCarriesOverMetaEvents) {
    // After a meta event the running kind is meta: a status-less event is read as another meta.
    BinaryContentFile file(singleChunk({0x00, 0xFF, 0x01, 0x01, 'a', 0x00, 0x03, 0x02, 'h', 'i'}));
    // The second event has no FF: after its delta 00, 03 is taken as the meta type, 02 as the
    // length and "hi" as the text.
    const auto& events = file.tracks[0].midiEvents;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->midiMetaEvent, Meta::Sequence_Or_Track_Name);
    EXPECT_EQ(file.tracks[0].trackName, "hi");
}

TEST(BinaryContentFile, NoteCountsAndPrograms) {
    MidiWriter w;
    w.track()
        .on(0, 60)
        .at(0, {0x90, 60, 0})  // velocity 0: a note-off that still counts as played
        .at(0, {0xC0, 0})      // program 0 is already listed
        .at(0, {0xC1, 5})
        .at(0, {0xC2, 5})
        .at(0, {0xC9, 33})  // drums
        .at(0, {0xC0, 7});
    BinaryContentFile file(w.bytes());
    const BinaryContentTrack& t = file.tracks[0];
    // The count follows the status byte, not the decoded kind: the velocity 0 event counts here
    // although it is reported as Note_Off below.
    EXPECT_EQ(t.notesPlayed, 2u);
    // Both lists start out with program 0. Program 5 is set on two channels but listed once, and
    // 33 goes to the drum list alone because it came on channel 9.
    EXPECT_EQ(t.programs, (Bytes{0, 5, 7}));
    EXPECT_EQ(t.drumPrograms, (Bytes{0, 33}));
    EXPECT_EQ(t.midiEvents[1]->midiChannelEvent, Ch::Note_Off);
}

TEST(BinaryContentFile, MetaEventsStoreTheirData) {
    MidiWriter w;
    w.track()
        .metaText(0, 0x01, "text")
        .metaText(0, 0x02, "(c)")
        .metaText(0, 0x03, "first")
        .metaText(0, 0x03, "Lead")
        .metaText(0, 0x04, "Piano")
        .metaText(0, 0x05, "la")
        .metaText(0, 0x06, "Verse")
        .metaText(0, 0x07, "cue")
        .meta(0, 0x20, {9})
        .tempo(0, 500000)  // 0x07 0xA1 0x20
        .meta(0, 0x54, {1, 2, 3, 4, 5})
        .meta(0, 0x58, {4, 2, 24, 8})
        .meta(0, 0x59, {0xFE, 1})
        .meta(0, 0x7F, {0x43, 0x12, 0x00})
        .meta(0, 0x00, {0, 1})
        .meta(0, 0x60, {1, 2, 3})  // unknown meta type: no kind, skipped by its length
        .metaText(0, 0x01, std::string("ok\xC3\xA9 \xFF!", 7))
        .endOfTrack(0);
    BinaryContentFile file(w.bytes());
    const BinaryContentTrack& t = file.tracks[0];
    const auto& e = t.midiEvents;
    ASSERT_EQ(e.size(), 18u);
    // In the order written above, so an index here is also the index used in the checks below.
    const Meta kinds[] = {Meta::Text_Event, Meta::Copyright_Notice, Meta::Sequence_Or_Track_Name,
                          Meta::Sequence_Or_Track_Name, Meta::Instrument_Name, Meta::Lyric_Text, Meta::Marker_Text,
                          Meta::Cue_Point, Meta::Midi_Channel_Prefix_Assignment, Meta::Tempo, Meta::Smpte_Offset,
                          Meta::Time_Signature, Meta::Key_Signature, Meta::Sequencer_Specific_Event,
                          Meta::Sequence_Number, Meta::None, Meta::Text_Event, Meta::End_of_Track};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i]->midiMetaEvent, kinds[i]) << i;
        EXPECT_EQ(e[i]->midiChannelEvent, Ch::None) << i;
        EXPECT_EQ(e[i]->channel, 0) << i;
    }
    // For a meta event parameter1 holds the length of its data, here the four letters of "text".
    EXPECT_EQ(e[0]->parameter1, 4);
    EXPECT_EQ(param<uint8_t>(*e[0], 0), 4);
    // Where the text sits depends on the kind: a plain text event has its length in slot 0 and the
    // text in slot 1, while instrument names, lyrics further down and cue points are not all
    // alike. Check the kind before reading a slot.
    EXPECT_EQ(param<std::string>(*e[0], 1), "text");
    // The track carries two names, "first" and then "Lead"; the later one wins.
    EXPECT_EQ(t.trackName, "Lead");
    EXPECT_EQ(param<std::string>(*e[4], 0), "Piano");
    EXPECT_EQ(t.lyricText, "la");
    EXPECT_EQ(t.markerText, "Verse");
    EXPECT_EQ(param<std::string>(*e[7], 0), "cue");
    EXPECT_EQ(param<uint8_t>(*e[8], 1), 9);
    // The three bytes are read high byte first: 7 * 65536 + 161 * 256 + 32 = 500000. Slot 4 keeps
    // the length the file claimed.
    EXPECT_EQ(param<uint32_t>(*e[9], 0), 500000u);
    EXPECT_EQ(param<uint8_t>(*e[9], 4), 3);
    EXPECT_EQ(param<uint8_t>(*e[10], 3), 4);  // at most four bytes kept
    EXPECT_FALSE(e[10]->isChannelEvent());
    // Data bytes are stored unsigned. A key signature of two flats is -2 in the file and reads
    // here as 0xFE, so whoever needs the sign must convert it.
    EXPECT_EQ(param<uint8_t>(*e[12], 0), 0xFE);
    EXPECT_TRUE(slotEmpty(*e[12], 2));
    EXPECT_EQ(param<Bytes>(*e[13], 0), (Bytes{0x43, 0x12, 0x00}));
    // isChannelEvent is true here because there is no meta kind, though there is no channel kind
    // either. Code that needs a real channel event must look at midiChannelEvent too.
    EXPECT_TRUE(e[15]->isChannelEvent());  // no kind at all
    EXPECT_EQ(param<std::string>(*e[16], 1), "ok\xC3\xA9 \xEF\xBF\xBD!");  // bad UTF-8 byte replaced
}

TEST(BinaryContentFile, MetaLengthsOf128AndMoreAreVariableLength) {
    // 300 needs two length bytes, 0x82 0x2C: 2 * 128 + 44. The 127 letters of the next text are
    // the most a single length byte can announce.
    const std::string longText(300, 'x');
    MidiWriter w;
    w.track().metaText(0, 0x01, longText).metaText(0, 0x05, std::string(127, 'y')).on(10, 72).endOfTrack(20);
    BinaryContentFile file(w.bytes());
    const auto& e = file.tracks[0].midiEvents;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(param<std::string>(*e[0], 1), longText);
    // Slot 0 changes its type with the size: uint8_t for the short text of the test above,
    // uint32_t here. parameter1 stays a byte and stops at 255 instead of wrapping to 300 - 256 =
    // 44.
    EXPECT_EQ(param<uint32_t>(*e[0], 0), 300u);  // too long for a byte
    EXPECT_EQ(e[0]->parameter1, 255);
    EXPECT_EQ(param<std::string>(*e[1], 0), std::string(127, 'y'));
    // Finding the note at its own tick shows that both texts were skipped by their exact lengths.
    EXPECT_EQ(e[2]->midiChannelEvent, Ch::Note_On);
    EXPECT_EQ(e[2]->deltaTimeFromStart, 10u);
}

TEST(BinaryContentFile, FixedSizeMetaEventsIgnoreTheirLength) {
    // Tempo always takes three bytes and a channel prefix one; an end of track takes none, so
    // bytes after it in the chunk are read as further events.
    BinaryContentFile file(singleChunk({0x00, 0xFF, 0x51, 0x04, 0x07, 0xA1, 0x20,  // tempo claiming 4 bytes
                                        0x00, 0x90, 0x3C, 0x40,                    // read right after 3
                                        0x00, 0xFF, 0x2F, 0x00,                    // end of track
                                        0x05, 0x80, 0x3C, 0x40}));
    const auto& e = file.tracks[0].midiEvents;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(param<uint32_t>(*e[0], 0), 500000u);
    // The claimed length is still recorded, although it did not decide where the next event began.
    EXPECT_EQ(param<uint8_t>(*e[0], 4), 4);
    EXPECT_EQ(e[1]->midiChannelEvent, Ch::Note_On);
    EXPECT_EQ(e[3]->midiChannelEvent, Ch::Note_Off);
    // The note-off after the end of track adds its delta of 5, so the total time also covers
    // events behind that marker.
    EXPECT_EQ(file.tracks[0].totalTime, 5u);
}

TEST(BinaryContentFile, SystemEventsAreSkippedThroughF7) {
    BinaryContentFile file(singleChunk({0x00, 0xF0, 0x05, 0x7E, 0x7F, 0xF7,  // system exclusive
                                        0x00, 0xF7,                          // escape: ends at once
                                        0x00, 0x90, 0x3C, 0x40}));
    // The byte after F0 claims 5 bytes but only three follow, up to and including F7. The reader
    // looks for F7 and does not go by that number. Each skipped event still leaves an entry
    // without a kind in the list, so indexes count them.
    const auto& e = file.tracks[0].midiEvents;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]->midiChannelEvent, Ch::None);
    EXPECT_EQ(e[0]->midiMetaEvent, Meta::None);
    EXPECT_TRUE(e[0]->isChannelEvent());
    EXPECT_EQ(e[1]->midiChannelEvent, Ch::None);
    EXPECT_EQ(e[2]->midiChannelEvent, Ch::Note_On);
}

TEST(BinaryContentFile, DataByteBeforeAnyStatusIsAnEventOfNoKind) {
    // The reader moves on one byte: 0x3C is the stray byte, then "00 90 3C 40" is a note-on.
    BinaryContentFile file(singleChunk({0x00, 0x3C, 0x00, 0x90, 0x3C, 0x40}));
    const auto& e = file.tracks[0].midiEvents;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->midiChannelEvent, Ch::None);
    EXPECT_EQ(e[0]->midiMetaEvent, Meta::None);
    EXPECT_EQ(e[1]->midiChannelEvent, Ch::Note_On);
    EXPECT_EQ(e[1]->parameter1, 0x3C);
}

TEST(BinaryContentFile, ReadDeltaTime) {
    struct Case {
        Bytes bytes;
        uint32_t value;
        // The number of bytes the value took, by which the caller moves on.
        uint16_t length;
    };
    // Each byte adds 7 bits, and a set top bit means that another follows: 81 00 is 1 * 128 + 0 =
    // 128, C0 00 is 64 * 128 = 8192. In FF 7F 55 reading stops at 7F, giving 127 * 128 + 127 =
    // 16383, and 55 is left alone. Four bytes are the limit, hence 28 bits at most.
    const Case cases[] = {
        {{0x00}, 0, 1},
        {{0x7F}, 127, 1},
        {{0x81, 0x00}, 128, 2},
        {{0xC0, 0x00}, 8192, 2},
        {{0xFF, 0x7F, 0x55}, 16383, 2},
        {{0x81, 0x80, 0x80, 0x00}, 1u << 21, 4},
        {{0xFF, 0xFF, 0xFF, 0x7F}, (1u << 28) - 1, 4},
    };
    for (const Case& c : cases) {
        uint16_t length = 0;
        EXPECT_EQ(BinaryContentFile::ReadDeltaTime(c.bytes, 0, length), c.value);
        EXPECT_EQ(length, c.length);
    }
    uint16_t length = 0;
    // The fourth byte still announces another, which makes the number malformed. The cut number
    // below breaks no such rule; it just runs out of bytes, and that is a different exception
    // type.
    const Bytes tooLong{0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_THROW(BinaryContentFile::ReadDeltaTime(tooLong, 0, length), MidiFormatError);
    const Bytes cut{0x81};
    EXPECT_THROW(BinaryContentFile::ReadDeltaTime(cut, 0, length), std::out_of_range);
}

TEST(BinaryContentFile, DeltaTimesAccumulatePerTrack) {
    // 83 60 is 3 * 128 + 96 = 480 and 81 00 is 128, so the second event lies at 608. It has no
    // status byte of its own and reuses 0x90.
    BinaryContentFile file(singleChunk({0x83, 0x60, 0x90, 0x3C, 0x40, 0x81, 0x00, 0x3C, 0x00}));
    const auto& e = file.tracks[0].midiEvents;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->deltaTime, 480u);
    EXPECT_EQ(e[0]->deltaTimeFromStart, 480u);
    // Before any merge, sampleTime equals the event's own delta; building the combined track
    // rewrites it.
    EXPECT_EQ(e[1]->sampleTime, 128u);
    EXPECT_EQ(e[1]->deltaTimeFromStart, 608u);
    EXPECT_EQ(file.tracks[0].totalTime, 608u);
}

TEST(BinaryContentFile, CombineOrdersByTickThenTrack) {
    MidiWriter w;
    w.track().on(0, 60).off(100, 60).on(100, 61).at(100, {0xC0, 3});
    w.track().at(0, {0xC9, 40}).on(50, 72).on(100, 73).off(300, 73);
    w.track();  // an empty track takes part without events
    BinaryContentFile file(w.bytes());
    const BinaryContentTrack& c = file.CombinedTrack();
    // In the merged order, events on one tick go by track and, within a track, in their own order:
    // at tick 100 come the three events of the first track (60, 61, program 3), then key 73 of the
    // second. sampleTime is the distance to the event before it in the merged list, so the values
    // run 0, 0, 50, 50, 0, 0, 0, 200.
    struct Expect {
        uint64_t tick;
        uint8_t key;
        uint32_t sampleTime;
    };
    // key 0 marks the program changes.
    const Expect expect[] = {{0, 60, 0}, {0, 40, 0}, {50, 72, 50}, {100, 60, 50},
                             {100, 61, 0}, {100, 3, 0}, {100, 73, 0}, {300, 73, 200}};
    ASSERT_EQ(c.midiEvents.size(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        EXPECT_EQ(c.midiEvents[i]->deltaTimeFromStart, expect[i].tick) << i;
        EXPECT_EQ(c.midiEvents[i]->parameter1, expect[i].key) << i;
        EXPECT_EQ(c.midiEvents[i]->sampleTime, expect[i].sampleTime) << i;
    }
    EXPECT_EQ(c.totalTime, 300u);
    // Counts are summed over the tracks, two notes from each of the first two. The program lists
    // are joined without repeating the 0 that each track starts with.
    EXPECT_EQ(c.notesPlayed, 4u);
    EXPECT_EQ(c.programs, (Bytes{0, 3}));
    EXPECT_EQ(c.drumPrograms, (Bytes{0, 40}));
    EXPECT_FALSE(c.trackName.has_value());

    // Shared events: a track's own view shows the combined deltas; deltaTime keeps the original.
    const BinaryContentEvent& trackEvent = *file.tracks[0].midiEvents[1];  // off(100, 60)
    // The combined list points at the tracks' own events, not at copies, so a change through one
    // view shows in the other.
    EXPECT_EQ(&trackEvent, c.midiEvents[3]);
    EXPECT_EQ(trackEvent.sampleTime, 50u);
    EXPECT_EQ(trackEvent.deltaTime, 100u);

    // Queries walk the combined track once it is built, the tracks when asked for the original.
    const auto combinedOrder = file.getAllMidiEventsofType(Ch::Note_On);
    const auto originalOrder = file.getAllMidiEventsofType(Ch::Note_On, Meta::None, true);
    ASSERT_EQ(combinedOrder.size(), 4u);
    ASSERT_EQ(originalOrder.size(), 4u);
    EXPECT_EQ(combinedOrder[1]->parameter1, 72);
    EXPECT_EQ(originalOrder[1]->parameter1, 61);
}

TEST(BinaryContentFile, CombineKeepsTrackOrderWithinATickForFewAndManyTracks) {
    for (int trackCount : {2, 8, 9, 40}) {
        MidiWriter w;
        for (int t = 0; t < trackCount; ++t) {
            // Key = track index; tracks share ticks 0, 30 and 60 in different mixes.
            auto& track = w.track();
            // Tracks 0, 3, 6 start at tick 0, tracks 1, 4, 7 at 30 and tracks 2, 5, 8 at 60. Each
            // note-off falls on 60, so that tick has events from all tracks and puts the tie rule
            // to the test.
            track.on(static_cast<uint32_t>((t % 3) * 30), static_cast<uint8_t>(t)).off(60, static_cast<uint8_t>(t));
        }
        BinaryContentFile file(w.bytes());
        const auto& events = file.CombinedTrack().midiEvents;
        ASSERT_EQ(events.size(), size_t(2 * trackCount));
        uint64_t tick = 0;
        int lastKey = -1;
        for (const BinaryContentEvent* e : events) {
            const uint64_t now = e->deltaTimeFromStart;
            ASSERT_GE(now, tick) << trackCount;
            // Keys rise only within one tick; at a new tick the order starts again from the lowest
            // track.
            if (now != tick) lastKey = -1;
            // Equal keys are allowed because a track that starts at tick 60 has its note-on and
            // note-off there, both with the same key.
            EXPECT_GE(int(e->parameter1), lastKey) << trackCount << " at tick " << now;  // lower track first
            // tick still holds the previous event's time here, so this must come before it is
            // updated below.
            EXPECT_EQ(e->sampleTime, now - tick);
            lastKey = e->parameter1;
            tick = now;
        }
    }
}

TEST(BinaryContentFile, OneTrackHasNoCombinedTrack) {
    MidiWriter w(480, 0);
    w.track().on(0, 60).off(10, 60).tempo(20, 400000);
    BinaryContentFile file(w.bytes());
    // With a single track nothing is merged and the combined track stays empty, so its events must
    // be read from tracks[0]. The type queries handle this themselves and walk the track.
    EXPECT_TRUE(file.CombinedTrack().midiEvents.empty());
    EXPECT_EQ(file.getAllMidiEventsofType(Ch::Note_Off).size(), 1u);
    const auto tempos = file.getAllMidiEventsofType(Ch::None, Meta::Tempo);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(param<uint32_t>(*tempos[0], 0), 400000u);
}

TEST(BinaryContentFile, LoadStreamReplacesWhatWasLoaded) {
    MidiWriter two;
    two.track().on(0, 60);
    two.track().on(5, 61);
    BinaryContentFile file(two.bytes());
    // Building the combined track first gives the reload something old that it has to clear.
    ASSERT_EQ(file.CombinedTrack().midiEvents.size(), 2u);
    MidiWriter one(96, 0);
    one.track().on(0, 62).off(10, 62);
    const Bytes bytes = one.bytes();
    // Built from a pair of iterators because the bytes contain zeros, at which a C string would
    // end.
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    file.loadStream(stream);
    // Looks at the member itself, so the result is what loadStream left there and not something
    // built on demand.
    EXPECT_TRUE(file.combinedTrack.midiEvents.empty());
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].midiEvents.size(), 2u);
    EXPECT_EQ(file.MidiHeader().deltaTicksPerQuarterNote, 96);
    std::istringstream bad("MThx");
    EXPECT_THROW(file.loadStream(bad), std::runtime_error);  // unwrapped: only the constructor wraps
}

TEST(BinaryContentFile, MicroSecondsPerQuarterNoteSetsBpm) {
    MidiWriter w;
    BinaryContentFile file(w.bytes());
    // 60,000,000 / 400,000 = 150 exactly; 700,000 below gives 85.7, cut to 85.
    file.setMicroSecondsPerQuarterNote(400000);
    EXPECT_EQ(file.MicroSecondsPerQuarterNote(), 400000u);
    EXPECT_EQ(file.BPM, 150u);
    file.setMicroSecondsPerQuarterNote(700000);
    EXPECT_EQ(file.BPM, 85u);  // integer division
    EXPECT_THROW(file.setMicroSecondsPerQuarterNote(0), std::invalid_argument);
    // The zero was refused before anything was stored, so the last good value is still in place.
    EXPECT_EQ(file.MPQN, 700000u);
}

TEST(BinaryContentFile, DamagedFilesFailToLoad) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string cause;  // a fragment of the nested cause
    };
    // The count goes in after the tracks are built, so the header can claim more tracks than there
    // are, or a negative number.
    const auto withTracks = [](int count, const std::function<void(MidiWriter&)>& build) {
        MidiWriter w;
        build(w);
        w.trackCountField = count;
        return w.bytes();
    };
    Bytes notMidi{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0};
    Bytes wrongTrackTag = withTracks(1, [](MidiWriter& w) { w.track().on(0, 60); });
    // The header takes 14 bytes: a 4-byte tag, a 4-byte length and 6 bytes of data. 14 + 3 is thus
    // the last letter of the first chunk's tag "MTrk".
    wrongTrackTag[14 + 3] = 'X';
    MidiWriter negativeLength;
    negativeLength.track().on(0, 60).lengthField = -4;
    MidiWriter longChunk;
    // The largest positive 32-bit length, 2147483647, which the expected message quotes.
    longChunk.track().on(0, 60).lengthField = 0x7FFFFFFF;
    // Byte numbers in the messages count from 0 within the chunk. In 00 90 3C the velocity would
    // be byte 3; in the delta without event, four bytes of note and one of delta fill 0 to 4, so
    // the missing status is byte 5. A number that is too long and one that is cut off have
    // different messages.
    const Case cases[] = {
        {"not a MIDI file", notMidi, "Not a valid midi file!"},
        {"empty", {}, "Not a valid midi file!"},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "ends inside the header"},
        {"more tracks than chunks", withTracks(2, [](MidiWriter& w) { w.track().on(0, 60); }), "Invalid track!"},
        {"wrong track tag", wrongTrackTag, "Invalid track!"},
        {"negative track count", withTracks(-1, [](MidiWriter&) {}), "negative track count"},
        {"negative chunk length", negativeLength.bytes(), "negative length"},
        {"chunk longer than the file", longChunk.bytes(), "claims 2147483647 bytes"},
        {"delta of five bytes", singleChunk({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 1}), "Invalid Var Int"},
        {"note without velocity", singleChunk({0x00, 0x90, 60}), "reads byte 3"},
        {"delta without event", singleChunk({0x00, 0x90, 60, 1, 0x10}), "reads byte 5"},
        {"delta cut inside", singleChunk({0x00, 0x90, 60, 1, 0x81}), "variable-length number"},
        {"text past the chunk", singleChunk({0x00, 0xFF, 0x01, 0x05, 'a', 'b'}), "reads byte"},
        {"meta length cut inside", singleChunk({0x00, 0xFF, 0x01, 0x81}), "variable-length number"},
        {"tempo past the chunk", singleChunk({0x00, 0xFF, 0x51, 0x03, 0x07}), "reads byte"},
        {"system exclusive without F7", singleChunk({0x00, 0xF0, 0x01, 0x02}), "reads byte"},
        {"sequencer data past the chunk", singleChunk({0x00, 0xFF, 0x7F, 0x10, 1}), "reads byte"},
    };
    for (const Case& c : cases) {
        const auto [outer, inner] = loadError(c.bytes);
        // The outer message is the same for each kind of damage; only the nested cause tells them
        // apart.
        EXPECT_EQ(outer, "Midi Failed to Load!") << c.name;
        EXPECT_NE(inner.find(c.cause), std::string::npos) << c.name << ": " << inner;
    }
}

TEST(BinaryContentFile, EventsWhoseNextPositionIsPastTheEndJustEndTheChunk) {
    // Nothing is read past the end: a sequence number claiming 9 bytes ends the track.
    BinaryContentFile file(singleChunk({0x00, 0x90, 60, 1, 0x00, 0xFF, 0x00, 0x09}));
    // The sequence number's data is not read, only stepped over, so the step past the end finishes
    // the loop quietly. A text event that claims too much has to read its bytes and fails, as in
    // the cases above.
    EXPECT_EQ(file.tracks[0].midiEvents.size(), 2u);
}

TEST(ContentParameters, SlotsHoldOneKindAndCopyDeeply) {
    BinaryContentEvent a;
    // The slot takes its kind from the type of the value, so the integer types are spelled out.
    a.Parameters[0] = uint8_t{7};
    a.Parameters[1] = std::string("lead");
    a.Parameters[2] = Bytes{1, 2};
    a.Parameters[3] = 0.25;
    a.Parameters[4] = uint32_t{500000};
    BinaryContentEvent b = a;
    // The copy was made before these changes, so b must still hold the old text and bytes below;
    // shared storage would show up there.
    a.Parameters[1] = uint32_t{9};  // replaces the text
    a.Parameters[2] = std::string("x");
    EXPECT_EQ(param<std::string>(b, 1), "lead");
    EXPECT_EQ(param<Bytes>(b, 2), (Bytes{1, 2}));
    EXPECT_EQ(param<double>(b, 3), 0.25);
    EXPECT_EQ(param<uint32_t>(b, 4), 500000u);
    EXPECT_EQ(param<uint32_t>(a, 1), 9u);
    EXPECT_TRUE(b.Parameters[0].holds<uint8_t>());
    EXPECT_FALSE(b.Parameters[0].holds<uint32_t>());
    // There is no conversion between the integer kinds: asking for a wider type than the one
    // stored throws.
    EXPECT_THROW(b.Parameters[0].get<uint32_t>(), std::bad_variant_access);
    // Assigning over filled slots has to switch kinds too: slot 2 of b goes from bytes to text.
    b = a;
    EXPECT_EQ(param<std::string>(b, 2), "x");
    EXPECT_EQ(b.Parameters.size(), 5u);
}

TEST(ContentErrors, DescribeErrorNamesTheCause) {
    try {
        // The chunk is just these four bytes, each announcing another. The four-byte limit is met
        // before the end of the chunk, so the cause is the malformed number and not a read past
        // the end.
        BinaryContentFile file(singleChunk({0xFF, 0xFF, 0xFF, 0xFF}));
        // Without this, a file that loaded would skip the handler and the test would pass having
        // checked nothing.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(Quillon::Content::describeError(e), "Midi Failed to Load! (cause: Invalid Var Int)");
    }
}

}  // namespace
