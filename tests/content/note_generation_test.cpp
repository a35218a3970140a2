// Note generation: tick-to-second conversion, the tap/hold rule, key ranges per difficulty,
// pairing of note-offs with note-ons, and what happens to empty and damaged content.
#include "content/NoteGeneration.h"

#include <gtest/gtest.h>

#include "content/ContentErrors.h"
#include "content/CryptoHelper.h"
#include "engine/core/Log.h"
#include "tests/content/midi_writer.h"

namespace {

using namespace Quillon::Data;
using bk::test::Bytes;
using bk::test::MidiWriter;

// Holds what a generator run handed to its callbacks. The counters tell a callback that was never
// called from one called with empty data, and progress stays at -1 until a real value arrives.
struct Outcome {
    NoteList notes;
    int completions = 0;
    int progressCalls = 0;
    float progress = -1;
    std::vector<std::string> errors;
};

// Runs one generation with recording callbacks. They write into a local by reference and the
// result is returned straight after the call, so the tests rely on every callback having run
// before GenerateNotes returns. Exceptions are not caught here and reach the test.
Outcome generate(const std::any& source, Difficulty difficulty) {
    Outcome out;
    ContentNoteGenerator generator;
    generator.GenerateNotes(
        source, difficulty,
        [&](float p, const NoteList&) {
            ++out.progressCalls;
            out.progress = p;
        },
        [&](NoteList notes) {
            ++out.completions;
            out.notes = std::move(notes);
        },
        [&](const std::string& message) { out.errors.push_back(message); });
    return out;
}

// Wrapping the bytes in std::any explicitly selects the overload above; passing midi as it is
// would match this overload again and recurse without end.
Outcome generate(const Bytes& midi, Difficulty difficulty = Difficulty::Easy) { return generate(std::any(midi), difficulty); }

// The conversion the game has always made: single precision throughout.
float seconds(uint32_t mpqn, int ticksPerQuarter, uint64_t ticks) {
    // Seconds per tick are worked out first and multiplied by the ticks afterwards: 500000 and 480
    // give about 0.00104 s, and 960 ticks then give 1.0 s. Tests compare against this with
    // EXPECT_EQ, so another order of operations or double precision could differ in the last bit.
    const float spt = static_cast<float>(mpqn) / 1000000.0f / static_cast<float>(ticksPerQuarter);
    return spt * static_cast<float>(ticks);
}

// A two-track file: tempo track, then one note of key from startTick to endTick.
Bytes oneNote(int division, uint32_t startTick, uint32_t endTick, uint8_t key) {
    // Ticks are absolute positions, not deltas. No tempo event is written, the text being only a
    // label, so callers expect MIDI's default of 500000 microseconds per quarter note.
    MidiWriter w(division);
    w.track().metaText(0, 0x03, "tempo").endOfTrack(0);
    w.track().on(startTick, key).off(endTick, key).endOfTrack(endTick);
    return w.bytes();
}

TEST(ContentNoteGenerator, OneNoteBecomesOneNoteData) {
    struct Case {
        int division;
        uint32_t start, end;
        uint8_t key;
        float timeAppear, duration;
        NoteDataType type;
    };
    // In the first row 960 ticks are two beats of 0.5 s, so the note appears at 1.0 s, and its 480
    // ticks last 0.5 s. The second row has the same ratios at 96 ticks a beat and must give the
    // same times.
    const Case cases[] = {
        {480, 960, 1440, 72, 1.0f, 0.5f, NoteDataType::Multi},
        {96, 192, 288, 72, 1.0f, 0.5f, NoteDataType::Multi},
        {480, 0, 86, 74, 0.0f, 0.0f, NoteDataType::Single},            // exactly 86 ticks is a tap
        {480, 0, 87, 74, 0.0f, 87.0f / 960.0f, NoteDataType::Multi},   // 87 ticks is held
        {480, 480, 480, 76, 0.5f, 0.0f, NoteDataType::Single},         // zero length
    };
    for (const Case& c : cases) {
        const Outcome out = generate(oneNote(c.division, c.start, c.end, c.key));
        ASSERT_EQ(out.notes.size(), 1u) << c.division << " " << c.start;
        const NoteData& n = out.notes[0];
        EXPECT_FLOAT_EQ(n.timeAppear, c.timeAppear);
        // Stricter than the line before: the value must match the single-precision conversion bit
        // for bit, not just within a few rounding steps.
        EXPECT_EQ(n.timeAppear, seconds(500000, c.division, c.start));
        EXPECT_FLOAT_EQ(n.duration, c.duration);
        // A tap reports duration 0 whatever its length in ticks. The 86-tick case would convert to
        // about 0.09 s, so the exact comparison is made for held notes alone.
        if (c.duration > 0) {
            EXPECT_EQ(n.duration, seconds(500000, c.division, c.end - c.start));
        }
        EXPECT_EQ(n.type, c.type);
        EXPECT_EQ(n.nodeID, c.key);
        // The string index is the key's place within its octave: 72 gives 0, 74 gives 2 and 76
        // gives 4.
        EXPECT_EQ(n.stringIndex, c.key % 12);
        EXPECT_EQ(n.noteOrder, 0);
        EXPECT_FALSE(n.isSlash);
        EXPECT_FALSE(n.isShake);
        EXPECT_EQ(n.numberNoteID, 0);
        EXPECT_EQ(out.completions, 1);
        EXPECT_EQ(out.progressCalls, 1);
        EXPECT_EQ(out.progress, 1.0f);
    }
}

TEST(ContentNoteGenerator, KeysBelongToOneDifficulty) {
    struct Case {
        uint8_t key;
        Difficulty difficulty;
    };
    // The rows probe both edges of each range and the keys just outside. 60 to 64 is SuperEasy, 84
    // to 88 Normal, 96 to 102 Advanced and 120 to 124 SuperHard; the other keys listed, such as
    // 59, 65 and 103, fall back to Easy.
    const Case cases[] = {
        {0, Difficulty::Easy},        {50, Difficulty::Easy},      {59, Difficulty::Easy},
        {60, Difficulty::SuperEasy},  {64, Difficulty::SuperEasy}, {65, Difficulty::Easy},
        {71, Difficulty::Easy},       {72, Difficulty::Easy},      {76, Difficulty::Easy},
        {77, Difficulty::Easy},       {84, Difficulty::Normal},    {88, Difficulty::Normal},
        {89, Difficulty::Easy},       {96, Difficulty::Advanced},  {100, Difficulty::Advanced},
        {102, Difficulty::Advanced},  {103, Difficulty::Easy},     {119, Difficulty::Easy},
        {120, Difficulty::SuperHard}, {124, Difficulty::SuperHard}, {125, Difficulty::Easy},
        {127, Difficulty::Easy},      {200, Difficulty::Easy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentNoteGenerator::GetSuitableDifficulty(c.key), c.difficulty) << int(c.key);
        // MIDI data bytes carry 7 bits, so key 200 can be asked of the lookup but cannot be
        // written into a file.
        if (c.key > 127) continue;
        const Bytes midi = oneNote(480, 0, 100, c.key);
        // Generates the same file once per difficulty: the note must appear under its own and
        // under no other.
        for (int d = 0; d < int(Difficulty::NUM_TYPE); ++d) {
            const size_t expected = static_cast<Difficulty>(d) == c.difficulty ? 1 : 0;
            EXPECT_EQ(generate(midi, static_cast<Difficulty>(d)).notes.size(), expected) << int(c.key) << " " << d;
        }
    }
    EXPECT_EQ(generate(oneNote(480, 0, 100, 100), Difficulty::Advanced).notes.at(0).stringIndex, 4);
}

TEST(ContentNoteGenerator, NotesComeInTheOrderOfTheirNoteOffs) {
    MidiWriter w;
    w.track().metaText(0, 0x03, "conductor");
    // Two overlapping note-ons on key 72 (the first note-off closes the second), and a short
    // note of key 74 nested in a long one of key 76.
    w.track().on(0, 72).on(100, 72).off(200, 72).off(300, 72).on(400, 76).on(500, 74).off(550, 74).off(1000, 76);
    const Outcome out = generate(w.bytes());
    struct Expect {
        int key;
        uint64_t start, length;
    };
    // The off at 200 closes the on at 100, leaving the on at 0 for the off at 300. Key 74 lasts 50
    // ticks and so becomes a tap of length 0. Start ticks run 100, 0, 500, 400, so neither list
    // position nor noteOrder may be taken as order of appearance.
    const Expect expect[] = {{72, 100, 100}, {72, 0, 300}, {74, 500, 0}, {76, 400, 600}};
    ASSERT_EQ(out.notes.size(), std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        const NoteData& n = out.notes[i];
        EXPECT_EQ(n.noteOrder, int(i));
        EXPECT_EQ(n.nodeID, expect[i].key) << i;
        EXPECT_EQ(n.timeAppear, seconds(500000, 480, expect[i].start)) << i;
        EXPECT_EQ(n.duration, expect[i].length ? seconds(500000, 480, expect[i].length) : 0.0f) << i;
    }
}

// Pairing goes by key alone. Key 72 starts on channel 1 of one track and is closed from channel 5
// of the other, 240 ticks later.
TEST(ContentNoteGenerator, PairingRunsAcrossTracksAndChannels) {
    MidiWriter w;
    w.track().on(0, 72, 100, 1).on(480, 73, 100, 2);
    w.track().off(240, 72, 5).at(960, {0x9F, 73, 0});  // velocity-0 note-on on another channel closes it
    const Outcome out = generate(w.bytes());
    ASSERT_EQ(out.notes.size(), 2u);
    EXPECT_EQ(out.notes[0].nodeID, 72);
    EXPECT_EQ(out.notes[0].duration, seconds(500000, 480, 240));
    EXPECT_EQ(out.notes[1].nodeID, 73);
    EXPECT_EQ(out.notes[1].timeAppear, 0.5f);
    EXPECT_EQ(out.notes[1].duration, 0.5f);
}

// At 250000 microseconds a beat, 960 ticks are 0.5 s and the 480-tick length is 0.25 s. If the
// change at tick 480 counted, the note would appear at 1.25 s and last 1 s.
TEST(ContentNoteGenerator, TheFirstTempoEventRulesTheWholeSong) {
    MidiWriter w;
    w.track().tempo(0, 250000).tempo(480, 1000000);
    w.track().on(960, 72).off(1440, 72);
    const Outcome out = generate(w.bytes());
    ASSERT_EQ(out.notes.size(), 1u);
    EXPECT_FLOAT_EQ(out.notes[0].timeAppear, 0.5f);
    EXPECT_FLOAT_EQ(out.notes[0].duration, 0.25f);
}

// Tempo and notes share one track here. The key 60 note lies inside the key 72 note, and each must
// come out only under its own difficulty without disturbing the other's pairing.
TEST(ContentNoteGenerator, SingleTrackFilesWalkTheirOwnTrack) {
    MidiWriter w(480, 0);
    w.track().tempo(0, 500000).on(960, 72).on(1000, 60).off(1100, 60).off(1440, 72).endOfTrack(1440);
    const Outcome easy = generate(w.bytes(), Difficulty::Easy);
    ASSERT_EQ(easy.notes.size(), 1u);
    EXPECT_EQ(easy.notes[0].timeAppear, 1.0f);
    EXPECT_EQ(easy.notes[0].duration, 0.5f);
    EXPECT_EQ(generate(w.bytes(), Difficulty::SuperEasy).notes.size(), 1u);
}

TEST(ContentNoteGenerator, UnpairedNoteOffIsSkippedWithAWarning) {
    // The warnings are expected, so they are kept off stderr during the run; LogCapture still
    // receives them.
    engine::Log::setEchoToStderr(false);
    engine::LogCapture log;
    MidiWriter w;
    w.track();
    w.track().off(120, 72).on(240, 72).off(480, 72).off(500, 60);
    const Outcome out = generate(w.bytes());
    engine::Log::setEchoToStderr(true);
    ASSERT_EQ(out.notes.size(), 1u);
    // The stray off at tick 120 must not use up the later note-on: the surviving note still starts
    // at 240.
    EXPECT_EQ(out.notes[0].timeAppear, seconds(500000, 480, 240));
    EXPECT_TRUE(log.contains("Note-off for key 72 at tick 120 has no pending note-on; skipped")) << log.all();
    // Key 60 belongs to SuperEasy while this run asks for Easy, so the warning does not depend on
    // the requested difficulty.
    EXPECT_TRUE(log.contains("Note-off for key 60 at tick 500")) << log.all();
}

// Both values would spoil the time conversion: zero ticks divides by zero, and a zero tempo puts
// every note at 0 s. The failure must come as an exception, with neither the completion nor the
// error callback called.
TEST(ContentNoteGenerator, ZeroTicksOrZeroTempoFailToLoad) {
    MidiWriter zeroTicks(0);
    zeroTicks.track().on(0, 72).off(100, 72);
    MidiWriter zeroTempo;
    zeroTempo.track().tempo(0, 0).on(0, 72).off(100, 72);
    const std::pair<Bytes, std::string> cases[] = {
        {zeroTicks.bytes(), "0 ticks per quarter note"},
        {zeroTempo.bytes(), "0 microseconds per quarter note"},
    };
    for (const auto& [bytes, cause] : cases) {
        bool called = false;
        try {
            ContentNoteGenerator().GenerateNotes(
                std::any(bytes), Difficulty::Easy, nullptr, [&](NoteList) { called = true; },
                [&](const std::string&) { called = true; });
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "no error for " << cause;
        } catch (const Quillon::Synth::BinaryContent::MidiLoadError& e) {
            EXPECT_NE(Quillon::Content::describeError(e).find(cause), std::string::npos) << Quillon::Content::describeError(e);
        }
        EXPECT_FALSE(called);
    }
}

TEST(ContentNoteGenerator, EmptyContentGoesToTheErrorCallback) {
    engine::Log::setEchoToStderr(false);
    // Three forms of emptiness are treated alike: an any without a value, an empty vector and an
    // empty span. Unlike malformed MIDI, they are reported through the error callback and do not
    // throw.
    for (const std::any& source : {std::any(), std::any(Bytes{}), std::any(std::span<const uint8_t>())}) {
        engine::LogCapture log;
        const Outcome out = generate(source, Difficulty::Easy);
        EXPECT_EQ(out.errors, std::vector<std::string>{"MIDI file is empty"});
        EXPECT_EQ(out.completions, 0);
        EXPECT_EQ(out.progressCalls, 0);
        EXPECT_TRUE(log.contains("Trying to parse note data from empty MIDI content, stopping progress..."));
    }
    engine::Log::setEchoToStderr(true);
    // Unset callbacks are skipped.
    EXPECT_NO_THROW(ContentNoteGenerator().GenerateNotes(std::any(), Difficulty::Easy, nullptr, nullptr, nullptr));
    // A one-tick note takes the successful path, so the unset progress and completion callbacks
    // are exercised too, not just the error one.
    EXPECT_NO_THROW(ContentNoteGenerator().GenerateNotes(std::any(oneNote(480, 0, 1, 72)), Difficulty::Easy, nullptr,
                                                         nullptr, nullptr));
}

// A source of an unsupported type and bytes with a wrong header tag both throw to the caller;
// neither is turned into an error callback.
TEST(ContentNoteGenerator, UnreadableSourcesRaise) {
    EXPECT_THROW(generate(std::any(std::string("MThd")), Difficulty::Easy), std::bad_any_cast);
    EXPECT_THROW(generate(Bytes{'M', 'T', 'h', 'x'}), Quillon::Synth::BinaryContent::MidiLoadError);
}

// --- LoadFileContent: the whole path from an encrypted content file ---

struct LoadOutcome {
    // Optional, so that a load completing with no notes can be told from one that never completed.
    std::optional<NoteList> notes;
    std::vector<std::string> errors;
};

LoadOutcome load(const Bytes& content, Difficulty difficulty) {
    LoadOutcome out;
    NoteGeneration::LoadFileContent(
        content, difficulty, [&](NoteList notes) { out.notes = std::move(notes); },
        [&](const std::string& message) { out.errors.push_back(message); });
    return out;
}

TEST(NoteGeneration, LoadFileContentDecryptsAndGenerates) {
    const Bytes content = Quillon::Content::CryptoHelper::EnCryptContentFile(oneNote(480, 960, 1440, 72));
    const LoadOutcome out = load(content, Difficulty::Easy);
    ASSERT_TRUE(out.notes.has_value());
    ASSERT_EQ(out.notes->size(), 1u);
    EXPECT_EQ((*out.notes)[0].timeAppear, 1.0f);
    EXPECT_TRUE(out.errors.empty());
    // A difficulty without notes in the file is no failure: completion still comes, with an empty
    // list.
    EXPECT_TRUE(load(content, Difficulty::Normal).notes->empty());
    EXPECT_NO_THROW(NoteGeneration::LoadFileContent(content, Difficulty::Easy, nullptr, nullptr));
}

TEST(NoteGeneration, LoadFileContentFailures) {
    engine::Log::setEchoToStderr(false);
    // Empty input is reported through the callback before it can count as a decryption failure,
    // unlike the damaged inputs below.
    const LoadOutcome empty = load({}, Difficulty::Easy);
    engine::Log::setEchoToStderr(true);
    EXPECT_FALSE(empty.notes.has_value());
    EXPECT_EQ(empty.errors, std::vector<std::string>{"MIDI file is empty"});

    Bytes damaged = Quillon::Content::CryptoHelper::EnCryptContentFile(oneNote(480, 0, 100, 72));
    damaged.back() ^= 0x5A;  // breaks the padding
    // 31 bytes are one short of 32, so the length is not a whole number of cipher blocks.
    Bytes notBlocks(31, 0x11);
    // Encrypted correctly, so decryption succeeds and the MIDI parser is what rejects it. The
    // exception type thus tells which stage failed.
    const Bytes notMidi = Quillon::Content::CryptoHelper::EnCryptContentFile(Bytes{'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'});
    int callbacks = 0;
    // Takes any arguments, so the one lambda serves as both the notes callback and the error
    // callback. The count runs across all three loads and must still be 0 at the end.
    const auto count = [&](auto&&...) { ++callbacks; };
    EXPECT_THROW(NoteGeneration::LoadFileContent(damaged, Difficulty::Easy, count, count), Quillon::Content::CryptoError);
    EXPECT_THROW(NoteGeneration::LoadFileContent(notBlocks, Difficulty::Easy, count, count), Quillon::Content::CryptoError);
    EXPECT_THROW(NoteGeneration::LoadFileContent(notMidi, Difficulty::Easy, count, count),
                 Quillon::Synth::BinaryContent::MidiLoadError);
    EXPECT_EQ(callbacks, 0);
}

TEST(NoteData, NamesRoundTrip) {
    // NUM_TYPE is the loop's bound and not a difficulty, which is why its name is among those
    // rejected below.
    for (int d = 0; d < int(Difficulty::NUM_TYPE); ++d) {
        EXPECT_EQ(difficultyFromName(difficultyName(Difficulty(d))), Difficulty(d));
    }
    EXPECT_EQ(difficultyName(Difficulty::Advanced), "Advanced");
    // Any case reads; the name given back is the canonical one.
    EXPECT_EQ(difficultyFromName("easy"), Difficulty::Easy);
    EXPECT_EQ(difficultyFromName("SUPERHARD"), Difficulty::SuperHard);
    EXPECT_EQ(difficultyName(*difficultyFromName("superEASY")), "SuperEasy");
    // Only a whole name matches: a prefix, an inner space or a trailing space yields no value, and
    // no fallback difficulty is given.
    for (const char* bad : {"NUM_TYPE", "Super Easy", "", "Eas", "Easy "}) EXPECT_FALSE(difficultyFromName(bad).has_value()) << bad;
    EXPECT_EQ(noteDataTypeName(NoteDataType::Multi), "Multi");
}

}  // namespace
