/*
 * Reads a packaged file whole, as raw bytes, and returns it under its relative path, or logs a
 * warning and returns nothing when it is a directory or cannot be opened.
 */
#include "services/TextAsset.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace Quillon::Utils {

std::optional<TextAsset> TextAsset::Load(const std::string& relativePath) {
    const std::filesystem::path path = engine::Paths::asset(relativePath);
    std::error_code ec;
    // Opening a directory as a stream can succeed on Linux, so it is ruled out first. With ec
    // given, a failed query yields false instead of throwing, and the open below reports the
    // trouble.
    if (std::filesystem::is_directory(path, ec)) {
        engine::Log::warning("Cannot read the text asset " + path.string() + ": Is a directory");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::Log::warning("Cannot read the text asset " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return TextAsset{relativePath, std::move(text).str()};
}

}  // namespace Quillon::Utils
