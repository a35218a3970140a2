// SongProfile: one song of the game as the song list shows it, and the reading of the song
// list file (assets/songs.json) into profiles.
//
// The song list owns the profiles and every screen holds references to them (shared
// pointers, so an entry or a page never outlives the song it shows). A profile's stateID is
// its 0-based position in the list: also its item id (in decimal) and the seed of its stage.
//
// The song the game has selected lives in GameController; the screens that need it (the
// song list's "now playing" name, the difficulty buttons of the title screen) ask
// CurrentSong::get(), which GameController answers by setting CurrentSong::provider.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/NoteData.h"

class SongProfile {
public:
    std::string fileName;  // base name of <fileName>.bin and <fileName>.mp3
    std::string name;      // shown to the player
    int stateID = 0;       // position in the song list
    bool canPlay = false;  // unlocked
    Quillon::Data::Difficulty difficulty = Quillon::Data::Difficulty::Easy;
};

using SongProfilePtr = std::shared_ptr<SongProfile>;
using SongProfileList = std::vector<SongProfilePtr>;

// What reading a song list gave: every entry it could read, and what went wrong (empty when
// all was well; already logged).
struct SongListReadResult {
    SongProfileList songs;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// Reads a JSON array of {"fileName", "name", "stateID", "canPlay", "difficulty"} records.
// A missing or damaged file gives an empty list and an error naming the file; an entry that
// lacks a fileName or has an unknown difficulty is left out with an error naming the file
// and the entry. stateID is always the position in the resulting list.
SongListReadResult readSongProfiles(const std::filesystem::path& file);
SongListReadResult parseSongProfiles(std::string_view jsonText, const std::string& what);
// The packaged song list, assets/songs.json.
SongListReadResult readPackagedSongProfiles();

// The song the game has selected (none until GameController says).
class CurrentSong {
public:
    static inline std::function<SongProfilePtr()> provider;
    static SongProfilePtr get() { return provider ? provider() : nullptr; }
};
