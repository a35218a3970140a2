// Atomic whole-file writes: temporary file, fsync, rename, fsync of the folder.
#include "sdk/save/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Paths.h"

namespace sdk {
namespace fs = std::filesystem;

fs::path atomicTempPath(const fs::path& target) {
    // Per process, so two processes writing the same file never share a temporary.
    return target.string() + ".tmp." + std::to_string(::getpid());
}

bool processGone(long pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

long temporaryWriter(const std::string& fileName) {
    const size_t at = fileName.rfind(".tmp.");
    if (at == std::string::npos || at == 0) return 0;
    const std::string digits = fileName.substr(at + 5);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::strtol(digits.c_str(), nullptr, 10);
}

std::vector<fs::path> removeLeftoverTemporaries(const fs::path& folder, int depth) {
    std::vector<fs::path> removed;
    std::error_code ec;
    size_t seen = 0;  // bounded, whatever the folder holds
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end && ++seen < 200000; it.increment(ec)) {
        if (it.depth() >= depth) it.disable_recursion_pending();
        std::error_code kind;
        if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        const long writer = temporaryWriter(it->path().filename().string());
        if (writer == 0 || !processGone(writer)) continue;
        if (::unlink(it->path().c_str()) == 0) removed.push_back(it->path());
    }
    return removed;
}

namespace {

// 0 when every byte was written, else the errno of the failing write (ENOSPC for a write
// the disk took only part of and then refused).
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool failed(std::string& error, int* errnum, const std::string& what, int cause) {
    error = what + ": " + std::strerror(cause);
    if (errnum) *errnum = cause;
    return false;
}

// The written temporary file takes the target's place, and the folder's entry is made lasting.
bool replaceWith(const fs::path& temp, const fs::path& target, std::string& error, int* errnum) {
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temp.c_str());
        return failed(error, errnum, "Cannot replace " + target.string(), cause);
    }
    syncFolder(target.parent_path());
    return true;
}

}  // namespace

bool writeFileAtomically(const fs::path& target, const void* data, std::size_t size, std::string& error,
                         int* errnum) {
    const fs::path temp = atomicTempPath(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, engine::Paths::kPrivateFileMode);
    if (fd < 0) return failed(error, errnum, "Cannot write " + temp.string(), errno);
    // A temporary left by a crash keeps the mode it was made with: make it ours again.
    ::fchmod(fd, engine::Paths::kPrivateFileMode);
    int cause = writeAll(fd, static_cast<const char*>(data), size);
    if (cause == 0 && ::fsync(fd) != 0) cause = errno;
    // close() reports a delayed write error (NFS, some FUSE systems) as well.
    if (::close(fd) != 0 && cause == 0) cause = errno;
    if (cause != 0) {
        ::unlink(temp.c_str());
        return failed(error, errnum, "Cannot write " + temp.string(), cause);
    }
    return replaceWith(temp, target, error, errnum);
}

bool copyFileAtomically(const fs::path& target, const fs::path& source, std::string& error, int* errnum) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failed(error, errnum, "Cannot read " + source.string(), errno);
    const fs::path temp = atomicTempPath(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, engine::Paths::kPrivateFileMode);
    if (fd < 0) {
        const int cause = errno;
        ::close(in);
        return failed(error, errnum, "Cannot write " + temp.string(), cause);
    }
    ::fchmod(fd, engine::Paths::kPrivateFileMode);
    std::vector<char> block(1 << 16);
    int cause = 0, readCause = 0;
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            readCause = errno;
            break;
        }
        if ((cause = writeAll(fd, block.data(), static_cast<std::size_t>(n))) != 0) break;
    }
    ::close(in);
    if (cause == 0 && readCause == 0 && ::fsync(fd) != 0) cause = errno;
    if (::close(fd) != 0 && cause == 0) cause = errno;
    if (cause != 0 || readCause != 0) {
        ::unlink(temp.c_str());
        if (readCause != 0) return failed(error, errnum, "Cannot read " + source.string(), readCause);
        return failed(error, errnum, "Cannot write " + temp.string(), cause);
    }
    return replaceWith(temp, target, error, errnum);
}

}  // namespace sdk
