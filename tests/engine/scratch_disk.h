// Real bad disks for tests: a tiny tmpfs that can be filled up or remounted read-only.
// Root ignores file modes, so a chmod proves nothing about a read-only or full disk; these
// are the real thing. Mounts are made in a mount namespace of this test process's own
// (unshared once, with / made private), so a test that crashes leaves no mount behind in
// the machine's namespace, and every ScratchDisk unmounts when it goes.
//
// Mounting needs CAP_SYS_ADMIN (root on CI and on the developers' machines); elsewhere the
// tests that need it skip, saying why:
//
//     BK_NEEDS_MOUNTS();
//     bktest::ScratchDisk disk(256);  // KiB
//     disk.fill();  ...  disk.unfill();  disk.setReadOnly(true);
//
// The namespace belongs to the thread that asked first (the test's main thread) and to the
// processes it starts afterwards; worker threads started before keep seeing the machine's.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bktest {

// "" when this process may mount scratch file systems, else why not.
inline const std::string& whyNoMounts() {
    static const std::string why = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("cannot unshare the mount namespace: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        std::string probe = (std::filesystem::temp_directory_path() / "bk-mount-probe-XXXXXX").string();
        if (!::mkdtemp(probe.data())) return std::string("mkdtemp: ") + std::strerror(errno);
        const int rc = ::mount("tmpfs", probe.c_str(), "tmpfs", 0, "size=16k");
        const int err = errno;
        if (rc == 0) ::umount2(probe.c_str(), MNT_DETACH);
        ::rmdir(probe.c_str());
        return rc == 0 ? std::string() : std::string("cannot mount a tmpfs: ") + std::strerror(err);
    }();
    return why;
}

#define BK_NEEDS_MOUNTS()                                                                                        \
    do {                                                                                                         \
        if (const std::string& why = ::bktest::whyNoMounts(); !why.empty())                                      \
            GTEST_SKIP() << "needs to mount a scratch tmpfs (root with CAP_SYS_ADMIN): " << why;                \
    } while (0)

class ScratchDisk {
public:
    explicit ScratchDisk(std::size_t size_kib) : _size_kib(size_kib) {
        std::string dir = (std::filesystem::temp_directory_path() / "bk-disk-XXXXXX").string();
        if (!::mkdtemp(dir.data())) {
            ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
            return;
        }
        _path = dir;
        if (::mount("tmpfs", _path.c_str(), "tmpfs", 0, options().c_str()) != 0) {
            ADD_FAILURE() << "mount tmpfs on " << _path << ": " << std::strerror(errno);
            ::rmdir(_path.c_str());
            _path.clear();
            return;
        }
        _mounted = true;
    }
    ~ScratchDisk() {
        if (_mounted && ::umount2(_path.c_str(), MNT_DETACH) != 0)
            ADD_FAILURE() << "umount " << _path << ": " << std::strerror(errno);
        if (!_path.empty()) ::rmdir(_path.c_str());
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

    // Remounts read-only or read-write. Linux refuses (EBUSY) while a file on it is open
    // for writing: close the stores first.
    bool setReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        if (::mount("tmpfs", _path.c_str(), "tmpfs", flags, options().c_str()) == 0) return true;
        ADD_FAILURE() << "remount " << _path << (readOnly ? " read-only: " : " read-write: ") << std::strerror(errno);
        return false;
    }

    // Takes every free block with a filler file; unfill gives them back.
    void fill() {
        const int fd = ::open((_path / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            ADD_FAILURE() << "filler: " << std::strerror(errno);
            return;
        }
        const std::vector<char> block(4096, '\0');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // The last few bytes of a partly used block.
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
        EXPECT_LT(freeBytes(), 4096u) << "the scratch disk did not fill";
    }
    void unfill() { std::filesystem::remove(_path / ".filler"); }

    std::size_t freeBytes() const {
        struct statvfs s{};
        return ::statvfs(_path.c_str(), &s) == 0 ? static_cast<std::size_t>(s.f_bavail) * s.f_frsize : 0;
    }

private:
    std::string options() const { return "size=" + std::to_string(_size_kib) + "k,mode=0755"; }

    std::size_t _size_kib;
    std::filesystem::path _path;
    bool _mounted = false;
};

}  // namespace bktest
