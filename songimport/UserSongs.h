// The player's own songs in the data folder: their files in songs/ (<fileName>.bin, the packed
// chart, and <fileName>.mp3) and their list, user_songs.json, beside the save. The list is a JSON
// array of {"fileName", "name", "artist", "difficulty", "source", "bpm", "lengthSec"}; "source" is the
// SHA-256 of what the song was made from, so the same music imported twice is found, not doubled.
// A user song's fileName is "user_" and the first 16 hex digits of its source: unique, and never
// given to other music.
//
// The list is always written whole to a temporary file and renamed into place, so a crash leaves
// the old list or the new one, never half of one. A list that cannot be read is never overwritten
// before a copy of it has been put aside.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace songimport {

struct UserSong {
    std::string fileName;
    std::string name;
    std::string artist;  // from the music's tags; "" when it had none
    std::string difficulty = "Easy";
    std::string source;
    double bpm = 0;
    double length_sec = 0;
};

struct UserSongPaths {
    std::filesystem::path dataDir;
    std::filesystem::path songsDir() const { return dataDir / "songs"; }
    std::filesystem::path listFile() const { return dataDir / "user_songs.json"; }
    std::filesystem::path chartFile(const std::string& fileName) const { return songsDir() / (fileName + ".bin"); }
    std::filesystem::path musicFile(const std::string& fileName) const { return songsDir() / (fileName + ".mp3"); }
};

struct UserSongListRead {
    std::vector<UserSong> songs;  // every entry that could be read
    std::string error;            // "" when the list was sound (or absent); names the file otherwise
    std::filesystem::path keptAs; // where the damaged list was put aside
};

// Reads the list; a missing list is an empty one. A damaged list (not JSON, not an array, an entry
// without a usable fileName) gives the entries that could be read and an error naming the file;
// the file itself is moved to "<list>.damaged-<stamp>" so no write can lose it, and the entries
// that could be read are written back as the list. putAside false: only reads, moving and
// writing nothing.
UserSongListRead readUserSongList(const UserSongPaths& paths, const std::string& stamp, bool putAside = true);

// Writes the list atomically (temporary file, then rename). Throws ImportError naming the file.
void writeUserSongList(const UserSongPaths& paths, const std::vector<UserSong>& songs);

// Removes a song from the list, then its files. False when it was not in the list. Throws
// ImportError when the list cannot be written (the files are then kept).
bool removeUserSong(const UserSongPaths& paths, const std::string& fileName, const std::string& stamp);

// A name fit to show and to store: control characters and path characters (/ \ : * ? " < > |)
// become spaces, runs of spaces one, ends trimmed, at most 60 characters (whole UTF-8 sequences);
// "My song" when nothing is left.
std::string cleanSongName(const std::string& raw);

// Writes bytes beside path and renames into place. Throws ImportError naming path.
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace songimport
