#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
std::vector<ScriptedPointerEvent> g_events;
size_t g_next = 0;
}  // namespace

bool ScriptedInput::loadFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {  // reading a folder as a stream throws
        Log::error("The input script " + path + " is a folder");
        return false;
    }
    std::ifstream in(path);
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!in.good() && !in.eof()) {
        Log::error("Cannot read the input script " + path);
        return false;
    }
    if (!j.is_array()) {
        Log::error("The input script " + path + " is not a JSON array of {\"t\", \"type\"} events");
        return false;
    }
    std::vector<ScriptedPointerEvent> events;
    for (const auto& e : j) {
        if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || !e.contains("type") ||
            !e["type"].is_string() || (e["type"] != "down" && e["type"] != "up")) {
            Log::error("The input script " + path + " has a bad event: " + e.dump());
            return false;
        }
        events.push_back({e["t"].get<double>(), e["type"] == "down"});
    }
    load(std::move(events));
    return true;
}

void ScriptedInput::load(std::vector<ScriptedPointerEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.t_sec < b.t_sec; });
    g_events = std::move(events);
    g_next = 0;
}

void ScriptedInput::apply(double upcomingTime_sec) {
    // A tiny tolerance so that t = 1.25 lands on the frame whose accumulated time is 1.2499999.
    constexpr double kEpsilon = 1e-9;
    while (g_next < g_events.size() && g_events[g_next].t_sec <= upcomingTime_sec + kEpsilon) {
        if (g_events[g_next].down) Input::press(PointerSource::Script);
        else Input::release(PointerSource::Script);
        ++g_next;
    }
}

bool ScriptedInput::finished() { return g_next >= g_events.size(); }

void ScriptedInput::clear() {
    g_events.clear();
    g_next = 0;
}

}  // namespace engine
