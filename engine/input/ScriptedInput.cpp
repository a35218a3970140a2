/*
 * Plays a timed list of input events into Input and Keys. loadFile() checks a JSON script and
 * hands it to load(), which sorts it by time; apply() then sends whatever is due before each
 * frame. One cursor, g_next, splits the list into events already sent and events still pending,
 * and the remaining methods work from it.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/Keys.h"
#include "engine/core/Json.h"

namespace engine {
namespace {
// The logical screen of the pointer's positions.
constexpr double kScreenWidth = kLogicalWidth, kScreenHeight = kLogicalHeight;

// Sorted by time from load() on; entries before g_next have been sent.
std::vector<ScriptedPointerEvent> g_events;
size_t g_next = 0;
}  // namespace

bool ScriptedInput::loadFile(const std::string& path) {
    std::string text, why;
    if (!json::readText(path, json::kInputScript_bytes, text, why)) {
        Log::error(why == "it is a folder" ? "The input script " + path + " is a folder"
                                           : "Cannot read the input script " + path + ": " + why);
        return false;
    }
    const std::optional<nlohmann::json> parsed = json::parseBounded(text, json::kInputScript_bytes, why);
    if (!parsed) {
        Log::error("The input script " + path + " is not a JSON array of {\"t\", \"type\"} events (" + why + ")");
        return false;
    }
    const nlohmann::json& j = *parsed;
    if (!j.is_array()) {
        Log::error("The input script " + path + " is not a JSON array of {\"t\", \"type\"} events");
        return false;
    }
    // Gathered apart from g_events, so a bad event anywhere in the file leaves the script loaded
    // before it in place.
    std::vector<ScriptedPointerEvent> events;
    for (const auto& e : j) {
        // Returns false so that each check can log and leave loadFile() in one statement.
        const auto bad = [&](const std::string& why) {
            Log::error("The input script " + path + " has a bad event (" + why + "): " + e.dump());
            return false;
        };
        static const char* const kTypes[] = {"down", "up", "move", "keydown", "keyup", "wheel"};
        const bool typed = e.is_object() && e.contains("type") && e["type"].is_string() &&
                           std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return e["type"] == t; });
        if (!e.is_object() || !e.contains("t") || !e["t"].is_number() || !typed)
            return bad("it needs a time \"t\" and a \"type\" of \"down\", \"up\", \"move\", \"keydown\", \"keyup\" or \"wheel\"");
        const double t = e["t"].get<double>();
        if (!std::isfinite(t) || t < 0) return bad("\"t\" must be a time in seconds from 0");
        const std::string type = e["type"].get<std::string>();
        // The flag also comes out true for moves, wheel turns and key presses, but apply() reads
        // it only for pointer events. "down" and "up" keep the struct's default kind.
        ScriptedPointerEvent event{t, type != "up" && type != "keyup", std::nullopt};
        if (type == "keydown" || type == "keyup") {
            event.kind = type == "keydown" ? ScriptedPointerEvent::Kind::KeyDown : ScriptedPointerEvent::Kind::KeyUp;
            // fromName() gives 0 for an unknown name, so the assignment inside the test rejects it
            // as well.
            if (!e.contains("key") || !e["key"].is_string() || !(event.key = Keys::fromName(e["key"].get<std::string>())))
                return bad("\"key\" must name a key as SDL does, e.g. \"Return\", \"Space\", \"Down\"");
            events.push_back(event);
            continue;
        }
        if (type == "wheel") {
            event.kind = ScriptedPointerEvent::Kind::Wheel;
            if (!e.contains("dy") || !e["dy"].is_number() || !std::isfinite(e["dy"].get<double>()) ||
                std::fabs(e["dy"].get<double>()) > 100)
                return bad("\"dy\" must be a number of notches, at most 100 either way");
            event.wheel_notches = e["dy"].get<float>();
            events.push_back(event);
            continue;
        }
        // Optional for "down" and "up": without a position the pointer acts where it already is.
        // One coordinate alone is an error.
        if (e.contains("x") || e.contains("y")) {
            if (!e.contains("x") || !e.contains("y") || !e["x"].is_number() || !e["y"].is_number())
                return bad("a position needs both \"x\" and \"y\" as numbers");
            const double x = e["x"].get<double>(), y = e["y"].get<double>();
            // Both edges are included, so x = 1080 passes. Written as a negated range so that a
            // NaN would fail as well.
            if (!(x >= 0 && x <= kScreenWidth && y >= 0 && y <= kScreenHeight))
                return bad("the position must lie on the 1080 x 1920 screen");
            event.position = Vec2{static_cast<float>(x), static_cast<float>(y)};
        }
        if (type == "move") {
            if (!event.position) return bad("a move needs \"x\" and \"y\"");
            event.kind = ScriptedPointerEvent::Kind::Move;
        }
        events.push_back(event);
    }
    load(std::move(events));
    return true;
}

void ScriptedInput::load(std::vector<ScriptedPointerEvent> events) {
    // Stable, so events with equal times keep their given order: a "down" and an "up" both at 1.0
    // still make a tap rather than a release followed by a press that stays held.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.t_sec < b.t_sec; });
    g_events = std::move(events);
    g_next = 0;
}

void ScriptedInput::apply(double upcomingTime_sec) {
    // A tiny tolerance so that t = 1.25 lands on the frame whose accumulated time is 1.2499999.
    constexpr double kEpsilon = 1e-9;
    // Sends everything due, not just one event, so a long frame catches up. With the coming frame
    // at 1.25, an event at 1.24 goes out with an age of 0.01; one let in by the tolerance lies
    // slightly ahead, and its age is clamped to 0.
    while (g_next < g_events.size() && g_events[g_next].t_sec <= upcomingTime_sec + kEpsilon) {
        const ScriptedPointerEvent& e = g_events[g_next++];
        // The event happened this long before the coming frame: judged at its own time.
        const double age_sec = std::max(0.0, upcomingTime_sec - e.t_sec);
        // Each continue goes on to the next event of the while loop; only pointer events reach the
        // code below the switch.
        switch (e.kind) {
            case ScriptedPointerEvent::Kind::KeyDown: Keys::keyDown(e.key, age_sec); continue;
            case ScriptedPointerEvent::Kind::KeyUp: Keys::keyUp(e.key, age_sec); continue;
            case ScriptedPointerEvent::Kind::Wheel: Input::addWheel({0, e.wheel_notches}); continue;
            case ScriptedPointerEvent::Kind::Move: Input::move(*e.position); continue;
            case ScriptedPointerEvent::Kind::Pointer: break;
        }
        // Moved first, so the press or release takes effect at the event's own place.
        if (e.position) Input::move(*e.position);
        if (e.down) Input::press(PointerSource::Script, age_sec);
        else Input::release(PointerSource::Script, age_sec);
    }
}

bool ScriptedInput::finished() { return g_next >= g_events.size(); }

// A view into g_events: load() and clear() invalidate it, and shiftPending() changes the times
// seen through it.
std::span<const ScriptedPointerEvent> ScriptedInput::pending() {
    return std::span<const ScriptedPointerEvent>(g_events).subspan(g_next);
}

// Adding the same amount to each pending event keeps their order. A negative dt_sec could put them
// before events already sent, which does no harm to the cursor: they simply fall due sooner.
void ScriptedInput::shiftPending(double dt_sec) {
    for (size_t i = g_next; i < g_events.size(); ++i) g_events[i].t_sec += dt_sec;
}

void ScriptedInput::clear() {
    g_events.clear();
    g_next = 0;
}

}  // namespace engine
