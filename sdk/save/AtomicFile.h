// Whole-file writes that either land completely or not at all: the bytes go to a temporary
// file beside the target, which is flushed to disk and renamed over the target, and the
// folder is flushed so the rename itself survives a power cut. A crash at any moment leaves
// either the old file or the new one, never a mix.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace sdk {

// False with error set (naming the file) when any step fails; the target is untouched then
// and the temporary file removed.
bool writeFileAtomically(const std::filesystem::path& target, const void* data, std::size_t size, std::string& error);

// The temporary name used for target by this process.
std::filesystem::path atomicTempPath(const std::filesystem::path& target);

}  // namespace sdk
