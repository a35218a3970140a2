// Advisory locks between processes on one data folder: an exclusive lock (flock) on a small file,
// held from take() until release() or the end of the process (the OS lets go of it when the process
// dies, however it dies, so a killed game or import never leaves a folder locked).
//
// Two are in use: the data folder's own lock, held by the game for its whole run, so that a second
// copy on the same folder is refused before it can save over the first one's progress; and the
// player's song list's lock, held only while the list is read, changed and written.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(FileLock&& other) noexcept : _fd(other._fd) { other._fd = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (or creates, for the owner alone) `path` and locks it, waiting up to wait_sec for
    // another process to let go (0: not at all). On failure the lock is not held and errnum says
    // why: EWOULDBLOCK while another process holds it, else the OS's cause of the failed open.
    bool take(const std::filesystem::path& path, double wait_sec, int& errnum);
    bool held() const { return _fd >= 0; }
    // Replaces what the lock file says (for a person looking: who holds it).
    void note(const std::string& text);
    void release();

    // Whether some process holds a lock on `path` now (false when there is no such file).
    static bool heldByAnyone(const std::filesystem::path& path);

private:
    int _fd = -1;
};

// The game's lock on its data folder, for the whole run.
class DataFolderLock {
public:
    // The file in the data folder that carries the lock.
    static constexpr const char* kFileName = "beat-kitchen.lock";

    enum class Outcome { Held, InUse, Failed };
    // Takes the lock on `dataDir` for the rest of the process. InUse: another copy of the game
    // runs with that folder; Failed: the lock file could not be made (why says so, and the game
    // runs on without a lock, as it cannot tell another copy from a folder it may not write).
    static Outcome take(const std::filesystem::path& dataDir, std::string& why);
    static bool held();
    // Lets go (a test that points the data folder elsewhere; a restart in the same process).
    static void release();
};

}  // namespace engine
