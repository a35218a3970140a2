// Running the game: setting up the engine from the options, the windowed and headless frame
// loops, and shutting down.
#pragma once

#include "app/Options.h"

namespace app {

// Returns the process exit status.
int runGame(const Options& options);

}  // namespace app
