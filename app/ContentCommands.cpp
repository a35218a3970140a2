#include "app/ContentCommands.h"

namespace app {
bool isContentCommand(int, char**) { return false; }
int runContentCommand(int, char**) { return 1; }
}  // namespace app
