// Atomic whole-file writes: temporary file, fsync, rename, fsync of the folder.
#include "sdk/save/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sdk {
namespace fs = std::filesystem;

fs::path atomicTempPath(const fs::path& target) {
    // Per process, so two processes writing the same file never share a temporary.
    return target.string() + ".tmp." + std::to_string(::getpid());
}

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const fs::path& target, const void* data, std::size_t size, std::string& error) {
    const fs::path temp = atomicTempPath(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "Cannot write " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool written = writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "Cannot write " + temp.string() + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "Cannot replace " + target.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

}  // namespace sdk
