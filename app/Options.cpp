// The game's command line: read with CLI11 and checked whole before anything starts, so a value
// that cannot be used is a usage error (one line naming the option and what it accepts, exit
// status 2) instead of a run that quietly plays something else.
//
// Adding an option is one block in kOptions below:
//
//     {"--fullscreen", nullptr, Group::Window, "fill the screen instead of a window",
//      [](Reading& r, const std::string&) { r.options.fullscreen = true; return true; }},
//
//   name        "--name"; the value is given as "--name VALUE" or "--name=VALUE"
//   value       what --help calls the value ("FILE.json"), or nullptr for a plain flag
//   group       the --help section it is listed in
//   help        its --help line
//   take        checks one given value and keeps what app/ needs of it in r.options; returns
//               false to refuse it (r.why may say why, e.g. the file's own error)
//   accepts     what a usable value looks like, for the refusal ("a number of seconds, 0 or
//               more"); a function of the Reading when it depends on the assets folder
//   repeatable  true when it may be given more than once (each value is kept, in order)
//   needs       another option it is meaningless without ("--song" for --difficulty)
//
// Every value lands typed in Options, which the program's start hands to the parts of the game
// steered from the command line; nothing reads the raw command line after this. Blocks are
// checked in table order, so a check may rely on the options above it (--song reads the song
// list of the --assets folder). A sub-command of the executable (notes, pack, unpack) is a row
// of the command table in ContentCommands.cpp.
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>

#include "content/NoteData.h"
#include "devtools/CommandLineCommands.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Paths.h"
#include "sdk/ads/AdSettings.h"
#include "sdk/analytics/EventStore.h"
#include "scenes/Scenes.h"
#include "screens/SongProfile.h"

#ifndef BK_VERSION
#define BK_VERSION "0.0.0"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;

// The command line being read: the options so far, and what the checks look up once.
struct Reading {
    Options options;
    std::string why;  // set by a check that refuses a value for a reason of its own

    // The song list of the assets folder in use (--assets, else the one the game would find).
    const SongListReadResult& songList();
    const fs::path& songListFile();
    size_t playerSongs = 0;  // of songList(), the player's own (at its end)

private:
    std::optional<SongListReadResult> _songs;
    fs::path _songListFile;
};

enum class Group { Run, Folders, Developer };

struct OptionSpec {
    const char* name;
    const char* value;
    Group group;
    const char* help;
    bool (*take)(Reading& r, const std::string& value);
    std::string (*accepts)(Reading& r) = nullptr;
    bool repeatable = false;
    const char* needs = nullptr;
};

// Runs `work` with the engine log kept off stderr and returns the errors it logged, so that a
// refused value gets one message with the cause folded in.
std::string quietErrors(const std::function<void()>& work) {
    static int depth = 0;
    std::string errors;
    if (depth++ == 0) engine::Log::setEchoToStderr(false);
    const int id = engine::Log::addListener([&](const engine::LogMessage& m) {
        if (m.level != engine::LogLevel::Error) return;
        errors += (errors.empty() ? "" : "; ") + std::string(m.text);
    });
    work();
    engine::Log::removeListener(id);
    if (--depth == 0) engine::Log::setEchoToStderr(true);
    return errors;
}

const fs::path& Reading::songListFile() {
    if (_songListFile.empty()) {
        quietErrors([&] {
            _songListFile =
                (options.assetsDir.empty() ? engine::Paths::assetsDir() : fs::path(options.assetsDir)) / "songs.json";
        });
    }
    return _songListFile;
}

const SongListReadResult& Reading::songList() {
    if (!_songs) {
        quietErrors([&] {
            _songs = readSongProfiles(songListFile());
            // Then the player's own songs of the data folder in use (--data-dir is read first), as
            // the game lists them; a damaged list of theirs is left for the game to deal with.
            const fs::path data = options.dataDir.empty() ? engine::Paths::dataDirWithoutMaking() : fs::path(options.dataDir);
            SongListReadResult own = readPlayerSongProfilesIn(data, static_cast<int>(_songs->songs.size()), false);
            playerSongs = own.songs.size();
            for (auto& song : own.songs) _songs->songs.push_back(std::move(song));
        });
    }
    return *_songs;
}

// A whole number written plainly: digits only (no sign, spaces or 0x), at most `max`.
std::optional<long> wholeNumber(const std::string& text, long max, std::string& why) {
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || text[0] < '0' || text[0] > '9' || end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range || n > max) {
        why = "too large";
        return std::nullopt;
    }
    if (ec != std::errc()) return std::nullopt;
    return n;
}

// A finite number of seconds, 0 or more ("20", "1.5", "2e-3").
std::optional<double> seconds(const std::string& text) {
    double s = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), s);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(s) || s < 0)
        return std::nullopt;
    return s == 0 ? 0.0 : s;  // no -0
}

// A calendar time in UTC, "2026-03-01T10:00:00Z" or "2026-03-01" (midnight), from 1970 to
// 9999, as milliseconds since the Unix epoch.
std::optional<int64_t> utcTime_ms(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    const bool dateOnly = text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3;
    const bool full = !dateOnly && (text.size() == 19 || (text.size() == 20 && text.back() == 'Z')) &&
                      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) == 6;
    if ((!dateOnly && !full) || used != (dateOnly ? 10 : 19) || y < 1970 || y > 9999) return std::nullopt;
    if (!std::all_of(text.begin(), text.begin() + used, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == 'T'; }))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    const std::time_t t = ::timegm(&tm);
    // timegm carries an out-of-range field over (February 30 becomes March 2): refuse those.
    std::tm back{};
    if (t < 0 || !::gmtime_r(&t, &back) || back.tm_year != y - 1900 || back.tm_mon != mo - 1 || back.tm_mday != d ||
        back.tm_hour != h || back.tm_min != mi || back.tm_sec != sec)
        return std::nullopt;
    return static_cast<int64_t>(t) * 1000;
}

// A file the game will write: its folder must exist, and it must not be a folder itself.
bool writableFileName(Reading& r, const std::string& text) {
    if (text.empty()) return false;
    const fs::path path(text);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        r.why = text + " is a folder";
        return false;
    }
    const fs::path folder = path.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        r.why = "the folder " + folder.string() + " does not exist";
        return false;
    }
    return true;
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

std::vector<std::string> difficultyNames() {
    std::vector<std::string> names;
    for (int i = 0; i < static_cast<int>(Quillon::Data::Difficulty::NUM_TYPE); ++i)
        names.emplace_back(Quillon::Data::difficultyName(static_cast<Quillon::Data::Difficulty>(i)));
    return names;
}

// Every scene --scene can open, in the order the game registers them.
std::vector<std::string> sceneNames() {
    scenes::registerScenes();
    return engine::SceneManager::registeredScenes();
}

// The scenes made for developers (everything but the game's own boot and main scenes).
std::vector<std::string> developerSceneNames() {
    std::vector<std::string> names = sceneNames();
    std::erase_if(names, [](const std::string& n) { return n == scenes::kBootScene || n == scenes::kMainScene; });
    return names;
}

const OptionSpec kOptions[] = {
    // ---- Folders (first: the checks below read the assets folder in use)
    {"--assets", "DIR", Group::Folders,
     "the assets folder (default: assets/ beside the executable, else\n"
     "the installed share/beat-kitchen/assets, else the source tree's)",
     [](Reading& r, const std::string& v) {
         r.why = v.empty() ? "" : engine::Paths::assetsFolderProblem(v);
         r.options.assetsDir = v;
         return !v.empty() && r.why.empty();
     },
     [](Reading&) -> std::string { return "an assets folder (one that holds songs.json)"; }},
    {"--data-dir", "DIR", Group::Folders,
     "where saves and settings live (default: $XDG_DATA_HOME/beat-kitchen,\n"
     "else ~/.local/share/beat-kitchen)",
     [](Reading& r, const std::string& v) {
         std::error_code ec;
         if (fs::exists(v, ec) && !fs::is_directory(v, ec)) r.why = v + " is a file";
         r.options.dataDir = v;
         return !v.empty() && r.why.empty();
     },
     [](Reading&) -> std::string { return "a folder (made when missing)"; }},

    // ---- Runs: headless or in a window
    {"--headless", nullptr, Group::Run, "no window or audio device; 1/60 s of game time per frame",
     [](Reading& r, const std::string&) { return r.options.headless = true; }},
    {"--song", "INDEX", Group::Run, "start that song at once (0 is the first of the song list)",
     [](Reading& r, const std::string& v) {
         const auto& list = r.songList();
         const auto n = wholeNumber(v, std::numeric_limits<int>::max(), r.why);
         if (n && *n >= static_cast<long>(list.songs.size())) r.why = "there is no song " + v;
         if (n && r.why.empty()) r.options.song = static_cast<int>(*n);
         return n && r.why.empty();
     },
     [](Reading& r) -> std::string {
         const auto& list = r.songList();
         const std::string file = r.songListFile().string();
         if (list.songs.empty())
             return "a song of " + file + ", which lists none" + (list.ok() ? "" : " (" + list.errors.front() + ")");
         return "a song index from 0 to " + std::to_string(list.songs.size() - 1) + " (the songs of " + file +
                (r.playerSongs ? ", then " + std::to_string(r.playerSongs) + " of your own" : std::string()) + ")";
     }},
    {"--difficulty", "NAME", Group::Run, "the difficulty of that song (default: the song list's)",
     [](Reading& r, const std::string& v) {
         r.options.difficulty = Quillon::Data::difficultyFromName(v);
         return r.options.difficulty.has_value();
     },
     [](Reading&) { return "one of " + join(difficultyNames()); }, false, "--song"},
    {"--autoplay", nullptr, Group::Run, "a perfect player: press and release on each target's best time",
     [](Reading& r, const std::string&) { return r.options.autoplay = true; }},
    {"--first-run-hint", nullptr, Group::Run,
     "show the how-to-play card before the first song in a headless run too\n(a window shows it until it has been seen)",
     [](Reading& r, const std::string&) { return r.options.firstRunHint = true; }},
    {"--input", "FILE.json", Group::Run,
     "scripted pointer events at frame times:\n[{\"t\": 1.25, \"type\": \"down\"}, ...]\n"
     "(also \"move\", \"keydown\"/\"keyup\" with \"key\", \"wheel\" with \"dy\")",
     [](Reading& r, const std::string& v) {
         if (v.empty()) return false;
         std::error_code ec;
         if (fs::is_directory(v, ec)) {
             r.why = v + " is a folder";
             return false;
         }
         if (std::ifstream probe(v); !probe) {
             r.why = v + " cannot be read: " + std::error_code(errno, std::generic_category()).message();
             return false;
         }
         bool loaded = false;
         r.why = quietErrors([&] { loaded = engine::ScriptedInput::loadFile(v); });
         engine::ScriptedInput::clear();  // the run loads it again when it starts
         r.options.inputFile = v;
         return loaded;
     },
     [](Reading&) -> std::string {
         return "a readable JSON list of pointer events such as [{\"t\": 1.25, \"type\": \"down\"}]";
     }},
    {"--report", "FILE.json", Group::Run,
     "the final state, score, coins and every judged input,\nwritten when the run ends",
     [](Reading& r, const std::string& v) {
         r.options.reportFile = v;
         return writableFileName(r, v);
     },
     [](Reading&) -> std::string { return "a file name in an existing folder"; }},
    {"--device-id", "ID", Group::Run,
     "the analytics device id a data folder without one takes (default: a\nrandom one; headless "
     "00000000-0000-4000-8000-000000000001)",
     [](Reading& r, const std::string& v) {
         r.options.deviceId = v;
         return sdk::analytics::EventStore::validDeviceId(v);
     },
     [](Reading&) -> std::string { return "1 to 64 letters, digits, '-', '_' or '.'"; }},
    {"--start-time", "TIME", Group::Run,
     "the calendar time (UTC) a headless run's clock starts at\n(default 2026-01-01T00:00:00Z)",
     [](Reading& r, const std::string& v) {
         r.options.startTime_ms = utcTime_ms(v);
         return r.options.startTime_ms.has_value();
     },
     [](Reading&) -> std::string { return "a UTC time such as 2026-03-01T10:00:00Z, or a day such as 2026-03-01"; },
     false, "--headless"},
    {"--seconds", "S", Group::Run, "stop after S seconds of frame time (the clock of --input;\na pause does not stop it)",
     [](Reading& r, const std::string& v) {
         r.options.seconds = seconds(v);
         return r.options.seconds.has_value();
     },
     [](Reading&) -> std::string { return "a number of seconds, 0 or more (such as 20 or 1.5)"; }},
    {"--frames", "N", Group::Run, "stop after N frames (with --seconds: whichever comes first)",
     [](Reading& r, const std::string& v) {
         r.options.frames = wholeNumber(v, std::numeric_limits<long>::max(), r.why);
         return r.options.frames.has_value();
     },
     [](Reading&) -> std::string { return "a whole number of frames, 0 or more"; }},
    {"--screenshot", "T=FILE.png", Group::Run, "save the frame at game time T (repeatable)",
     [](Reading& r, const std::string& v) {
         const auto eq = v.find('=');
         if (eq == std::string::npos) return false;
         const auto t = seconds(v.substr(0, eq));
         if (!t || !writableFileName(r, v.substr(eq + 1))) return false;
         r.options.screenshots.push_back({*t, v.substr(eq + 1)});
         return true;
     },
     [](Reading&) -> std::string { return "TIME=FILE.png with TIME a number of seconds, 0 or more (such as 2.5=shot.png)"; },
     true},
    {"--drop", "T=FILE", Group::Run,
     "drop FILE onto the window at game time T, as the desktop does when\na file is dropped on it (repeatable)",
     [](Reading& r, const std::string& v) {
         const auto eq = v.find('=');
         if (eq == std::string::npos || !seconds(v.substr(0, eq)) || eq + 1 >= v.size()) return false;
         std::error_code ec;
         if (!fs::exists(v.substr(eq + 1), ec)) r.why = v.substr(eq + 1) + " does not exist";
         if (r.why.empty()) r.options.drops.push_back({*seconds(v.substr(0, eq)), v.substr(eq + 1)});
         return r.why.empty();
     },
     [](Reading&) -> std::string { return "TIME=FILE with TIME a number of seconds, 0 or more (such as 5=song.mp3)"; },
     true},

    {"--ads", "MODE", Group::Run,
     "how the adverts answer: watch (they play to their end; headless,\nthey close by themselves), fail (every load and show\nfails), silent (the network never answers); default watch",
     [](Reading& r, const std::string& v) {
         r.options.ads = sdk::ads::answerFromName(v);
         return r.options.ads.has_value();
     },
     [](Reading&) -> std::string { return "one of watch, fail, silent"; }},
    {"--ads-settings", "FILE.json", Group::Run,
     "the local ad network's behaviour: fill, load latency, failure\ncodes, never answering, the order of a video's events",
     [](Reading& r, const std::string& v) {
         std::error_code ec;
         if (v.empty()) return false;
         if (fs::is_directory(v, ec)) {
             r.why = v + " is a folder";
             return false;
         }
         std::ifstream in(v, std::ios::binary);
         if (!in) {
             r.why = v + " cannot be read: " + std::error_code(errno, std::generic_category()).message();
             return false;
         }
         const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         r.options.adsSettings = sdk::ads::AdSettings::parse(text, r.why);
         return r.options.adsSettings.has_value();
     },
     [](Reading&) -> std::string {
         return "a readable JSON object such as {\"rewarded_video\": {\"fill\": 0}} (see the README)";
     }},
    {"--ads-banner", "SIDE", Group::Run, "ask for a banner advert at the top or bottom once adverts have started",
     [](Reading& r, const std::string& v) {
         if (v == "top") r.options.adsBanner = scenes::BannerSide::Top;
         if (v == "bottom") r.options.adsBanner = scenes::BannerSide::Bottom;
         return r.options.adsBanner.has_value();
     },
     [](Reading&) -> std::string { return "top or bottom"; }},

    // ---- Developer
    {"--gm", nullptr, Group::Developer,
     "show the GM console (the FPS box and \"Open GM\"), whatever the build\nsettings say",
     [](Reading& r, const std::string&) { return r.options.gm = true; }},
    {"--gm-exec", "T=COMMAND", Group::Developer,
     "run a GM console command at game time T, the result to the log\n(repeatable; also headless)",
     [](Reading& r, const std::string& v) {
         auto command = Brantle::GMConsole::parseTimedCommand(v);
         if (command) r.options.gmExec.push_back(std::move(*command));
         return command.has_value();
     },
     [](Reading&) -> std::string {
         return "TIME=COMMAND with TIME a number of seconds, 0 or more, and a console command (such as "
                "\"1=adsfull\")";
     },
     true},
    {"--scene", "NAME", Group::Developer, "open that scene instead of the game's boot scene",
     [](Reading& r, const std::string& v) {
         r.options.scene = v;
         const auto names = sceneNames();
         return std::find(names.begin(), names.end(), v) != names.end();
     },
     [](Reading&) { return "one of " + join(sceneNames()); }},
};

const char* groupTitle(Group g) {
    switch (g) {
        case Group::Run: return "Runs (headless, or in a window: each works in both)";
        case Group::Folders: return "Folders";
        case Group::Developer: return "Developer";
    }
    return "";
}

// The CLI11 application for kOptions; each option's given values are read back from it.
struct Parser {
    CLI::App cli{"Beat Kitchen: tap on the beat, feed the chef."};
    std::map<const CLI::Option*, const OptionSpec*> specOf;
    std::vector<std::pair<const OptionSpec*, CLI::Option*>> options;

    bool help = false, version = false;

    Parser() {
        cli.name("beat-kitchen");
        // Plain flags, acted on once the whole command line has been checked: "--version --bogus"
        // is a usage error like any other line with --bogus in it.
        cli.set_help_flag();
        cli.add_flag("-h,--help", help, "print this help and exit")->group("Options");
        cli.add_flag("--version", version, "print the version and exit")->group("Options");
        cli.allow_extras(true);  // reported below, with the option's name
        cli.get_formatter()->column_width(30);
        // Added to CLI11 group by group (the order --help lists them); checked in table order.
        for (const Group group : {Group::Run, Group::Folders, Group::Developer}) {
            for (const OptionSpec& spec : kOptions)
                if (spec.group == group) add(spec);
        }
        for (const OptionSpec& spec : kOptions) options.emplace_back(&spec, cli.get_option(spec.name));
        cli.footer(footer());
    }

    void add(const OptionSpec& spec) {
        CLI::Option* o = spec.value ? cli.add_option(spec.name, spec.help) : cli.add_flag(spec.name, spec.help);
        o->group(groupTitle(spec.group));
        if (spec.value) {
            o->type_name(spec.value)->allow_extra_args(false);
            if (spec.repeatable) o->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->expected(1, 1 << 20);
            else o->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
        } else {
            o->disable_flag_override();  // "--headless=0" would read as on
        }
        specOf[o] = &spec;
    }

    static std::string footer() {
        return "\nDeveloper scenes (--scene): " + join(developerSceneNames()) +
               "; the game's own: " + scenes::kBootScene + ", " + scenes::kMainScene +
               ".\nA value that cannot be used is refused before anything starts (exit status 2).\n"
               "Controls: left mouse button, a touch, or the Space, Z and X keys.";
    }

    static const OptionSpec* specFor(const std::string& name) {
        for (const OptionSpec& spec : kOptions)
            if (name == spec.name) return &spec;
        return nullptr;
    }

    // The option an error message of CLI11 is about ("--song: 1 required INDEX missing",
    // "headless was given a disallowed flag override").
    const OptionSpec* specNamedIn(const std::string& message) const {
        for (const OptionSpec& spec : kOptions) {
            const std::string bare = spec.name + 2;
            if (message.rfind(std::string(spec.name) + ":", 0) == 0 || message.rfind(bare + " ", 0) == 0) return &spec;
        }
        return nullptr;
    }

    std::string describe(const CLI::ParseError& e) const {
        const std::string message = e.what();
        const OptionSpec* spec = specNamedIn(message);
        if (!spec) return message;
        if (message.find("flag override") != std::string::npos) return std::string(spec->name) + " takes no value";
        if (message.find("At Most") != std::string::npos)
            return std::string(spec->name) + " was given more than once; give it once";
        Reading r;
        return std::string(spec->name) + " needs a value" + (spec->accepts ? ": " + spec->accepts(r) : "");
    }
};

}  // namespace

std::string versionLine() { return std::string("beat-kitchen ") + BK_VERSION; }

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Parser p;
    Reading r;
    // "--" ends the options, as in every GNU program; the game takes no other arguments, so
    // whatever follows it is refused by name.
    int optionsEnd = 1;
    while (optionsEnd < argc && std::string_view(argv[optionsEnd]) != "--") ++optionsEnd;
    if (optionsEnd + 1 < argc) {
        error = "unexpected argument '" + std::string(argv[optionsEnd + 1]) + "' (see --help)";
        return std::nullopt;
    }
    try {
        p.cli.parse(optionsEnd, argv);
    } catch (const CLI::ParseError& e) {
        error = p.describe(e);
        return std::nullopt;
    }
    // "--song --autoplay": CLI11 takes the next option for the value; it is a missing value.
    for (const auto& [spec, o] : p.options) {
        if (!spec->value) continue;
        for (const std::string& v : o->results()) {
            if (v.rfind("--", 0) != 0) continue;
            error = std::string(spec->name) + " needs a value: " + spec->accepts(r);
            return std::nullopt;
        }
    }
    if (const auto extra = p.cli.remaining(); !extra.empty()) {
        const std::string& first = extra.front();
        if (first.size() > 1 && first[0] == '-' && first != "--")
            error = "unknown option '" + first.substr(0, first.find('=')) + "' (see --help)";
        else
            error = "unexpected argument '" + first + "' (see --help)";
        return std::nullopt;
    }

    // Every value checked, in table order.
    for (const auto& [spec, o] : p.options) {
        if (o->count() == 0) continue;
        if (spec->needs && p.cli.get_option(spec->needs)->count() == 0) {
            const OptionSpec* needed = Parser::specFor(spec->needs);
            error = std::string(spec->name) + " has no effect without " + spec->needs +
                    (needed->value ? std::string(" ") + needed->value : "") + "; give both";
            return std::nullopt;
        }
        const std::vector<std::string> values = spec->value ? o->results() : std::vector<std::string>{""};
        for (const std::string& v : values) {
            r.why.clear();
            if (spec->take(r, v)) continue;
            error = std::string(spec->name) + " '" + v + "': " + (r.why.empty() ? "" : r.why + "; ") + "expected " +
                    spec->accepts(r);
            return std::nullopt;
        }
    }
    r.options.help = p.help;
    r.options.version = p.version;
    return r.options;
}

std::string usage() {
    Parser p;
    return p.cli.help();
}

namespace {

size_t columnsOf(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The byte offset of the last space at which the line can break within `width` columns, or npos.
size_t breakPoint(const std::string& line, size_t width, size_t indent) {
    size_t columns = 0, best = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (columns >= width) break;
        if (line[i] == ' ' && i > indent && line[i - 1] != ' ') best = i;
        ++columns;
    }
    return best;
}

}  // namespace

// Where the text of a line starts after its first column ("  --song INDEX      start ..."), or
// npos for a line without one.
size_t hangingIndent(const std::string& line, size_t width) {
    const size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos) return std::string::npos;
    const size_t gap = line.find("  ", lead);
    const size_t text_at = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
    return text_at != std::string::npos && text_at <= width * 6 / 10 ? text_at : std::string::npos;
}

std::string fitToColumns(const std::string& text, size_t width) {
    // Lines as paragraphs: a line indented to the text column of the one before continues it
    // (unless it is a sample, "[{...}]"), so a description broken by hand is broken again here.
    std::vector<std::string> lines;
    std::vector<size_t> indents;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t lead = line.find_first_not_of(' ');
        const bool continues = !lines.empty() && indents.back() != std::string::npos && lead == indents.back() &&
                               line[lead] != '[' && lines.back().back() != ':';
        if (continues) {
            lines.back() += " " + line.substr(lead);
            continue;
        }
        indents.push_back(hangingIndent(line, width));
        lines.push_back(std::move(line));
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const size_t lead = line.find_first_not_of(' ');
        const size_t indent = indents[i] != std::string::npos ? indents[i] : lead == std::string::npos ? 0 : lead;
        while (columnsOf(line) > width) {
            const size_t cut = breakPoint(line, width, indent);
            if (cut == std::string::npos) break;  // one word longer than the line: left whole
            out += line.substr(0, cut) + "\n";
            const size_t rest = line.find_first_not_of(' ', cut);
            line = std::string(indent, ' ') + (rest == std::string::npos ? "" : line.substr(rest));
        }
        out += line;
        if (i + 1 < lines.size()) out += '\n';
    }
    return out;
}

int printOut(const std::string& text, const char* program) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return 0;
    const int cause = errno;
    std::fprintf(stderr, "%s: cannot write to the standard output: %s\n", program,
                 cause ? std::strerror(cause) : "write error");
    return 1;
}

}  // namespace app
