// The game's command line as a user meets it: every value that cannot be used is refused before
// anything starts, with one line on stderr naming the option and what it accepts, exit status
// 2, and nothing created or written; usable lines run; --version and --help answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/app/game_process.h"

namespace fs = std::filesystem;

namespace {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bk-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }

    // Every file and folder below dir, so a test can see that nothing was added.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bk_test::GameRun run(const std::string& args) const { return bk_test::runGameProcess(args, dir.string() + ".err"); }

    fs::path dir;
};

int shippedSongCount() {
    std::ifstream in(std::string(BK_SOURCE_DIR) + "/assets/songs.json");
    const auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_array() ? static_cast<int>(j.size()) : 0;
}

}  // namespace

TEST_F(CommandLine, UnusableValuesAreRefusedBeforeAnythingStarts) {
    // Fixtures: a two-song assets folder, one whose song list is damaged, a folder that is not
    // an assets folder, and input scripts good and bad.
    fs::create_directories(dir / "two-songs");
    write("two-songs/songs.json", R"([{"fileName": "a"}, {"fileName": "b"}])");
    fs::create_directories(dir / "damaged");
    write("damaged/songs.json", "[{");
    fs::create_directories(dir / "not-assets");
    write("plain.txt", "text");
    write("not-json.json", "nope");
    write("bad-event.json", R"([{"t": 1, "type": "sideways"}])");
    write("no-time.json", R"([{"type": "down"}])");
    write("ads-fill.json", R"({"rewarded_video": {"fill": 2}})");
    write("ads-key.json", R"({"interstitial": {"close_after": 3}})");
    const std::vector<std::string> before = listing();

    const std::string last = std::to_string(shippedSongCount() - 1);
    const std::string difficulties = "one of SuperEasy, Easy, Normal, Advanced, SuperHard";
    const std::string seconds = "a number of seconds, 0 or more";
    const std::string frames = "a whole number of frames, 0 or more";
    const std::string shot = "TIME=FILE.png with TIME a number of seconds, 0 or more";
    const std::string script = "a readable JSON list of pointer events";
    const std::string assets = "an assets folder (one that holds songs.json)";
    const std::string report = "a file name in an existing folder";
    struct Case {
        std::string args;
        std::vector<std::string> mentions;  // each must be in the message
    };
    const Case cases[] = {
        // Songs: an index of the song list of the assets folder in use.
        {"--song 999", {"--song '999'", "there is no song 999", "from 0 to " + last}},
        {"--song " + std::to_string(shippedSongCount()), {"--song", "from 0 to " + last}},
        {"--song 4294967297", {"--song '4294967297'", "too large", "from 0 to " + last}},
        {"--song 99999999999999999999999", {"--song", "too large"}},
        {"--song -1", {"--song '-1'", "from 0 to " + last}},
        {"--song +1", {"--song '+1'", "from 0 to " + last}},
        {"--song 1.0", {"--song '1.0'", "from 0 to " + last}},
        {"--song 0x1", {"--song '0x1'", "from 0 to " + last}},
        {"--song one", {"--song 'one'", "from 0 to " + last}},
        {"--song ''", {"--song ''", "from 0 to " + last}},
        {"--assets " + path("two-songs") + " --song 2", {"--song '2'", "from 0 to 1", path("two-songs/songs.json")}},
        {"--assets " + path("damaged") + " --song 0", {"--song '0'", "which lists none", "not valid JSON"}},
        // Difficulties: the five names, and only with a song to apply to.
        {"--song 0 --difficulty Nonsense", {"--difficulty 'Nonsense'", difficulties}},
        {"--song 0 --difficulty Expert", {"--difficulty 'Expert'", difficulties}},
        {"--song 0 --difficulty 'super easy'", {"--difficulty 'super easy'", difficulties}},
        {"--difficulty Easy", {"--difficulty", "without --song INDEX"}},
        // Time limits: finite, not negative, and whole frames that fit.
        {"--seconds nan", {"--seconds 'nan'", seconds}},
        {"--seconds inf", {"--seconds 'inf'", seconds}},
        {"--seconds -inf", {"--seconds '-inf'", seconds}},
        {"--seconds 1e999", {"--seconds '1e999'", seconds}},
        {"--seconds -1", {"--seconds '-1'", seconds}},
        {"--seconds ten", {"--seconds 'ten'", seconds}},
        {"--seconds 5s", {"--seconds '5s'", seconds}},
        {"--frames -1", {"--frames '-1'", frames}},
        {"--frames 1.5", {"--frames '1.5'", frames}},
        {"--frames ten", {"--frames 'ten'", frames}},
        {"--frames 99999999999999999999", {"--frames", "too large", frames}},
        // Screenshots: T=FILE with a usable time and a folder that exists.
        {"--screenshot nowhere.png", {"--screenshot 'nowhere.png'", shot}},
        {"--screenshot nan=" + path("a.png"), {"--screenshot", shot}},
        {"--screenshot inf=" + path("a.png"), {"--screenshot", shot}},
        {"--screenshot -1=" + path("a.png"), {"--screenshot", shot}},
        {"--screenshot =" + path("a.png"), {"--screenshot", shot}},
        {"--screenshot 1=", {"--screenshot '1='", shot}},
        {"--screenshot 1=" + path("no-folder/a.png"), {"--screenshot", "no-folder does not exist", shot}},
        {"--screenshot 1=" + path("b.png") + " --screenshot 2=" + path("no-folder/c.png"), {"--screenshot '2=", shot}},
        // Scenes: a registered one; the message lists them.
        {"--scene nope", {"--scene 'nope'", "playfield", "screens-demo", "ui-gallery"}},
        {"--scene ''", {"--scene ''", "ui-gallery"}},
        // Input scripts: readable, and a list of events.
        {"--input " + path("missing.json"), {"--input", "cannot be read", "No such file", script}},
        {"--input " + path("not-json.json"), {"--input", "not a JSON array", script}},
        {"--input " + path("bad-event.json"), {"--input", "bad event", script}},
        {"--input " + path("no-time.json"), {"--input", "bad event", script}},
        {"--input " + path("not-assets"), {"--input", "is a folder", script}},
        // Console commands: T=COMMAND with a usable time and a command.
        {"--gm-exec adsfull", {"--gm-exec 'adsfull'", "TIME=COMMAND"}},
        {"--gm-exec =help", {"--gm-exec '=help'", "TIME=COMMAND"}},
        {"--gm-exec -1=help", {"--gm-exec '-1=help'", "TIME=COMMAND"}},
        {"--gm-exec nan=help", {"--gm-exec 'nan=help'", "TIME=COMMAND"}},
        {"--gm-exec '1= '", {"--gm-exec '1= '", "TIME=COMMAND"}},
        {"--gm-exec 1=help --gm-exec 2", {"--gm-exec '2'", "TIME=COMMAND"}},
        {"--gm=1", {"--gm takes no value"}},
        // Adverts: how the network answers, its settings file (read and checked whole: a file
        // that cannot be read or used is refused, with the reason), a banner's side.
        {"--ads maybe", {"--ads 'maybe'", "one of watch, fail, silent"}},
        {"--ads Watch", {"--ads 'Watch'", "one of watch, fail, silent"}},
        {"--ads-settings " + path("missing.json"), {"--ads-settings", "cannot be read", "No such file"}},
        {"--ads-settings " + path("not-json.json"), {"--ads-settings", "not JSON"}},
        {"--ads-settings " + path("ads-fill.json"), {"--ads-settings", "rewarded_video.fill must be from 0 to 1"}},
        {"--ads-settings " + path("ads-key.json"), {"--ads-settings", "unknown key interstitial.close_after"}},
        {"--ads-settings " + path("not-assets"), {"--ads-settings", "is a folder"}},
        {"--ads-banner left", {"--ads-banner 'left'", "top or bottom"}},
        // Folders.
        {"--assets " + path("missing"), {"--assets", "does not exist", assets}},
        {"--assets " + path("plain.txt"), {"--assets", "is not a folder", assets}},
        {"--assets " + path("not-assets"), {"--assets", "holds no songs.json", assets}},
        {"--assets ''", {"--assets ''", assets}},
        {"--data-dir " + path("plain.txt"), {"--data-dir", "is a file", "a folder"}},
        {"--report " + path("no-folder/r.json"), {"--report", "no-folder does not exist", report}},
        {"--report " + path("not-assets"), {"--report", "is a folder", report}},
        // The shape of the line itself.
        {"--bogus", {"unknown option '--bogus'", "--help"}},
        {"--bogus=1", {"unknown option '--bogus'"}},
        {"--sec 1", {"unknown option '--sec'"}},
        {"-x", {"unknown option '-x'"}},
        {"play", {"unexpected argument 'play'"}},
        {"--seconds", {"--seconds needs a value", seconds}},
        {"--seconds=", {"--seconds needs a value", seconds}},
        {"--song --autoplay", {"--song needs a value", "from 0 to " + last}},
        {"--report --autoplay", {"--report needs a value", report}},
        {"--headless=0", {"--headless takes no value"}},
        {"--autoplay=yes", {"--autoplay takes no value"}},
        {"--seconds 1 --seconds 2", {"--seconds was given more than once"}},
        {"--song 0 --song=1", {"--song was given more than once"}},
        // -- ends the options; the game takes no other arguments.
        {"-- --frames 2", {"unexpected argument '--frames'"}},
        // Every option is checked before --version or --help acts.
        {"--version --bogus", {"unknown option '--bogus'"}},
        {"--help --song 999", {"--song '999'"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each with its own data folder, and a report and a screenshot it must not write.
        const std::string data = path("data-" + std::to_string(n++));
        const bk_test::GameRun r =
            run("--headless " + c.args + (c.args.find("--data-dir") == std::string::npos ? " --data-dir " + data : ""));
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        ASSERT_FALSE(r.err.empty()) << c.args;
        EXPECT_EQ(r.err.rfind("beat-kitchen: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        for (const std::string& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << " in: " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args << ": " << r.out;
        EXPECT_FALSE(fs::exists(data)) << c.args << " created its data folder";
    }
    EXPECT_EQ(listing(), before) << "a refused line wrote something";
}

TEST_F(CommandLine, UsableLinesRunInBothSpellings) {
    write("script.json", R"([{"t": 0.05, "type": "down"}, {"t": 0.1, "type": "up"}])");
    write("ads.json", R"({"rewarded_video": {"fill": 0.5, "event_order": "closed_then_rewarded"}, "seed": 3})");
    const std::string lines[] = {
        "--headless --frames 2 --ads fail --ads-settings " + path("ads.json") + " --ads-banner top --data-dir " + path("d0"),
        "--headless --frames 2 --data-dir " + path("d1"),
        "--headless --frames=2 --data-dir=" + path("d2"),
        "--headless --seconds 0 --data-dir " + path("d3"),
        "--headless --seconds 0.2 --frames 100 --input " + path("script.json") + " --data-dir " + path("d4"),
        "--headless --song 0 --difficulty Normal --autoplay --frames 3 --report " + path("r.json") +
            " --data-dir " + path("d5"),
        "--headless --frames 2 --data-dir " + path("d7") + " --",
        "--headless --scene ui-gallery --frames 2 --screenshot 0=" + path("a.png") + " --screenshot=0.01=" +
            path("b.png") + " --assets " + std::string(BK_SOURCE_DIR) + "/assets --data-dir " + path("d6"),
    };
    for (const std::string& line : lines) {
        const bk_test::GameRun r = run(line);
        EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
    }
    EXPECT_TRUE(fs::exists(dir / "a.png"));
    EXPECT_TRUE(fs::exists(dir / "b.png"));
}

TEST_F(CommandLine, VersionAndHelp) {
    const bk_test::GameRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("beat-kitchen ") + BK_VERSION + "\n");

    const bk_test::GameRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.empty()) << help.err;
    for (const char* word : {"--headless", "--song", "--difficulty", "--autoplay", "--input", "--report", "--seconds",
                             "--frames", "--screenshot", "--assets", "--data-dir", "--scene", "--version", "--help",
                             // every developer scene
                             "playfield", "screens-demo", "ui-gallery",
                             // and the chart tools
                             "pack", "unpack", "notes"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    EXPECT_EQ(run("-h").out, help.out);
    // Help starts nothing.
    const bk_test::GameRun both = run("--help --song 0 --data-dir " + path("data"));
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, help.out);
    EXPECT_FALSE(fs::exists(dir / "data"));
    // Within 80 columns (of characters) everywhere.
    size_t start = 0;
    for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = help.out.substr(start, end - start);
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_LE(columns, 80) << line;
    }
    // A help or a version that cannot be written is a failure, and says why.
    for (const char* what : {"--help", "--version"}) {
        const bk_test::GameRun full = bk_test::runShell(what, ">/dev/full 2>&1");
        EXPECT_EQ(full.status, 1) << what;
        const bk_test::GameRun told = bk_test::runShell(what, "2>&1 >/dev/full");
        EXPECT_NE(told.out.find("cannot write to the standard output: No space left on device"), std::string::npos)
            << told.out;
    }
}

// A difficulty in any case is that difficulty, reported and kept under its one spelling: the
// replays of the three runs are one song's and one difficulty's.
TEST_F(CommandLine, DifficultyNamesInAnyCase) {
    for (const char* name : {"normal", "NORMAL", "Normal"}) {
        const bk_test::GameRun r = run("--headless --song 0 --difficulty " + std::string(name) + " --autoplay --report " +
                                       path("r.json") + " --data-dir " + path("d"));
        ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
        std::ifstream in(dir / "r.json");
        const auto report = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(report.is_object()) << name;
        EXPECT_EQ(report["difficulty"], "Normal") << name;
    }
    std::vector<std::string> replays;
    for (const auto& e : fs::directory_iterator(dir / "d/replays")) replays.push_back(e.path().filename().string());
    std::sort(replays.begin(), replays.end());
    ASSERT_EQ(replays.size(), 2u);
    EXPECT_NE(replays[0].find(".Normal.best.json"), std::string::npos) << replays[0];
    EXPECT_NE(replays[1].find(".Normal.last.json"), std::string::npos) << replays[1];
}

// An installed game (games/beat-kitchen beside share/beat-kitchen/assets, under any prefix) reads
// the installed assets, not the source tree's the build was made from.
TEST_F(CommandLine, AnInstalledGameReadsTheInstalledAssets) {
    fs::create_directories(dir / "prefix/games");
    fs::create_directories(dir / "prefix/share/beat-kitchen/assets");
    fs::copy_file(BK_GAME_EXE, dir / "prefix/games/beat-kitchen");
    write("prefix/share/beat-kitchen/assets/songs.json", R"([{"fileName": "a"}, {"fileName": "b"}, {"fileName": "c"}])");
    const std::string command = (dir / "prefix/games/beat-kitchen").string() + " --headless --song 3 2>" + path("err");
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    const std::string err = bk_test::readText(dir / "err");
    EXPECT_NE(err.find("from 0 to 2"), std::string::npos) << err;
    EXPECT_NE(err.find((dir / "prefix/share/beat-kitchen/assets/songs.json").string()), std::string::npos) << err;
}
