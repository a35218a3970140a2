// Running the game: setting up the engine from the options, the windowed and headless frame
// loops, and shutting down.
#pragma once

#include "app/Options.h"

namespace app {

// The exit status of a copy of the game started on a data folder another copy is running with.
inline constexpr int kExitDataFolderInUse = 3;

// Returns the process exit status.
int runGame(const Options& options);

}  // namespace app
