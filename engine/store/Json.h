// Reading JSON into plain records: a value under a key with a default when the key is
// missing or holds another type, and whole files or texts parsed with a clear error that
// names the file. Built on nlohmann-json.
//
//     SongProfile song;                                  // defaults in the record
//     engine::json::read(j, "name", song.name);          // kept when "name" is missing
//     song.canPlay = engine::json::get(j, "canPlay", false);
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

// The parsed text, or nullopt with an error logged naming what (a file name, a URL).
std::optional<Json> parse(std::string_view text, std::string_view what);
// The parsed file, or nullopt with an error logged naming the file (missing, unreadable,
// not JSON).
std::optional<Json> readFile(const std::filesystem::path& path);

}  // namespace engine::json
