// beat-kitchen import on the command line, run as a player runs it: the stages and the chart's
// figures printed, the song in the list, a second import of the same music found, a cleaned name;
// a refused file (exit 1, the reason naming it) and usage mistakes (exit 2); and import --check.
// The beat tracker's library is not among those the game loads at start.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/songimport/synth_music.h"

namespace fs = std::filesystem;

namespace {

struct CommandRun {
    int status;
    std::string output;  // stdout and stderr
};

CommandRun run(const std::string& args, const std::string& environment = "") {
    const std::string command = environment + " " + std::string(BK_GAME_EXE) + " " + args + " 2>&1";
    CommandRun r{0, ""};
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bk-import-command-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        songimport::MonoAudio audio = synth::silence(30);
        synth::addClicks(audio, 100, 0.6, 29.5);
        synth::writeWav(dir / "beat.wav", audio);
        data = "--data-dir '" + (dir / "data").string() + "'";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string data;
};

// The beat tracker (and the media libraries it brings) is loaded by the first import, not by
// every start of the game: the libraries the executable needs at start do not include it.
TEST_F(ImportCommandTest, TheGameStartsWithoutTheBeatTrackerLibrary) {
    const CommandRun needed = run("", "LD_TRACE_LOADED_OBJECTS=1");
    ASSERT_EQ(needed.status, 0) << needed.output;
    EXPECT_NE(needed.output.find("libSDL2"), std::string::npos) << needed.output;
    EXPECT_EQ(needed.output.find("libaubio"), std::string::npos) << needed.output;
    EXPECT_EQ(needed.output.find("libavcodec"), std::string::npos) << needed.output;
}

TEST_F(ImportCommandTest, ImportsPrintingEachStageAndTheFiguresThenFindsItAgain) {
    const CommandRun r = run("import '" + (dir / "beat.wav").string() + "' --name 'Beat/One\\x' " + data);
    ASSERT_EQ(r.status, 0) << r.output;
    size_t at = 0;
    for (const char* stage : {"read...", "analyse...", "chart...", "pack..."}) {
        const size_t found = r.output.find(stage, at);
        EXPECT_NE(found, std::string::npos) << stage << " in order:\n" << r.output;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_NE(r.output.find("added \"Beat One x\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("100.0 beats a minute"), std::string::npos) << r.output;
    for (const char* difficulty : {"SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"})
        EXPECT_NE(r.output.find(difficulty), std::string::npos) << r.output;
    std::ifstream list(dir / "data/user_songs.json");
    const auto songs = nlohmann::json::parse(list);
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0]["name"], "Beat One x");

    const CommandRun again = run("import '" + (dir / "beat.wav").string() + "' " + data);
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.output.find("is already in your songs"), std::string::npos) << again.output;

    // The sync of that chart against its music, and against music it was not made for.
    const std::string bin = (dir / "data/songs" / (songs[0]["fileName"].get<std::string>() + ".bin")).string();
    const CommandRun check = run("import --check '" + bin + "' '" + (dir / "beat.wav").string() + "'");
    ASSERT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("SuperHard"), std::string::npos) << check.output;
    songimport::MonoAudio other = synth::silence(30);
    synth::addClicks(other, 100, 0.9, 29.5);  // the same beat, 300 ms later
    synth::writeWav(dir / "late.wav", other);
    const CommandRun late = run("import --check '" + bin + "' '" + (dir / "late.wav").string() + "'");
    ASSERT_EQ(late.status, 0);
    auto figure = [](const std::string& text, const std::string& difficulty) {
        const size_t line = text.find("  " + difficulty + " ");
        const size_t notes = text.find("notes", line);
        return std::stod(text.substr(notes + 5));
    };
    EXPECT_LT(figure(check.output, "Normal"), 10.0) << check.output;
    EXPECT_GT(figure(late.output, "Normal"), 250.0) << late.output;
}

TEST_F(ImportCommandTest, RefusedMusicAndUsageMistakesSayWhy) {
    synth::writeWav(dir / "quiet.wav", synth::silence(25));
    const CommandRun quiet = run("import '" + (dir / "quiet.wav").string() + "' " + data);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.output.find((dir / "quiet.wav").string() + " is silent"), std::string::npos) << quiet.output;
    EXPECT_FALSE(fs::exists(dir / "data/user_songs.json"));

    struct Mistake {
        const char* args;
        const char* says;
    };
    for (const Mistake& m : std::vector<Mistake>{{"import", "import needs a music file"},
                                                  {"import a.mp3 b.mp3", "takes one music file"},
                                                  {"import a.mp3 --speed 2", "unknown option --speed"},
                                                  {"import a.mp3 --name", "--name needs a value"},
                                                  {"import --check a.bin", "--check needs FILE.bin and MUSIC"},
                                                  {"import --check a.bin b.mp3 --midi c.mid", "--check takes"}}) {
        const CommandRun r = run(m.args);
        EXPECT_EQ(r.status, 2) << m.args;
        EXPECT_NE(r.output.find(m.says), std::string::npos) << m.args << "\n" << r.output;
    }
}

}  // namespace
