#include "engine/platform/Secrets.h"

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

const nlohmann::json& secrets() {
    if (!g_secrets) {
        const auto path = Paths::asset("BuildGame/Secrets.json");
        std::ifstream in(path);
        nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (!in || !j.is_object()) {
            Log::error("Cannot read the build secrets file " + path.string());
            j = nlohmann::json::object();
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
        Log::error("Build secret missing: " + key);
        return {};
    }
    return it->get<std::string>();
}

void Secrets::reload() {
    std::lock_guard lock(g_mutex);
    g_secrets.reset();
}

}  // namespace engine
