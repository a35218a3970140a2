/*
 * Collects the regular files directly inside one resource folder, without descending into
 * subfolders, and returns their paths sorted.
 */
#include "engine/platform/ResourceFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace engine {

std::vector<std::string> ResourceFolder::list(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path dir = Paths::asset("Resources/" + folder);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path().string());
    if (ec) Log::error("Cannot list resources folder " + dir.string() + ": " + ec.message());
    // Directory iteration has no specified order; this compares character by character, so
    // "a10.json" comes before "a2.json".
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace engine
