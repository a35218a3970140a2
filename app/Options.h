// The game's command line: parsing, checking and the --help text. What it gives is one typed
// value, Options, which the program's start hands to every part of the game steered from the
// command line (runGame in Run.cpp); nothing else reads the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/NoteData.h"
#include "devtools/CommandLineCommands.h"
#include "scenes/Scenes.h"
#include "sdk/ads/AdSettings.h"

namespace app {

struct Screenshot {
    double time_sec;
    std::string path;
};

// --drop T=FILE: a file dropped onto the window at game time T.
struct TimedDrop {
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

    // ---- a run steered from the command line
    std::optional<int> song;                               // --song: start it at once
    std::optional<Quillon::Data::Difficulty> difficulty;  // --difficulty of that song
    bool autoplay = false;
    bool firstRunHint = false;  // --first-run-hint: a headless run shows it too
    std::string inputFile;   // --input: scripted pointer events (empty: none)
    std::string reportFile;  // --report (empty: none)
    std::vector<TimedDrop> drops;
    std::string deviceId;                 // --device-id: the one a data folder without one takes
    std::optional<int64_t> startTime_ms;  // --start-time of a headless run's clock (Unix ms)

    // ---- adverts
    std::optional<sdk::ads::Answer> ads;         // --ads, over the answer of --ads-settings
    std::optional<sdk::ads::AdSettings> adsSettings;
    std::optional<scenes::BannerSide> adsBanner;

    // ---- developer
    bool gm = false;  // the GM console shown whatever the build settings say
    std::vector<Brantle::GMConsole::TimedCommand> gmExec;
};

// Reads and checks the whole command line before anything starts. On a value that cannot be
// used returns none and sets error to one line naming the option and what it accepts.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
// The --help text: every option, grouped, and every developer scene.
std::string usage();
// "beat-kitchen 1.2.3", for --version.
std::string versionLine();

// Help text fit into `width` columns (of characters, not bytes): a longer line is broken at a
// space, its continuation indented like the text after the line's option column (two or more
// spaces after the first word), or like the line itself.
std::string fitToColumns(const std::string& text, size_t width = 80);

// Writes text to stdout and makes sure it got there (a full disk, a closed pipe): 0, or 1 with
// the reason on stderr, as "program: ...".
int printOut(const std::string& text, const char* program);

}  // namespace app
