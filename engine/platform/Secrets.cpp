/*
 * Looks up text values in one JSON file that is loaded on the first lookup and then kept in
 * memory. get takes the mutex, lets secrets() fill the cache if it is empty, and returns a copy of
 * the value; reload empties the cache under the same mutex, so the next get reads the file again.
 * A file that cannot be opened or parsed is cached as an empty object, so its own error is logged
 * once per load.
 */
#include "engine/platform/Secrets.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace engine {
namespace {

std::mutex g_mutex;
std::optional<nlohmann::json> g_secrets;

std::filesystem::path secretsPath() { return Paths::asset("BuildGame/Secrets.json"); }

// The caller must hold g_mutex: the cache is tested and filled here without locking, and the
// returned reference is good only until reload resets it.
const nlohmann::json& secrets() {
    if (!g_secrets) {
        const auto path = secretsPath();
        std::ifstream in(path);
        // Kept at once, because building the message below could change errno.
        const int openErrno = errno;
        nlohmann::json j = nlohmann::json::object();
        if (!in) {
            Log::error("Cannot read the build secrets file " + path.string() + ": " + std::strerror(openErrno));
        } else {
            // Only the place of a syntax error: the parser's own message quotes the text read,
            // which may be a secret.
            try {
                j = nlohmann::json::parse(in);
            } catch (const nlohmann::json::parse_error& e) {
                Log::error("Cannot read the build secrets file " + path.string() + ": not valid JSON (at byte " +
                           std::to_string(e.byte) + ")");
                j = nlohmann::json::object();
            }
            if (!j.is_object()) {
                Log::error("Cannot read the build secrets file " + path.string() + ": it does not hold a JSON object");
                j = nlohmann::json::object();
            }
        }
        g_secrets = std::move(j);
    }
    return *g_secrets;
}

}  // namespace

std::string Secrets::get(const std::string& key) {
    std::lock_guard lock(g_mutex);
    const nlohmann::json& s = secrets();
    auto it = s.find(key);
    if (it == s.end() || !it->is_string()) {
        Log::error("Build secret missing: " + key + " is not in " + secretsPath().string());
        return {};
    }
    return it->get<std::string>();
}

void Secrets::reload() {
    std::lock_guard lock(g_mutex);
    g_secrets.reset();
}

}  // namespace engine
