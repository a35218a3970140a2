// beat-kitchen import MUSIC [--midi SCORE.mid] [--name TITLE]: reads the music, finds its beats
// and onsets, charts the five difficulties, packs the chart and adds the song to the player's list
// in the data folder, printing each stage and the chart's figures. beat-kitchen import --check
// FILE.bin MUSIC: the sync figure of any chart against any music.
#include "app/ImportCommand.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <optional>

#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"
#include "songimport/SongImport.h"

namespace app {
namespace {

struct UsageError {
    std::string message;
};

std::optional<std::string> takeOption(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError{name + " needs a value"};
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return value;
    }
    return std::nullopt;
}

bool takeFlag(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        args.erase(args.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

int check(const std::vector<std::string>& args, std::ostream& out) {
    const songimport::SyncCheck c = songimport::checkChartSync(args[0], args[1]);
    out << "sync of " << args[0] << " against " << args[1] << " (median ms from each note to the nearest onset):\n";
    for (size_t i = 0; i < songimport::kChartLevels.size(); ++i)
        out << "  " << std::left << std::setw(10) << songimport::kChartLevels[i].name << std::right << std::setw(5)
            << c.notes[i] << " notes  " << (c.notes[i] ? fixed(c.sync_ms[i], 1) + " ms" : std::string("-")) << "\n";
    return 0;
}

int import(const std::vector<std::string>& args, const std::optional<std::string>& score,
           const std::optional<std::string>& name, std::ostream& out) {
    songimport::ImportRequest request;
    request.musicPath = args[0];
    request.scorePath = score.value_or("");
    request.name = name.value_or("");
    request.paths.dataDir = engine::Paths::dataDir();
    const std::tm now = engine::SystemClock::calendarTime();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    request.stamp = stamp;
    std::string lastStage;
    const songimport::ImportResult r = songimport::importSong(request, [&](const char* stage, double) {
        if (stage == lastStage) return;
        lastStage = stage;
        out << stage << "..." << std::endl;
    });
    if (!r.listWarning.empty()) out << "warning: " << r.listWarning << "\n";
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

}  // namespace

const char* importCommandUsage() {
    return "Your own music:\n"
           "  beat-kitchen import MUSIC [--midi SCORE.mid] [--name TITLE] [--data-dir DIR]\n"
           "                                           chart a music file (MP3, OGG Vorbis, FLAC, WAV)\n"
           "                                           and add it to your songs (--midi: chart that\n"
           "                                           score's melody instead)\n"
           "  beat-kitchen import --check FILE.bin MUSIC\n"
           "                                           a chart's sync against a music file (median ms)\n";
}

bool isImportCommand(int argc, char** argv) { return argc >= 2 && std::string(argv[1]) == "import"; }

int runImportCommand(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runImportCommand(args, std::cout, std::cerr);
}

int runImportCommand(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argsIn.begin() + (argsIn.empty() ? 0 : 1), argsIn.end());
    try {
        if (takeFlag(args, "--help")) {
            out << importCommandUsage();
            return 0;
        }
        const bool checking = takeFlag(args, "--check");
        if (auto assets = takeOption(args, "--assets")) engine::Paths::setAssetsDir(*assets);
        if (auto data = takeOption(args, "--data-dir")) engine::Paths::setDataDir(*data);
        const auto score = takeOption(args, "--midi");
        const auto name = takeOption(args, "--name");
        for (const std::string& a : args)
            if (a.size() > 1 && a[0] == '-') throw UsageError{"unknown option " + a};
        if (checking) {
            if (score || name) throw UsageError{"--check takes a chart and a music file only"};
            if (args.size() != 2) throw UsageError{"--check needs FILE.bin and MUSIC"};
            return check(args, out);
        }
        if (args.size() != 1) throw UsageError{args.empty() ? "import needs a music file" : "import takes one music file"};
        return import(args, score, name, out);
    } catch (const UsageError& e) {
        err << "beat-kitchen import: " << e.message << "\n\n" << importCommandUsage();
        return 2;
    } catch (const songimport::ImportError& e) {
        err << "beat-kitchen import: " << e.what() << "\n";
    } catch (const std::exception& e) {
        err << "beat-kitchen import: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace app
