#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"

namespace engine {
namespace {
// The logical screen of the pointer's positions.
constexpr double kScreenWidth = Renderer::kLogicalWidth, kScreenHeight = Renderer::kLogicalHeight;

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
    if (!in) {
        Log::error("Cannot read the input script " + path);
        return false;
    }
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
        const auto bad = [&](const std::string& why) {
            Log::error("The input script " + path + " has a bad event (" + why + "): " + e.dump());
            return false;
        };
        if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || !e.contains("type") ||
            !e["type"].is_string() || (e["type"] != "down" && e["type"] != "up" && e["type"] != "move"))
            return bad("it needs a time \"t\" and a \"type\" of \"down\", \"up\" or \"move\"");
        const double t = e["t"].get<double>();
        if (!std::isfinite(t) || t < 0) return bad("\"t\" must be a time in seconds from 0");
        ScriptedPointerEvent event{t, e["type"] == "down", std::nullopt, e["type"] == "move"};
        if (event.move && !(e.contains("x") && e.contains("y"))) return bad("a move needs \"x\" and \"y\"");
        if (e.contains("x") || e.contains("y")) {
            if (!e.contains("x") || !e.contains("y") || !e["x"].is_number() || !e["y"].is_number())
                return bad("a position needs both \"x\" and \"y\" as numbers");
            const double x = e["x"].get<double>(), y = e["y"].get<double>();
            if (!(x >= 0 && x <= kScreenWidth && y >= 0 && y <= kScreenHeight))
                return bad("the position must lie on the 1080 x 1920 screen");
            event.position = Vec2{static_cast<float>(x), static_cast<float>(y)};
        }
        events.push_back(event);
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
        const ScriptedPointerEvent& e = g_events[g_next];
        if (e.position) Input::move(*e.position);
        // The event happened this long before the coming frame: judged at its own time.
        const double age_sec = std::max(0.0, upcomingTime_sec - e.t_sec);
        if (e.down && !e.move) Input::press(PointerSource::Script, age_sec);
        else if (!e.move) Input::release(PointerSource::Script, age_sec);
        ++g_next;
    }
}

bool ScriptedInput::finished() { return g_next >= g_events.size(); }

std::span<const ScriptedPointerEvent> ScriptedInput::pending() {
    return std::span<const ScriptedPointerEvent>(g_events).subspan(g_next);
}

void ScriptedInput::shiftPending(double dt_sec) {
    for (size_t i = g_next; i < g_events.size(); ++i) g_events[i].t_sec += dt_sec;
}

void ScriptedInput::clear() {
    g_events.clear();
    g_next = 0;
}

}  // namespace engine
