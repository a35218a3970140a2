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

// beat-kitchen --open [FILE|FOLDER ...]: what the desktop's "Open with" runs (the desktop entry's
// %F). With no files, the game. With files, they are imported into the player's songs (a folder
// gives its music files), a line for each; then, when another copy of the game runs on the data
// folder, the player is told (on stdout and in a message box) and the process ends (the running
// game shows the songs when its song list next opens); otherwise the game starts.
bool isOpenCommand(int argc, char** argv);
// The files to open (argv after --open), and whether the game should start afterwards
// (`startGame`); returns the exit status when the process is to end instead.
int runOpenCommand(const std::vector<std::string>& files, std::ostream& out, bool& startGame);

}  // namespace app
