// Console commands given on the command line: --gm-exec "T=COMMAND" (repeatable) runs COMMAND
// at frame time T, windowed or headless, the same way the console's "Excecute Command" does:
// through the command registry, with its result written to the engine log as a warning
// ("close" closes the console). Commands due on the same frame run in the order given.
//
//   beat-kitchen --headless --seconds 15 --gm-exec "1=adsfull" --gm-exec "2=quality 1"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Brantle::GMConsole {

struct TimedCommand {
    double time_sec = 0;
    std::string command;
};

// "T=COMMAND" with T a number of seconds, 0 or more, and a command that is not empty; none
// otherwise.
std::optional<TimedCommand> parseTimedCommand(std::string_view value);

// Joins the frame loop with the commands of every --gm-exec, in the order given. Call once.
// Returns the frame hook's id (for engine::Engine::removeHook), 0 when there is no command.
int scheduleCommandLineCommands(std::vector<TimedCommand> commands);

// Runs one command text as the console would, with or without a console in the scene.
std::string runConsoleCommand(const std::string& text);

}  // namespace Brantle::GMConsole
