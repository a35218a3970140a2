#include "app/Options.h"

#include <charconv>
#include <cstdlib>
#include <set>

namespace app {
namespace {

// Options that take a value, and plain flags. Game options (--song, --difficulty, --autoplay,
// --input, --report) are checked here and read by the game through engine::CommandLine.
const std::set<std::string> kValued = {"--frames", "--seconds", "--screenshot", "--assets", "--data-dir",
                                       "--scene",  "--song",    "--difficulty", "--input",  "--report"};
const std::set<std::string> kFlags = {"--headless", "--autoplay", "--help", "-h"};

bool toDouble(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

bool toLong(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (kFlags.count(arg)) {
            o.all.emplace_back(arg.substr(arg.find_first_not_of('-')), "");
            if (arg == "--headless") o.headless = true;
            if (arg == "--help" || arg == "-h") o.help = true;
            continue;
        }
        if (!kValued.count(arg)) {
            error = "unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        o.all.emplace_back(arg.substr(2), value);
        if (arg == "--frames") {
            long n = 0;
            if (!toLong(value, n) || n < 0) { error = "--frames needs a whole number, not '" + value + "'"; return std::nullopt; }
            o.frames = n;
        } else if (arg == "--seconds") {
            double s = 0;
            if (!toDouble(value, s) || s < 0) { error = "--seconds needs a number, not '" + value + "'"; return std::nullopt; }
            o.seconds = s;
        } else if (arg == "--screenshot") {
            const auto eq = value.find('=');
            double t = 0;
            if (eq == std::string::npos || !toDouble(value.substr(0, eq), t) || eq + 1 >= value.size()) {
                error = "--screenshot needs TIME=FILE.png, not '" + value + "'";
                return std::nullopt;
            }
            o.screenshots.push_back({t, value.substr(eq + 1)});
        } else if (arg == "--assets") {
            o.assetsDir = value;
        } else if (arg == "--data-dir") {
            o.dataDir = value;
        } else if (arg == "--scene") {
            o.scene = value;
        } else if (arg == "--song") {
            long n = 0;
            if (!toLong(value, n) || n < 0) { error = "--song needs a song index, not '" + value + "'"; return std::nullopt; }
        }
    }
    return o;
}

const char* usage() {
    return R"(Beat Kitchen: tap on the beat, feed the chef.

Usage:
  beat-kitchen [options]                          play in a window
  beat-kitchen --headless [options]               the same game without window or audio device
      --song INDEX [--difficulty NAME]            start that song at once
      --autoplay                                  a perfect player
      --input FILE.json                           scripted pointer events: [{"t": 1.25, "type": "down"}, ...]
      --report FILE.json                          final state, score, coins and every judged input
  Options for both:
      --seconds S | --frames N                    stop after that much game time or that many frames
      --screenshot T=FILE.png                     save the frame at game time T (repeatable)
      --scene NAME                                open that scene instead of the boot scene (ui-gallery)
      --data-dir DIR                              where saves and settings live
                                                  (default $XDG_DATA_HOME/beat-kitchen or ~/.local/share/beat-kitchen)
      --assets DIR                                the packaged assets folder (default: assets/ beside the
                                                  executable, else the source tree's)

Controls: left mouse button, a touch, or the Space, Z and X keys.
)";
}

}  // namespace app
