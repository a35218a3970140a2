// The import of the player's own music, step by step (read, analyse, chart, pack): the music file
// is read and checked (20 s to 20 min, not silent, with a beat), its beats and onsets found, five
// difficulties charted (or charted from a score's melody), the chart packed with the game's key,
// and both files, with the song's entry in the player's list, put into the data folder. Nothing is
// half-written: files go to temporary names and are renamed into place, the list last.
//
// Runs on any thread: it reads no engine state (the caller resolves the paths and the stamp).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "songimport/AutoCharter.h"
#include "songimport/UserSongs.h"

namespace songimport {

struct ImportRequest {
    std::string musicPath;
    std::string scorePath;  // optional: chart this MIDI score's melody instead of the onsets
    std::string name;       // optional: the title (else the title tag, else the music file's name)
    UserSongPaths paths;
    std::string stamp;      // names a damaged list's kept copy
};

struct LevelFigures {
    std::string name;
    size_t targets = 0;
    size_t holds = 0;
    double per_beat = 0;
    double sync_ms = 0;
};

struct ImportResult {
    UserSong song;
    bool alreadyImported = false;  // the same music was in the list: nothing was written
    double bpm = 0;
    double length_sec = 0;
    double score_offset_sec = 0;   // with a score: where its tick 0 falls in the music
    std::array<LevelFigures, kChartLevels.size()> levels;
    std::string listWarning;       // a damaged list that was put aside
};

inline constexpr double kShortestSongSec = 20.0;
inline constexpr double kLongestSongSec = 20.0 * 60.0;

// stage: "read", "analyse", "chart" or "pack"; fraction: 0..1 of the whole import. Called on the
// importing thread.
using ImportProgress = std::function<void(const char* stage, double fraction)>;

// The music files of a folder to import at once: its regular files named like music (.mp3, .ogg,
// .oga, .flac, .wav), in name order, not those of folders inside it nor hidden ones; at most
// kMostFilesAtOnce. Throws ImportError when the folder cannot be read or holds more.
inline constexpr size_t kMostFilesAtOnce = 500;
std::vector<std::string> musicFilesIn(const std::string& folder);
// What a path given to the import stands for: a folder's music files, or the file itself.
std::vector<std::string> musicFilesFor(const std::string& path);

// Throws ImportError naming the file and the reason.
ImportResult importSong(const ImportRequest& request, const ImportProgress& progress = {});

// The sync figure of a packed chart against a music file, per difficulty: the median distance of
// its lane-0 notes to the nearest onset of the decoded music, found by a detector other than the
// one the import charts by (see checkingOnsets).
struct SyncCheck {
    std::array<size_t, kChartLevels.size()> notes{};
    std::array<double, kChartLevels.size()> sync_ms{};
    double length_sec = 0;
};
SyncCheck checkChartSync(const std::string& chartPath, const std::string& musicPath);

}  // namespace songimport
