/*
 * Looks up text values by key in a JSON object that is parsed on the first lookup and then kept in
 * memory. Lookups and reloads take the same mutex. A file that fails to load is cached as an empty
 * object, so its error is logged once and later lookups report their keys as missing until a
 * reload.
 */
#include "engine/platform/Secrets.h"

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/core/Json.h"

namespace engine {
namespace {

std::mutex g_mutex;
std::optional<nlohmann::json> g_secrets;

std::filesystem::path secretsPath() { return Paths::asset("BuildGame/Secrets.json"); }

// Only the place of a syntax error: the parser's own message quotes the text read, which may be
// a secret. The other reasons (too large, too deep, a number out of range under its key) quote
// nothing.
std::string withoutQuotedText(const std::string& why) {
    if (!why.starts_with("[json.exception")) return why;
    const size_t at = why.find(" at line ");
    const size_t end = at == std::string::npos ? at : why.find(':', at);
    return "not valid JSON" + (end == std::string::npos ? std::string() : " (" + why.substr(at + 1, end - at - 1) + ")");
}

// Call with g_mutex held: it takes no lock itself, and the reference it returns lasts only until
// reload() resets the cache.
const nlohmann::json& secrets() {
    if (!g_secrets) {
        const auto path = secretsPath();
        nlohmann::json j = nlohmann::json::object();
        std::string text, why;
        std::optional<nlohmann::json> parsed;
        if (!json::readText(path, json::kDocument_bytes, text, why)) {
            Log::error("Cannot read the build secrets file " + path.string() + ": " + why);
        } else if (!(parsed = json::parseBounded(text, json::kDocument_bytes, why))) {
            Log::error("Cannot read the build secrets file " + path.string() + ": " + withoutQuotedText(why));
        } else {
            j = std::move(*parsed);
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
    if (it == s.end()) {
        Log::error("Build secret missing: " + key + " is not in " + secretsPath().string());
        return {};
    }
    if (!it->is_string()) {
        Log::error("Build secret missing: " + key + " in " + secretsPath().string() + " is not a text");
        return {};
    }
    // Copied out while the lock is still held, so a later reload cannot affect the caller's text.
    return it->get<std::string>();
}

void Secrets::reload() {
    std::lock_guard lock(g_mutex);
    g_secrets.reset();
}

}  // namespace engine
