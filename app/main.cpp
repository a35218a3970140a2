// beat-kitchen: the game, and the song author's tools (pack, unpack, notes) and the import of the player's own music, in one executable.
#include <cstdio>
#include <string>

#include "app/ContentCommands.h"
#include "app/ImportCommand.h"
#include "app/Options.h"
#include "app/Run.h"

int main(int argc, char** argv) {
    if (app::isContentCommand(argc, argv)) return app::runContentCommand(argc, argv);
    if (app::isImportCommand(argc, argv)) return app::runImportCommand(argc, argv);

    std::string error;
    const auto options = app::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "beat-kitchen: %s\n", error.c_str());
        return 2;
    }
    // A help or version that could not be written (a full disk, a closed pipe) is a failure.
    if (options->version) return app::printOut(app::versionLine() + "\n", "beat-kitchen");
    if (options->help)
        return app::printOut(app::fitToColumns(app::usage() + "\n" + app::contentCommandsUsage() +
                                               app::importCommandUsage()),
                             "beat-kitchen");
    return app::runGame(*options);
}
