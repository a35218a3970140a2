// Reading JSON into plain records: a value under a key with a default when the key is
// missing or holds another type, and whole files or texts parsed with a clear error that
// names the file. Built on nlohmann-json.
//
//     SongProfile song;                                  // defaults in the record
//     engine::json::read(j, "name", song.name);          // kept when "name" is missing
//     song.canPlay = engine::json::get(j, "canPlay", false);
//
// Every document from outside the game (a file, a download, a message) is parsed through
// parseBounded, which refuses it before anything walks it: beyond a size fit for its kind, or
// nested deeper than kMaxDepth levels (printing or copying a value walks it recursively, and
// 80,000 levels are enough to overflow the stack). A number too large for a double is refused
// naming the key it stands under.
//
//     std::string why;
//     if (auto j = engine::json::parseBounded(text, engine::json::kPushMessage_bytes, why)) ...
//     else log("... is not a message (" + why + ")");
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::json {

using Json = nlohmann::json;

namespace detail {
// A wrong type is worth a warning: it is a data mistake, unlike a key left out on purpose.
void warnWrongType(std::string_view key, const char* found);
}  // namespace detail

// j[key] as T; fallback when j is not an object, the key is missing or null, or the value
// is of another type.
template <class T>
T get(const Json& j, std::string_view key, T fallback) {
    if (!j.is_object()) return fallback;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    try {
        return it->template get<T>();
    } catch (const Json::exception&) {
        detail::warnWrongType(key, it->type_name());
        return fallback;
    }
}

inline std::string get(const Json& j, std::string_view key, const char* fallback) {
    return get<std::string>(j, key, std::string(fallback));
}

// Assigns j[key] to field when present and of the right type; otherwise field keeps the
// default it already holds. Returns whether it assigned.
template <class T>
bool read(const Json& j, std::string_view key, T& field) {
    if (!j.is_object()) return false;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    try {
        field = it->template get<T>();
        return true;
    } catch (const Json::exception&) {
        detail::warnWrongType(key, it->type_name());
        return false;
    }
}

// How deep a document from outside may nest (an array or an object is one level).
inline constexpr int kMaxDepth = 256;
// How large a document from outside may be, by kind.
inline constexpr size_t kRemoteConfig_bytes = 256 * 1024;
inline constexpr size_t kPushMessage_bytes = 64 * 1024;
inline constexpr size_t kInputScript_bytes = 16 * 1024 * 1024;  // input scripts and replays
inline constexpr size_t kDocument_bytes = 16 * 1024 * 1024;     // any other (settings, lists)

// The parsed text, or nullopt with why set: larger than maxBytes, nested deeper than
// kMaxDepth, not JSON (the parser's message), or a number out of range (naming its key).
std::optional<Json> parseBounded(std::string_view text, size_t maxBytes, std::string& why);
// The whole file as text, refused without reading it when it is larger than maxBytes, or not
// a regular file (a folder, a device, a pipe). False with why set.
bool readText(const std::filesystem::path& path, size_t maxBytes, std::string& text, std::string& why);

// The parsed text, or nullopt with an error logged naming what (a file name, a URL).
std::optional<Json> parse(std::string_view text, std::string_view what, size_t maxBytes = kDocument_bytes);
// The parsed file, or nullopt with an error logged naming the file (missing, unreadable,
// too large, not JSON).
std::optional<Json> readFile(const std::filesystem::path& path, size_t maxBytes = kDocument_bytes);

}  // namespace engine::json
