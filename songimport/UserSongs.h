// The player's own songs in the data folder: their files in songs/ (<fileName>.bin, the packed
// chart, and <fileName>.mp3) and their list, user_songs.json, beside the save. The list is a JSON
// array of {"fileName", "name", "artist", "difficulty", "source", "bpm", "lengthSec"}; "source" is the
// SHA-256 of what the song was made from, so the same music imported twice is found, not doubled.
// A user song's fileName is "user_" and the first 16 hex digits of its source: unique, and never
// given to other music.
//
// The list is always written whole through the engine's atomic writer (a temporary file of the
// writing process, flushed to the disk, renamed into place), so a crash leaves the old list or the
// new one, never half of one. A list that cannot be read is never overwritten before a copy of it
// has been put aside.
//
// Every change of the list (an import from the command line, a drop onto the running game, a
// removal, a damaged list put aside) holds the list's own lock, user_songs.lock, while it reads,
// changes and writes the list, and only then: two imports at once both land, and importing from
// the command line works while the game runs.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/FileLock.h"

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
    std::filesystem::path lockFile() const { return dataDir / "user_songs.lock"; }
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
// The caller holds the list's lock (updateUserSongList does).
void writeUserSongList(const UserSongPaths& paths, const std::vector<UserSong>& songs);

// Holds the list's lock for its lifetime; waits for another process's change at most a few
// seconds. Throws ImportError when the lock cannot be had.
class UserSongListLock {
public:
    static constexpr double kWait_sec = 10.0;
    explicit UserSongListLock(const UserSongPaths& paths);

private:
    engine::FileLock _lock;
};

// Under the list's lock: reads the list (putting a damaged one aside), lets `change` change the
// songs, and writes them when `change` returns true (or the list was damaged). Gives what was read
// (its error and kept copy) and throws what change or the write throws.
UserSongListRead updateUserSongList(const UserSongPaths& paths, const std::string& stamp,
                                    const std::function<bool(std::vector<UserSong>&)>& change);

// At the game's start: removes what killed imports and writes left (temporary files of processes
// that are gone; the fixed-name ones of older versions while the list's lock is held), and lists
// again a song whose chart and music are both whole but which is not in the list (an import killed
// between its files and its list). Nothing else is deleted: a song file that cannot be listed
// (damaged, or a damaged list has been set aside that may hold its entry) stays where it is and is
// named in the log.
struct TidyReport {
    std::vector<std::string> removed;  // temporary files
    std::vector<std::string> relisted; // fileNames
    std::vector<std::string> left;     // "<file>: why"
};
TidyReport tidyUserSongs(const UserSongPaths& paths, const std::string& stamp);

// Removes a song from the list, then its files. False when it was not in the list. Throws
// ImportError when the list cannot be written (the files are then kept).
bool removeUserSong(const UserSongPaths& paths, const std::string& fileName, const std::string& stamp);

// A name fit to show and to store: valid UTF-8 (a byte that is not part of a UTF-8 sequence, as
// in a file name written in an older 8-bit encoding, is read as Latin-1), control characters and
// path characters (/ \ : * ? " < > |) become spaces, runs of spaces one, ends trimmed, at most 60
// characters (whole UTF-8 sequences); "My song" when nothing is left.
std::string cleanSongName(const std::string& raw);

// Writes bytes through the engine's atomic writer. Throws ImportError naming path and saying
// what is wrong in the player's words (the disk is full, …).
void writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The text of an ImportError for a write that failed with errnum.
std::string writeFailure(const std::filesystem::path& path, int errnum, const std::string& detail);

}  // namespace songimport
