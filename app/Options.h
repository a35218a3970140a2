// The game's command line: parsing, checking and the --help text.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct Screenshot {
    double time_sec;
    std::string path;
};

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::vector<Screenshot> screenshots;
    std::string assetsDir;
    std::string dataDir;
    std::string scene;  // a scene to open instead of the boot scene (e.g. "ui-gallery")
    // Every option as given, for the parts of the game that read their own (--song, --report ...).
    std::vector<std::pair<std::string, std::string>> all;
};

// Reads and checks the whole command line before anything starts. On a value that cannot be
// used returns none and sets error to one line naming the option and what it accepts.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
// The --help text: every option, grouped, and every developer scene.
std::string usage();
// "beat-kitchen 1.2.3", for --version.
std::string versionLine();

}  // namespace app
