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
    if (options->version) {
        std::puts(app::versionLine().c_str());
        return 0;
    }
    if (options->help) {
        std::fputs(app::usage().c_str(), stdout);
        std::fputs("\n", stdout);
        std::fputs(app::contentCommandsUsage(), stdout);
        std::fputs(app::importCommandUsage(), stdout);
        return 0;
    }
    return app::runGame(*options);
}
