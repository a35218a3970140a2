// beat-kitchen import MUSIC [--midi SCORE.mid] [--name TITLE]: reads the music, finds its beats
// and onsets, charts the five difficulties, packs the chart and adds the song to the player's list
// in the data folder, printing each stage and the chart's figures. beat-kitchen import --check
// FILE.bin MUSIC: the sync figure of any chart against any music.
#include "app/ImportCommand.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/ContentCommands.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/FileLock.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Platform.h"
#include "songimport/SongImport.h"

namespace app {
namespace {

// Turns a command line into songimport calls and prints what comes back. runImportCommand parses
// and checks the arguments, applies the folder overrides, expands folders into music files and
// then takes one of three paths: check, importOne or importMany. The overrides must be set before
// the import functions ask engine::Paths for the data folder. runOpenCommand reuses importMany and
// decides through startGame whether the game follows. songimport reports failure by exception:
// importMany catches it for each file, while check and importOne let it reach runImportCommand,
// which turns it into exit status 1.
std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Takes args[0] as the chart and args[1] as the music; runImportCommand has already made sure
// there are exactly two. The notes and sync_ms arrays run parallel to kChartLevels, and a level
// with zero notes prints "-" in place of a median.
int check(const std::vector<std::string>& args, std::ostream& out) {
    const songimport::SyncCheck c = songimport::checkChartSync(args[0], args[1]);
    out << "sync of " << args[0] << " against " << args[1] << " (median ms from each note to the nearest onset):\n";
    for (size_t i = 0; i < songimport::kChartLevels.size(); ++i)
        out << "  " << std::left << std::setw(10) << songimport::kChartLevels[i].name << std::right << std::setw(5)
            << c.notes[i] << " notes  " << (c.notes[i] ? fixed(c.sync_ms[i], 1) + " ms" : std::string("-")) << "\n";
    return 0;
}

// Gives eight digits, a hyphen and six digits, 15 characters plus the terminator, which the
// 32-byte buffer holds with room to spare.
std::string stampNow() {
    const std::tm now = engine::SystemClock::calendarTime();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    return stamp;
}

// One music file, with each stage and the chart's figures.
int importOne(const std::string& music, const std::optional<std::string>& score,
              const std::optional<std::string>& name, std::ostream& out) {
    songimport::ImportRequest request;
    request.musicPath = music;
    // An empty path stands for no score, and the report below tests for it again. runImportCommand
    // refuses an empty --midi or --name, so here an empty string can only mean that the option was
    // left out.
    request.scorePath = score.value_or("");
    request.name = name.value_or("");
    request.paths.dataDir = engine::Paths::dataDir();
    request.stamp = stampNow();
    std::string lastStage;
    const songimport::ImportResult r = songimport::importSong(request, [&](const char* stage, double) {
        // Repeated calls for the same stage are dropped: stages A, A, B print two lines. As
        // lastStage is a std::string, this compares text and not pointers. The std::endl below
        // flushes, so a stage's name shows while its work is still going on.
        if (stage == lastStage) return;
        lastStage = stage;
        out << stage << "..." << std::endl;
    });
    if (!r.listWarning.empty()) out << "warning: " << r.listWarning << "\n";
    // A song the player already has counts as success, but it returns before the length, tempo and
    // level figures are printed.
    if (r.alreadyImported) {
        out << "\"" << r.song.name << "\" is already in your songs (" << r.song.fileName << ")\n";
        return 0;
    }
    out << "added \"" << r.song.name << "\" as " << r.song.fileName << ": " << fixed(r.length_sec, 1) << " s, "
        << fixed(r.bpm, 1) << " beats a minute";
    if (!request.scorePath.empty()) out << ", score aligned at " << fixed(r.score_offset_sec, 3) << " s";
    out << "\n";
    for (const songimport::LevelFigures& f : r.levels)
        out << "  " << std::left << std::setw(10) << f.name << std::right << std::setw(5) << f.targets << " targets "
            << std::setw(4) << f.holds << " holds  " << fixed(f.per_beat, 2) << " a beat  sync " << fixed(f.sync_ms, 1)
            << " ms\n";
    out << "files in " << request.paths.songsDir().string() << ", list " << request.paths.listFile().string() << "\n";
    return 0;
}

// Several files, or the music files of folders: a line for each as it is done, then a summary.
// Exit status 1 when any could not be added (the others are added all the same).
struct ImportCounts {
    size_t added = 0, known = 0, failed = 0;
};

// Each file ends in exactly one of the three tallies, so added + known + failed equals
// files.size(). The counts pointer may be null; when given, it is filled after the loop whether or
// not files failed.
int importMany(const std::vector<std::string>& files, std::ostream& out, std::ostream& err, ImportCounts* counts = nullptr) {
    size_t added = 0, known = 0, failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string counter = "[" + std::to_string(i + 1) + "/" + std::to_string(files.size()) + "] ";
        songimport::ImportRequest request;
        request.musicPath = files[i];
        request.paths.dataDir = engine::Paths::dataDir();
        request.stamp = stampNow();
        // The try sits inside the loop so that an exception costs only its own file. The reason
        // goes to out with the other lines, and err gets just the total at the end.
        try {
            const songimport::ImportResult r = songimport::importSong(request);
            if (!r.listWarning.empty()) out << counter << "warning: " << r.listWarning << "\n";
            if (r.alreadyImported) {
                ++known;
                out << counter << files[i] << ": \"" << r.song.name << "\" is already in your songs" << std::endl;
            } else {
                ++added;
                out << counter << files[i] << ": added \"" << r.song.name << "\" (" << fixed(r.length_sec, 1) << " s, "
                    << fixed(r.bpm, 1) << " beats a minute)" << std::endl;
            }
        } catch (const std::exception& e) {
            ++failed;
            out << counter << files[i] << ": not added: " << e.what() << std::endl;
        }
    }
    out << added << " added, " << known << " already in your songs, " << failed << " could not be added\n";
    if (counts) *counts = {added, known, failed};
    if (failed) err << "beat-kitchen import: " << failed << " of " << files.size() << " files could not be added\n";
    return failed ? 1 : 0;
}

}  // namespace

const char* importCommandUsage() {
    return "Your own music:\n"
           "  beat-kitchen import MUSIC [--midi SCORE.mid] [--name TITLE] [--data-dir DIR]\n"
           "                                        chart a music file (MP3, OGG Vorbis,\n"
           "                                        FLAC, WAV) and add it to your songs\n"
           "                                        (--midi: chart that score's melody\n"
           "                                        instead); put -- before a file whose\n"
           "                                        name starts with -\n"
           "  beat-kitchen import MUSIC|FOLDER ...  several files, or every music file of a\n"
           "                                        folder: a line for each, then a summary\n"
           "  beat-kitchen import --check FILE.bin MUSIC\n"
           "                                        a chart's sync against a music file\n"
           "                                        (median ms, by an onset detector other\n"
           "                                        than the charter's)\n";
}

bool isOpenCommand(int argc, char** argv) { return argc >= 2 && std::string(argv[1]) == "--open"; }

// startGame begins true and turns false in two cases: the data folder has a problem, or another
// copy holds its lock.
int runOpenCommand(const std::vector<std::string>& paths, std::ostream& out, bool& startGame) {
    startGame = true;
    if (paths.empty()) return 0;
    if (const std::string problem = engine::Paths::dataDirProblem(); !problem.empty()) {
        out << "beat-kitchen: " << problem << "\n";
        startGame = false;
        return 1;
    }
    std::vector<std::string> music;
    for (const std::string& p : paths) {
        try {
            for (std::string& m : songimport::musicFilesFor(p)) music.push_back(std::move(m));
        } catch (const std::exception& e) {
            // A path that cannot be expanded is reported and skipped while the rest go on. It does
            // not reach importMany, so counts.failed leaves it out.
            out << p << ": " << e.what() << "\n";
        }
    }
    ImportCounts counts;
    // With no music found, importMany is not run: counts stays at zero and the status is 1.
    // Passing out twice puts the failure total in the same stream as the lines for each file.
    const int status = music.empty() ? 1 : importMany(music, out, out, &counts);
    out << std::flush;
    // Asked after the import, which can take a while, so the answer tells whether a game is
    // running now and not when the import began.
    const bool running =
        engine::FileLock::heldByAnyone(engine::Paths::dataDir() / engine::DataFolderLock::kFileName);
    if (!running) return status;  // the game starts and shows them in its song list
    startGame = false;
    // Another copy runs on this data folder: the songs are in its list file (written under the
    // list's lock), and it reads them when its song list next opens.
    std::string news = "Added to your songs: " + std::to_string(counts.added) + "; already there: " +
                       std::to_string(counts.known) + "; could not be added: " + std::to_string(counts.failed) + ".";
    // Replaces the tally, which would show only zeros here. The hint about the song list is added
    // only when there is a new song to see.
    if (music.empty()) news = "None of these is a music file the game can import.";
    else if (counts.added) news += "\nThe game that is running shows them when its song list next opens.";
    out << news << std::endl;
    engine::Platform::showInfoBox("Beat Kitchen", news);
    return status;
}

bool isImportCommand(int argc, char** argv) { return argc >= 2 && std::string(argv[1]) == "import"; }

int runImportCommand(int argc, char** argv) {
    // Keeps "import" as args[0]; the overload below skips that element before parsing.
    std::vector<std::string> args(argv + 1, argv + argc);
    return runImportCommand(args, std::cout, std::cerr);
}

int runImportCommand(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    // Read with CLI11 like the other commands: a wrong argument is a usage error (exit status 2).
    bool checking = false;
    // std::optional keeps an option that was left out apart from one given an empty value, which
    // is refused after parsing.
    std::optional<std::string> score, name, assets, dataDir;
    std::vector<std::string> files;
    CLI::App cli{"", "beat-kitchen import"};
    cli.set_help_flag("-h,--help", "print this help and exit");
    cli.allow_extras(true);  // reported below, by name
    cli.add_flag("--check", checking, "measure a chart's sync against a music file");
    cli.add_option("--midi", score, "chart this score's melody")->type_name("SCORE.mid");
    cli.add_option("--name", name, "the song's title")->type_name("TITLE");
    cli.add_option("--data-dir", dataDir, "the data folder whose songs to add to")->type_name("DIR");
    cli.add_option("--assets", assets, "read the content settings from another assets folder")
        ->type_name("DIR")
        ->check(contentAssetsFolder());
    cli.add_option("files", files, "MUSIC, or FILE.bin MUSIC with --check");
    auto usage = [&](const std::string& message) {
        err << "beat-kitchen import: " << message << "\n\n" << importCommandUsage();
        return 2;
    };
    // "--" ends the options, as in every GNU program: what follows is files, even "-a.mp3".
    std::vector<std::string> args(argsIn.begin() + (argsIn.empty() ? 0 : 1), argsIn.end());
    std::vector<std::string> afterOptions;
    // For import --name X -- -a.mp3, afterOptions becomes {-a.mp3} and args shrinks to {--name,
    // X}. The copy must come before the erase, which removes those elements and invalidates the
    // iterator. Only the first "--" is special; a second one would be taken as a file name.
    if (const auto dashes = std::find(args.begin(), args.end(), "--"); dashes != args.end()) {
        afterOptions.assign(dashes + 1, args.end());
        args.erase(dashes, args.end());
    }
    try {
        std::vector<std::string> rest(args.rbegin(), args.rend());  // read back to front
        cli.parse(rest);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to stand first or help would end
        // as a usage error. The flush forces buffered text out before the stream is tested, so a
        // failed write gives status 1.
        out << importCommandUsage() << std::flush;
        if (out) return 0;
        err << "beat-kitchen import: cannot write to the standard output\n";
        return 1;
    } catch (const CLI::ParseError& e) {
        std::string message = e.what();
        // Keeps what stands before the first colon: "--midi: 1 required SCORE.mid missing" becomes
        // "--midi needs a value".
        if (message.find("requires at least 1") != std::string::npos || message.find(" missing") != std::string::npos)
            message = message.substr(0, message.find(':')) + " needs a value";
        return usage(message);
    }
    // Cuts at "=" so that "--foo=3" is reported as "--foo". A lone "-" is not treated as an
    // option.
    for (const std::string& extra : cli.remaining())
        if (extra.size() > 1 && extra[0] == '-') return usage("unknown option " + extra.substr(0, extra.find('=')));
    // Joined only now, so these names bypass the parser and its option check. Appending keeps the
    // command line's order, which --check depends on: the chart first, then the music.
    files.insert(files.end(), afterOptions.begin(), afterOptions.end());
    if ((name && name->empty()) || (score && score->empty())) return usage(std::string(name ? "--name" : "--midi") + " needs a value");
    if (checking) {
        if (score || name) return usage("--check takes a chart and a music file only");
        if (files.size() != 2) return usage("--check needs FILE.bin and MUSIC");
    } else if (files.empty()) {
        return usage("import needs a music file or a folder");
    }
    try {
        if (assets) engine::Paths::setAssetsDir(*assets);
        if (dataDir) engine::Paths::setDataDir(*dataDir);
        if (checking) return check(files, out);
        std::vector<std::string> music;
        for (const std::string& f : files)
            for (std::string& m : songimport::musicFilesFor(f)) music.push_back(std::move(m));
        // True only when the sole argument expands to itself. A folder holding a single song also
        // gives one music file, but its path differs from the folder's, so it goes to importMany
        // and gets a summary.
        const bool one = files.size() == 1 && music.size() == 1 && music[0] == files[0];
        // Can be judged only after folders are expanded, yet it is still a usage mistake with
        // status 2, and nothing has been imported by then. It comes before the empty test, so an
        // empty folder with --name ends here.
        if (!one && (score || name)) return usage(std::string(score ? "--midi" : "--name") + " takes one music file only");
        if (music.empty()) {
            err << "beat-kitchen import: " << files[0] << " holds no music files (MP3, OGG Vorbis, FLAC or WAV)\n";
            return 1;
        }
        // importMany takes no score or title; the test above guarantees that none is lost on that
        // path.
        return one ? importOne(music[0], score, name, out) : importMany(music, out, err);
    } catch (const std::exception& e) {
        err << "beat-kitchen import: " << e.what() << "\n";
    }
    // Reached only from the catch above, since each path through the try returns.
    return 1;
}

}  // namespace app
