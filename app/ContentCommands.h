// The song author's tools: pack, unpack and notes (see --help).
#pragma once

namespace app {

// True when argv[1] names one of the content commands.
bool isContentCommand(int argc, char** argv);
// Runs it; returns the process exit status.
int runContentCommand(int argc, char** argv);

}  // namespace app
