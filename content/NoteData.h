// One note of a song's chart and its enums: what the note generator produces and the gameplay
// plays. Times are seconds of song time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Quillon::Data {

enum class Difficulty : int32_t { SuperEasy = 0, Easy = 1, Normal = 2, Advanced = 3, SuperHard = 4, NUM_TYPE = 5 };

enum class NoteDataType : int32_t { Single = 0, Multi = 1, Slash = 2, Shake = 3 };

struct NoteData {
    float timeAppear = 0.0f;  // start, seconds from the start of the song
    int nodeID = 0;           // MIDI key
    float duration = 0.0f;    // held length in seconds; 0 for a tap
    int stringIndex = 0;      // key mod 12: the note's line
    int noteOrder = 0;        // index in the generated list
    NoteDataType type = NoteDataType::Single;
    bool isSlash = false;
    bool isShake = false;
    int numberNoteID = 0;
};

// "SuperEasy", "Easy", ... (NUM_TYPE and out-of-range values give "").
std::string_view difficultyName(Difficulty difficulty);
// The difficulty of that name in any case ("easy" is Easy), if any.
std::optional<Difficulty> difficultyFromName(std::string_view name);
// "Single", "Multi", "Slash", "Shake".
std::string_view noteDataTypeName(NoteDataType type);

}  // namespace Quillon::Data
