// Scripted pointer events for headless runs and tests: [{"t": 1.25, "type": "down"}, ...].
// Each event is applied on the first frame whose time (engine "now") is at or after its t,
// through the same Input calls a person's mouse makes.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct ScriptedPointerEvent {
    double t_sec = 0;
    bool down = true;
};

class ScriptedInput {
public:
    // Reads a script file; false with a logged error naming the file when it cannot.
    static bool loadFile(const std::string& path);
    static void load(std::vector<ScriptedPointerEvent> events);
    // Input phase: applies every event due by the coming frame's time (now + dt_sec).
    static void apply(double upcomingTime_sec);
    static bool finished();
    static void clear();
};

}  // namespace engine
