// The song author's tools: pack, unpack and notes (see --help-content).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class Validator;
}

namespace app {

// True when argv[1] names one of the content commands (pack, unpack, notes, --help-content).
bool isContentCommand(int argc, char** argv);
// Runs it; returns the process exit status (0, or 1 with the reason on stderr).
int runContentCommand(int argc, char** argv);
// The same with the arguments after the program name and explicit output streams (tests).
int runContentCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A few lines for the game's --help.
const char* contentCommandsUsage();

// The check of the tools' --assets DIR (pack, unpack, notes, import): another assets folder to
// read the content settings from, refused when it has none.
CLI::Validator contentAssetsFolder();

}  // namespace app
