// SongProfile: one song of the game as the song list shows it, and the reading of the song
// lists into profiles: the packaged list (assets/songs.json), then the player's own songs (their
// list in the data folder, written by the import).
//
// The song list owns the profiles and every screen holds references to them (shared
// pointers, so an entry or a page never outlives the song it shows). A profile's stateID is
// its 0-based position in the whole list: also its item id (in decimal). The packaged songs'
// stages are seeded by their stateID; a player's song is seeded by a number of its own, made from
// its fileName, so removing one of the player's songs moves no other song's layout.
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
#include "content/SongLocation.h"

class SongProfile {
public:
    std::string fileName;  // base name of <fileName>.bin and <fileName>.mp3
    std::string name;      // shown to the player
    std::string artist;    // shown under the name; "" for none (the packaged songs)
    int stateID = 0;       // position in the song list
    bool canPlay = false;  // unlocked
    Quillon::Data::Difficulty difficulty = Quillon::Data::Difficulty::Easy;
    // Where its two files live; the player's own songs are theirs to remove.
    SongLocation location = SongLocation::Packaged;

    bool isPlayerSong() const { return location == SongLocation::PlayerSongs; }
    // The seed of the song's stage layout: the stateID of a packaged song; for a player's song a
    // stable hash of its fileName (FNV-1a, 31 bits), which no other song's removal can change.
    int stageSeed() const;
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
// The player's own songs (user_songs.json in the data folder), free to play, stateIDs counted on
// from first_state_id. A damaged list gives the songs that could be read and an error naming the
// file; the damaged file is put aside beside it, never overwritten.
SongListReadResult readPlayerSongProfiles(int first_state_id);
// The same from a given data folder; putDamagedAside false only reads, touching nothing (the
// command line's checks look before anything starts).
SongListReadResult readPlayerSongProfilesIn(const std::filesystem::path& dataDir, int first_state_id,
                                            bool putDamagedAside);
// Whether the player's list file has changed since readPlayerSongProfiles last read it: another
// copy of the game (an "Open with" from the desktop) imported into it.
bool playerSongListChangedSinceRead();
// The whole song list: the packaged songs, then the player's.
SongListReadResult readAllSongProfiles();
// Removes one of the player's songs: its entry from their list, then its two files. "" when done,
// else what went wrong (naming the file); nothing is removed then.
std::string removePlayerSongFiles(const SongProfile& song);

// The song the game has selected (none until GameController says).
class CurrentSong {
public:
    static inline std::function<SongProfilePtr()> provider;
    static SongProfilePtr get() { return provider ? provider() : nullptr; }
};
