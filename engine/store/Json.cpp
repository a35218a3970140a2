// JSON file and text reading with errors that name their source.
#include "engine/store/Json.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine::json {

// Reached from the catch blocks of get and read, so a missing or null key stays silent.
void detail::warnWrongType(std::string_view key, const char* found) {
    Log::warning("JSON key \"" + std::string(key) + "\" holds a " + found + "; using the default");
}

std::optional<Json> parse(std::string_view text, std::string_view what) {
    try {
        // Empty text throws too and gives nullopt, while the text "null" gives a Json holding
        // null.
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        Log::error("Cannot parse JSON in " + std::string(what) + ": " + e.what());
        return std::nullopt;
    }
}

std::optional<Json> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // Some platforms open a directory as a stream without error, hence the second test; passing ec
    // keeps it from throwing.
    if (!in || std::filesystem::is_directory(path, ec)) {
        Log::error("Cannot read the JSON file " + path.string() + ": missing or unreadable");
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file leaves text empty, which parse then logs as an error under this path.
    text << in.rdbuf();
    return parse(text.str(), path.string());
}

}  // namespace engine::json
