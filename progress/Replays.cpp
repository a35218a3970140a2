// Replay files: names, the scripted-input text, atomic writes.
#include "progress/Replays.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/store/Json.h"
#include "sdk/save/AtomicFile.h"

namespace {

// A song's file name comes from the song list (and the player's own imports): it names a
// file here only through characters that cannot climb out of the folder or mean anything
// to the file system.
std::string safeName(const std::string& name) {
    // Works byte by byte, so a character stored in two bytes becomes two underscores.
    std::string out;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        out += plain ? c : '_';
    }
    // An empty name becomes "_" and ".." becomes "_..", so the result holds at least one character
    // that is not a dot.
    if (out.empty() || out.find_first_not_of('.') == std::string::npos) out = "_" + out;
    return out;
}

}  // namespace

std::filesystem::path Replays::path(const std::string& fileName, const std::string& difficulty, Kind kind) {
    // For example "My Song.mid" on "Hard" with Kind::Last gives
    // replays/My_Song.mid.Hard.last.json. save, load and exists all build their path here, so they
    // agree on the file.
    return engine::Paths::data("replays") /
           (safeName(fileName) + "." + safeName(difficulty) + (kind == Kind::Last ? ".last" : ".best") + ".json");
}

std::string Replays::toJson(const Replay& replay) {
    nlohmann::json events = nlohmann::json::array();
    // The origin must go first and as a release: fromJson takes the first event as the origin and
    // refuses a press there. It also keeps the array from being empty, which fromJson refuses too,
    // when the replay has no events.
    events.push_back({{"t", replay.origin_sec}, {"type", "up"}});
    for (const auto& e : replay.events) events.push_back({{"t", e.t_sec}, {"type", e.down ? "down" : "up"}});
    // One event a line: a replay is read by people too.
    std::string text = "[\n";
    // JSON allows no comma after the last element, so the last event gets a bare line break.
    for (size_t i = 0; i < events.size(); ++i) text += " " + events[i].dump() + (i + 1 < events.size() ? ",\n" : "\n");
    return text + "]\n";
}

std::optional<Replay> Replays::fromJson(const std::string& text, std::string& error) {
    std::string why;
    const std::optional<nlohmann::json> parsed = engine::json::parseBounded(text, engine::json::kInputScript_bytes, why);
    if (!parsed || !parsed->is_array() || parsed->empty()) {
        // The parser's reason is added only when parsing failed; text that parsed but is no array,
        // or an empty one, has none.
        error = "not a JSON array of {\"t\", \"type\"} events" + (parsed ? std::string() : " (" + why + ")");
        return std::nullopt;
    }
    const nlohmann::json& j = *parsed;
    Replay replay;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        // The order matters: on a const json, operator[] needs an existing key, so contains comes
        // before each lookup.
        if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || !e.contains("type") ||
            !e["type"].is_string() || (e["type"] != "down" && e["type"] != "up")) {
            error = "a bad event: " + e.dump();
            return std::nullopt;
        }
        const double t = e["t"].get<double>();
        const bool down = e["type"] == "down";
        // The first event only sets the origin and is not added to events, so a file holding just
        // that one loads as a replay with no events.
        if (i == 0) {
            if (down) {
                error = "it does not start with its origin (a release)";
                return std::nullopt;
            }
            replay.origin_sec = t;
            continue;
        }
        replay.events.push_back({.t_sec = t, .down = down, .position = std::nullopt});  // one touch: where does not count
    }
    return replay;
}

bool Replays::save(const std::string& fileName, const std::string& difficulty, Kind kind, const Replay& replay) {
    const std::filesystem::path target = path(fileName, difficulty, kind);
    std::error_code ec;
    // The error code is not looked at: if the folder is missing, the write below fails and is
    // logged there.
    engine::Paths::createPrivateFolders(target.parent_path(), ec);
    const std::string text = toJson(replay);
    std::string error;
    if (!sdk::writeFileAtomically(target, text.data(), text.size(), error)) {
        engine::Log::error("Cannot keep the replay " + target.string() + ": " + error);
        return false;
    }
    return true;
}

bool Replays::exists(const std::string& fileName, const std::string& difficulty, Kind kind) {
    std::error_code ec;
    // With the error code the check does not throw; a path that cannot be examined counts as
    // absent.
    return std::filesystem::is_regular_file(path(fileName, difficulty, kind), ec);
}

std::optional<Replay> Replays::load(const std::string& fileName, const std::string& difficulty, Kind kind) {
    const std::filesystem::path file = path(fileName, difficulty, kind);
    // Checked before reading so that a missing replay stays quiet, while a file that is there but
    // unreadable is logged.
    if (!exists(fileName, difficulty, kind)) return std::nullopt;
    std::string text, error;
    if (!engine::json::readText(file, engine::json::kInputScript_bytes, text, error)) {
        engine::Log::error("Cannot read the replay " + file.string() + ": " + error);
        return std::nullopt;
    }
    std::optional<Replay> replay = fromJson(text, error);
    if (!replay) engine::Log::error("The replay " + file.string() + " cannot be used: " + error);
    return replay;
}
