// Whole-file writes that either land completely or not at all: the bytes go to a temporary
// file beside the target, which is flushed to disk and renamed over the target, and the
// folder is flushed so the rename itself survives a power cut. A crash, a full disk or a
// failing write at any moment leaves either the old file or the new one, never a mix and
// never a truncated file. Files are written for the owner alone (0600).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace sdk {

// False with error set (naming the file and the OS cause) and errnum set to the errno of the
// step that failed when any step fails; the target is untouched then and the temporary file
// removed.
bool writeFileAtomically(const std::filesystem::path& target, const void* data, std::size_t size, std::string& error,
                         int* errnum = nullptr);

// The same for a copy of another file, read in blocks, so a large file is never held whole.
bool copyFileAtomically(const std::filesystem::path& target, const std::filesystem::path& source, std::string& error,
                        int* errnum = nullptr);

// The temporary name used for target by this process: "<target>.tmp.<pid>".
std::filesystem::path atomicTempPath(const std::filesystem::path& target);

// True when no process with this id runs (a process of another user counts as running).
bool processGone(long pid);
// The writing process of a temporary name "<name>.tmp.<pid>", or 0 when the name is none.
long temporaryWriter(const std::string& fileName);

// Removes the temporary files that writes killed before their rename left in folder and the
// folders below it (to `depth` levels; symbolic links are not followed): those whose writing
// process is gone. Gives the paths removed.
std::vector<std::filesystem::path> removeLeftoverTemporaries(const std::filesystem::path& folder, int depth = 3);

}  // namespace sdk
