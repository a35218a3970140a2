// beat-kitchen: the game, and the song author's tools (pack, unpack, notes) and the import of the player's own music, in one executable.
#include <cstdio>
#include <iostream>
#include <vector>
#include <string>

#include "app/ContentCommands.h"
#include "app/ImportCommand.h"
#include "app/Options.h"
#include "app/Run.h"

int main(int argc, char** argv) {
    if (app::isContentCommand(argc, argv)) return app::runContentCommand(argc, argv);
    if (app::isImportCommand(argc, argv)) return app::runImportCommand(argc, argv);
    // "Open with Beat Kitchen": the files are imported first; the game starts unless another copy
    // of it already runs on the data folder.
    std::vector<char*> args(argv, argv + argc);
    if (app::isOpenCommand(argc, argv)) {
        bool startGame = true;
        const int status = app::runOpenCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, startGame);
        if (!startGame) return status;
        args.resize(1);  // the game as the desktop starts it
        argc = 1;
        argv = args.data();
    }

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
