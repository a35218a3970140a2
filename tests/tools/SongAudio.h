// What the song checks need from a song's audio: the MP3 decoded the way the game decodes it
// (libmpg123, gapless), and the onsets found by the pipeline's energy-flux detector, which this
// mirrors (tools/songs/songtools/onsets.py) so the test and the pipeline give the same figures.
#pragma once

#include <string>
#include <vector>

namespace songcheck {

struct MonoAudio {
    std::vector<float> samples;  // left and right averaged
    long rate_hz = 0;
    double lengthSec() const { return rate_hz ? static_cast<double>(samples.size()) / rate_hz : 0.0; }
};

// Throws std::runtime_error naming the file when it cannot be opened or decoded.
MonoAudio decodeMp3(const std::string& path);

// Onset times in seconds, ascending.
std::vector<double> detectOnsets(const MonoAudio& audio);

// Median distance in milliseconds from each note time to the nearest onset (infinity for no notes).
double syncFigureMs(const std::vector<double>& note_times_sec, const std::vector<double>& onsets_sec);

}  // namespace songcheck
