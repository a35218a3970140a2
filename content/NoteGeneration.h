// Turns a song's content file into the note list of one difficulty: decrypt, read the MIDI data,
// pair note-ons with note-offs per key, convert ticks to seconds. Runs synchronously on the
// caller's thread.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "content/NoteData.h"

namespace Quillon::Data {

using NoteList = std::vector<NoteData>;

// Marker for the kinds of note generator.
class INoteGenerator {
public:
    virtual ~INoteGenerator() = default;
};

class ContentNoteGenerator : public INoteGenerator {
public:
    using ProgressCallback = std::function<void(float progress, const NoteList& notes)>;
    using CompleteCallback = std::function<void(NoteList notes)>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    // Key ranges per difficulty, inclusive, indexed by Difficulty.
    static constexpr std::array<uint8_t, 5> lowestNotes = {60, 72, 84, 96, 120};
    static constexpr std::array<uint8_t, 5> highestNotes = {64, 76, 88, 102, 124};

    // source holds the decrypted MIDI bytes as std::vector<uint8_t> or std::span<const uint8_t>
    // (anything else raises std::bad_any_cast). Empty or missing content logs a warning and calls
    // OnError("MIDI file is empty"); a file that cannot be read raises "Midi Failed to Load!".
    // Otherwise OnProgress(1, notes) then OnComplete(notes); unset callbacks are skipped.
    virtual void GenerateNotes(const std::any& source, Difficulty difficulty, const ProgressCallback& OnProgress,
                               const CompleteCallback& OnComplete, const ErrorCallback& OnError);

    // The first difficulty whose key range holds note; keys outside every range are Easy.
    static Difficulty GetSuitableDifficulty(uint8_t note);
};

class NoteGeneration {
public:
    // Decrypts data as a content file and generates its notes for difficulty. Crypto and read
    // errors are raised; only empty content reaches errorLog.
    static void LoadFileContent(std::span<const uint8_t> data, Difficulty difficulty,
                                const std::function<void(NoteList)>& callbackNoteData,
                                const std::function<void(const std::string&)>& errorLog);
};

}  // namespace Quillon::Data
