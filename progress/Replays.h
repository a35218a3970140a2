// Replays: the presses and releases of a run, kept for the last run and the best run of each
// song and difficulty, as files in the scripted-input format (`--input` plays them):
//
//   [{"t": 6.05, "type": "up"}, {"t": 7.02, "type": "down"}, {"t": 7.09, "type": "up"}, ...]
//
// The first event is a release at the replay's origin, the moment the song's start was heard
// (a release with nothing held does nothing). A run that plays a replay lines its own stage
// up on it, so a run recorded at any time (in a window, after a while in the menus) replays
// on the song where it was played.
//
// Files live under replays/ in the writable folder, named after the song's file name (with
// anything but letters, digits, '-', '_' and '.' replaced) and the difficulty, and are written
// whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/ScriptedInput.h"

struct Replay {
    double origin_sec = 0;  // when the song's start was heard, on the events' clock
    std::vector<engine::ScriptedPointerEvent> events;
};

class Replays {
public:
    enum class Kind { Last, Best };

    static std::filesystem::path path(const std::string& fileName, const std::string& difficulty, Kind kind);
    // False (logged, naming the file) when it could not be written.
    static bool save(const std::string& fileName, const std::string& difficulty, Kind kind, const Replay& replay);
    // None when there is none (quietly) or it cannot be read (logged).
    static std::optional<Replay> load(const std::string& fileName, const std::string& difficulty, Kind kind);
    static bool exists(const std::string& fileName, const std::string& difficulty, Kind kind);

    static std::string toJson(const Replay& replay);
    // None with error set for text that is not a replay.
    static std::optional<Replay> fromJson(const std::string& text, std::string& error);
};
