// Advisory file locks; see FileLock.h.
#include "engine/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/platform/Paths.h"

namespace engine {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

bool FileLock::take(const std::filesystem::path& path, double wait_sec, int& errnum) {
    release();
    errnum = 0;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, Paths::kPrivateFileMode);
    // A lock file on a folder that takes no writes (a read-only mount) still locks.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        errnum = errno;
        return false;
    }
    // Every wait ends: a holder keeps the song list's lock for milliseconds, and one that is stuck
    // must not hang the game or the import.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_sec);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int cause = errno;
        if (cause == EINTR) continue;
        if (cause != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            errnum = cause;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _fd = fd;
    return true;
}

void FileLock::release() {
    if (_fd < 0) return;
    ::close(_fd);  // closing the last descriptor of the open file lets go of its lock
    _fd = -1;
}

void FileLock::note(const std::string& text) {
    if (_fd < 0 || ::ftruncate(_fd, 0) != 0) return;
    (void)!::pwrite(_fd, text.data(), text.size(), 0);
}

bool FileLock::heldByAnyone(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

namespace {
FileLock g_dataFolder;
}  // namespace

DataFolderLock::Outcome DataFolderLock::take(const std::filesystem::path& dataDir, std::string& why) {
    int errnum = 0;
    std::error_code ec;
    // A folder that could not be made has been reported, with its cause, already.
    if (!std::filesystem::is_directory(dataDir, ec)) return Outcome::Failed;
    const std::filesystem::path file = dataDir / kFileName;
    if (g_dataFolder.take(file, 0, errnum)) {
        g_dataFolder.note(std::to_string(::getpid()) + "\n");
        return Outcome::Held;
    }
    if (errnum == EWOULDBLOCK) {
        why = "The game is already running with the data folder " + dataDir.string() +
              "; close that copy first (or start this one with another --data-dir)";
        return Outcome::InUse;
    }
    why = "Cannot lock the data folder " + dataDir.string() + " (" + file.string() + ": " + std::strerror(errnum) + ")";
    return Outcome::Failed;
}

bool DataFolderLock::held() { return g_dataFolder.held(); }

void DataFolderLock::release() { g_dataFolder.release(); }

}  // namespace engine
