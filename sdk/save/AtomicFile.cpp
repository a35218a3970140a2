// Atomic whole-file writes: temporary file, fsync, rename, fsync of the folder.
#include "sdk/save/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/Paths.h"

namespace sdk {
namespace fs = std::filesystem;

fs::path atomicTempPath(const fs::path& target) {
    // Per process, so two processes writing the same file never share a temporary.
    return target.string() + ".tmp." + std::to_string(::getpid());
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
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        cause = errno;
        ::unlink(temp.c_str());
        return failed(error, errnum, "Cannot replace " + target.string(), cause);
    }
    syncFolder(target.parent_path());
    return true;
}

}  // namespace sdk
