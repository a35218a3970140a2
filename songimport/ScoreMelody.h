// A score's melody for charting an import from a MIDI file the player gives with the music: the
// notes of the melody (the busiest high voice, drums left out), timed through the score's tempo
// map, then aligned to the music: the one offset that puts most notes on the music's attacks, and
// each note moved onto the attack beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "songimport/BeatAnalysis.h"

namespace songimport {

struct ScoreNote {
    double start_sec = 0;
    double length_sec = 0;
    int key = 0;
    int velocity = 0;
};

// The melody notes of a Standard MIDI File, ascending, one per onset (the highest). Throws
// ImportError naming `what` when it is not a MIDI file or has no notes.
std::vector<ScoreNote> readScoreMelody(const std::vector<uint8_t>& midi, const std::string& what);

// The notes on the music's clock, as onsets for the charter. offset_sec receives the offset found.
std::vector<Onset> alignMelody(const std::vector<ScoreNote>& melody, const Analysis& music, double* offset_sec = nullptr);

}  // namespace songimport
