// beat-kitchen import: chart the player's own music and add it to their songs; --check measures
// a chart's sync against a music file (see importCommandUsage()).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app {

// True when argv[1] is "import".
bool isImportCommand(int argc, char** argv);
// Runs it: 0 done, 1 the import failed (the reason on err), 2 a usage mistake.
int runImportCommand(int argc, char** argv);
// The same with the arguments after the program name and explicit streams (tests).
int runImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

const char* importCommandUsage();

}  // namespace app
