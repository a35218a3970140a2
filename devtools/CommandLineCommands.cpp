/*
 * Splits "T=COMMAND" texts into a time and a command, then runs each command once frame time
 * reaches T. The waiting commands sit in one list held by an Animate frame hook, which passes
 * those due to runConsoleCommand. That uses the live console if there is one, otherwise the
 * command registry directly.
 */
#include "devtools/CommandLineCommands.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "devtools/ConsoleCommands.h"
#include "devtools/GMCommandMobileConsole.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Brantle::GMConsole {

std::optional<TimedCommand> parseTimedCommand(std::string_view value) {
    // The first '=' splits the text, so "1=a=b" gives time 1 and command "a=b".
    const size_t eq = value.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const std::string_view time = value.substr(0, eq);
    double t = 0;
    const auto [end, ec] = std::from_chars(time.data(), time.data() + time.size(), t);
    // The number must fill the whole part before '=' ("1s=help" is refused); from_chars also reads
    // "inf" and "nan".
    if (ec != std::errc() || end != time.data() + time.size() || !std::isfinite(t) || t < 0) return std::nullopt;
    const std::string_view command = detail::trim(value.substr(eq + 1));
    if (command.empty()) return std::nullopt;
    // "-0" passes the t < 0 test as negative zero; this stores plain 0.
    return TimedCommand{t == 0 ? 0.0 : t, std::string(command)};
}

std::string runConsoleCommand(const std::string& text) {
    if (GMCommandMobileConsole* console = GMCommandMobileConsole::Live()) return console->RunCommandText(text);
    // No console in this scene: the class-level provider still answers.
    if (!GMCommandMobileConsole::cmdInstance) {
        // The registry keeps this raw pointer, so the provider lives in the static that a later
        // console's Initial() reuses.
        GMCommandMobileConsole::cmdInstance = std::make_unique<GMCommand>();
        ConsoleCommands::AddCommandProvider(GMCommandMobileConsole::cmdInstance.get());
    }
    if (detail::equalsNoCase(detail::trim(text), "close")) {
        engine::Log::warning("GMTool: there is no console to close");
        return {};
    }
    std::string result = ConsoleCommands::ExecuteCommand(text);
    engine::Log::warning(result);
    return result;
}

int scheduleCommandLineCommands(std::vector<TimedCommand> commands) {
    if (commands.empty()) return 0;
    auto due = std::make_shared<std::vector<TimedCommand>>(std::move(commands));
    // After the frame's updates and routines, at the first frame whose time has reached T (the
    // frame clock is a sum of inexact frame lengths: a microsecond of slack finds that frame).
    return engine::Engine::addHook(engine::FramePhase::Animate, [due] {
        if (due->empty()) return;
        const double now = engine::Time::timeAsDouble();
        std::vector<TimedCommand> ready;
        // Due commands leave the list before any runs, keeping list order rather than time order.
        std::erase_if(*due, [&](TimedCommand& c) {
            if (c.time_sec > now + 1e-6) return false;
            ready.push_back(std::move(c));
            return true;
        });
        for (const TimedCommand& c : ready) runConsoleCommand(c.command);
    });
}

}  // namespace Brantle::GMConsole
