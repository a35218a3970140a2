// Note generation from a chart. The whole song runs at the first tempo event's tempo; each note
// is closed by the next note-off of its key (last-in, first-out across tracks and channels), so
// the list comes out in the order of the note-offs.
#include "content/NoteGeneration.h"

#include <cinttypes>
#include <cstdio>

#include "content/BinaryContentFile.h"
#include "content/CryptoHelper.h"
#include "engine/core/Log.h"

namespace Quillon::Data {
namespace {

using namespace Quillon::Synth::BinaryContent;
using ChannelKind = BinaryContentHelper::MidiChannelEvent;
using MetaKind = BinaryContentHelper::MidiMetaEvent;

// Notes shorter than this many ticks (or exactly this long) are taps.
constexpr int64_t kTapMaxTicks = 86;

std::span<const uint8_t> bytesOf(const std::any& source) {
    if (const auto* v = std::any_cast<std::vector<uint8_t>>(&source)) return *v;
    return std::any_cast<std::span<const uint8_t>>(source);
}

// Raises "Midi Failed to Load!" with the given cause.
[[noreturn]] void failLoad(const std::string& cause) {
    try {
        throw std::runtime_error(cause);
    } catch (...) {
        std::throw_with_nested(MidiLoadError());
    }
}

// The first tempo event in track order, then file order (the tracks are not combined yet): the
// first of what getAllMidiEventsofType(None, Tempo) lists, found without listing the rest.
const BinaryContentEvent* firstTempoEvent(const BinaryContentFile& file) {
    for (const BinaryContentTrack& track : file.tracks) {
        for (const BinaryContentEvent* e : track.midiEvents) {
            if (e->midiMetaEvent == MetaKind::Tempo && e->midiChannelEvent == ChannelKind::None) return e;
        }
    }
    return nullptr;
}

// Takes the first tempo event's tempo and gives the length of one tick in seconds.
float secondsPerTick(BinaryContentFile& file) {
    if (const BinaryContentEvent* tempo = firstTempoEvent(file)) {
        const uint32_t mpqn = tempo->Parameters[0].get<uint32_t>();
        if (mpqn == 0) {
            failLoad("the first tempo event, at tick " + std::to_string(tempo->deltaTimeFromStart) +
                     ", gives 0 microseconds per quarter note");
        }
        file.setMicroSecondsPerQuarterNote(mpqn);
    }
    const int32_t ticksPerQuarter = file.MidiHeader().deltaTicksPerQuarterNote;
    if (ticksPerQuarter == 0) failLoad("the header gives 0 ticks per quarter note");
    return static_cast<float>(file.MicroSecondsPerQuarterNote()) / 1000000.0f / static_cast<float>(ticksPerQuarter);
}

void warnUnpairedNoteOff(const BinaryContentEvent& off) {
    char line[160];
    std::snprintf(line, sizeof line, "Note-off for key %u at tick %" PRIu64 " has no pending note-on; skipped",
                  unsigned(off.parameter1), off.deltaTimeFromStart);
    engine::Log::warning(line);
}

NoteList pairNotes(const std::vector<BinaryContentEventPtr>& events, Difficulty difficulty, float spt) {
    std::array<bool, 256> wanted{};
    for (size_t key = 0; key < wanted.size(); ++key) {
        wanted[key] = ContentNoteGenerator::GetSuitableDifficulty(static_cast<uint8_t>(key)) == difficulty;
    }
    NoteList notes;
    std::array<std::vector<const BinaryContentEvent*>, 256> pending;
    for (const auto& ptr : events) {
        const BinaryContentEvent& e = *ptr;
        if (e.midiMetaEvent != MetaKind::None) continue;
        auto& stack = pending[e.parameter1];
        if (e.midiChannelEvent == ChannelKind::Note_On) {
            stack.push_back(&e);
        } else if (e.midiChannelEvent == ChannelKind::Note_Off) {
            if (stack.empty()) {
                warnUnpairedNoteOff(e);
                continue;
            }
            const BinaryContentEvent& on = *stack.back();
            stack.pop_back();
            if (!wanted[e.parameter1]) continue;
            const uint64_t startTick = on.deltaTimeFromStart;
            const int64_t lengthTicks = static_cast<int64_t>(e.deltaTimeFromStart - startTick);
            NoteData note;
            note.timeAppear = spt * static_cast<float>(startTick);
            note.duration = lengthTicks > kTapMaxTicks ? spt * static_cast<float>(lengthTicks) : 0.0f;
            note.nodeID = e.parameter1;
            note.stringIndex = e.parameter1 % 12;
            note.type = note.duration > 0.0f ? NoteDataType::Multi : NoteDataType::Single;
            note.noteOrder = static_cast<int>(notes.size());
            notes.push_back(note);
        }
    }
    return notes;
}

}  // namespace

Difficulty ContentNoteGenerator::GetSuitableDifficulty(uint8_t note) {
    for (size_t d = 0; d < lowestNotes.size(); ++d) {
        if (note >= lowestNotes[d] && note <= highestNotes[d]) return static_cast<Difficulty>(d);
    }
    return Difficulty::Easy;
}

void ContentNoteGenerator::GenerateNotes(const std::any& source, Difficulty difficulty, const ProgressCallback& OnProgress,
                                         const CompleteCallback& OnComplete, const ErrorCallback& OnError) {
    const std::span<const uint8_t> bytes = source.has_value() ? bytesOf(source) : std::span<const uint8_t>();
    if (bytes.empty()) {
        engine::Log::warning("Trying to parse note data from empty MIDI content, stopping progress...");
        if (OnError) OnError("MIDI file is empty");
        return;
    }
    BinaryContentFile file(bytes);
    const float spt = secondsPerTick(file);
    // A one-track file has no combined track: its own events are already in order.
    const auto& events = file.tracks.size() == 1 ? file.tracks[0].midiEvents : file.CombinedTrack().midiEvents;
    NoteList notes = pairNotes(events, difficulty, spt);
    if (OnProgress) OnProgress(1.0f, notes);
    if (OnComplete) OnComplete(std::move(notes));
}

void NoteGeneration::LoadFileContent(std::span<const uint8_t> data, Difficulty difficulty,
                                     const std::function<void(NoteList)>& callbackNoteData,
                                     const std::function<void(const std::string&)>& errorLog) {
    const std::vector<uint8_t> decrypted = Quillon::Content::CryptoHelper::DeCryptContentFile(data);
    ContentNoteGenerator generator;
    generator.GenerateNotes(
        std::span<const uint8_t>(decrypted), difficulty, [](float, const NoteList&) {},
        [&](NoteList notes) {
            if (callbackNoteData) callbackNoteData(std::move(notes));
        },
        [&](const std::string& message) {
            if (errorLog) errorLog(message);
        });
}

}  // namespace Quillon::Data
