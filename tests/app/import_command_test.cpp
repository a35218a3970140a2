// beat-kitchen import on the command line, run as a player runs it: the stages and the chart's
// figures printed, the song in the list, a second import of the same music found, a cleaned name;
// a refused file (exit 1, the reason naming it) and usage mistakes (exit 2); and import --check.
// The beat tracker's library is not among those the game loads at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/game_process.h"
#include "engine/platform/FileLock.h"
#include "tests/songimport/synth_music.h"

namespace fs = std::filesystem;
using bk_test::GameRun;
using bk_test::runGameMerged;

namespace {

// Each test drives the built game through the shell with the `import` or `--open` arguments, then
// judges the exit status, the merged output and, where songs are kept, the `user_songs.json` the
// run left behind. The fixture gives them a fresh scratch folder with one synthetic track,
// `beat.wav`, and a ready-made `data` argument pointing at a data folder inside it. Runs within a
// test share that data folder, so later runs depend on what earlier ones imported.
class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. Tests within one
        // process reuse the same path, so it is emptied before each of them as well as after.
        dir = fs::temp_directory_path() / ("bk-import-command-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        songimport::MonoAudio audio = synth::silence(30);
        // 100 beats a minute puts the clicks 60 / 100 = 0.6 s apart, with the first one at 0.6 s.
        // The tempo and sync checks below rest on these figures.
        synth::addClicks(audio, 100, 0.6, 29.5);
        synth::writeWav(dir / "beat.wav", audio);
        // Quoted because it is pasted into a shell command. The folder itself is not created here,
        // so a list found in it was written by a run.
        data = "--data-dir '" + (dir / "data").string() + "'";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string data;
};

// The beat tracker (and the media libraries it brings) is loaded by the first import, not by
// every start of the game: the libraries the executable needs at start do not include it.
TEST_F(ImportCommandTest, TheGameStartsWithoutTheBeatTrackerLibrary) {
    // With this variable set, the dynamic loader lists the shared libraries the executable is
    // linked against and exits without running it. A library opened later at run time is not in
    // that list.
    const GameRun needed = bk_test::runShell("", "2>&1", "LD_TRACE_LOADED_OBJECTS=1");
    ASSERT_EQ(needed.status, 0) << needed.out;
    // Shows that a list was really printed; without it the two absence checks below would also
    // pass on empty output.
    EXPECT_NE(needed.out.find("libSDL2"), std::string::npos) << needed.out;
    EXPECT_EQ(needed.out.find("libaubio"), std::string::npos) << needed.out;
    EXPECT_EQ(needed.out.find("libavcodec"), std::string::npos) << needed.out;
}

// "--" ends the options: a file whose name starts with "-" imports.
TEST_F(ImportCommandTest, AFileNamedLikeAnOptionImportsAfterDashDash) {
    fs::copy_file(dir / "beat.wav", dir / "-odd-name.wav");
    // The environment slot comes first in the command line, so it can also carry a `cd`. The file
    // has to be named relative to its folder, since an absolute path would not start with "-".
    const GameRun r = bk_test::runShell("import " + data + " -- -odd-name.wav", "2>&1", "cd '" + dir.string() + "';");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("added \"-odd-name\""), std::string::npos) << r.out;
    // The same name without "--" is read as an option, which is a usage mistake (2) and not a
    // refused file (1).
    const GameRun refused = bk_test::runShell("import " + data + " -odd-name.wav", "2>&1", "cd '" + dir.string() + "';");
    EXPECT_EQ(refused.status, 2) << refused.out;
    // Every write to /dev/full fails for lack of space, so help that could not be printed has to
    // end in a failure status.
    EXPECT_EQ(bk_test::runShell("import --help", ">/dev/full 2>&1").status, 1);
}

TEST_F(ImportCommandTest, ImportsPrintingEachStageAndTheFiguresThenFindsItAgain) {
    // The single quotes keep the backslash from the shell, so the game receives Beat/One\x; both
    // separators become spaces, giving "Beat One x".
    const GameRun r = runGameMerged("import '" + (dir / "beat.wav").string() + "' --name 'Beat/One\\x' " + data);
    ASSERT_EQ(r.status, 0) << r.out;
    size_t at = 0;
    for (const char* stage : {"read...", "analyse...", "chart...", "pack..."}) {
        const size_t found = r.out.find(stage, at);
        EXPECT_NE(found, std::string::npos) << stage << " in order:\n" << r.out;
        // The next search starts from this stage, which is what checks the order. A missing stage
        // leaves the position alone, so the later ones are still looked for.
        at = found == std::string::npos ? at : found;
    }
    EXPECT_NE(r.out.find("added \"Beat One x\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("100.0 beats a minute"), std::string::npos) << r.out;
    for (const char* difficulty : {"SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"})
        EXPECT_NE(r.out.find(difficulty), std::string::npos) << r.out;
    std::ifstream list(dir / "data/user_songs.json");
    const auto songs = nlohmann::json::parse(list);
    // Stops the test here if the list is empty, because the entry at index 0 is read next.
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0]["name"], "Beat One x");

    // No --name this time, so the match cannot come from the song's stored name, "Beat One x".
    const GameRun again = runGameMerged("import '" + (dir / "beat.wav").string() + "' " + data);
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("is already in your songs"), std::string::npos) << again.out;

    // The sync of that chart against its music, and against music it was not made for.
    const std::string bin = (dir / "data/songs" / (songs[0]["fileName"].get<std::string>() + ".bin")).string();
    const GameRun check = runGameMerged("import --check '" + bin + "' '" + (dir / "beat.wav").string() + "'");
    ASSERT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("SuperHard"), std::string::npos) << check.out;
    songimport::MonoAudio other = synth::silence(30);
    synth::addClicks(other, 100, 0.9, 29.5);  // the same beat, 300 ms later
    synth::writeWav(dir / "late.wav", other);
    const GameRun late = runGameMerged("import --check '" + bin + "' '" + (dir / "late.wav").string() + "'");
    // A badly matching chart still exits with 0: the check reports its figures and leaves the
    // verdict to the reader.
    ASSERT_EQ(late.status, 0);
    auto figure = [](const std::string& text, const std::string& difficulty) {
        // The spaces on both sides keep "Easy" from matching inside "SuperEasy". The value is the
        // first number after the word "notes" on from there, so the difficulty must be present in
        // the output.
        const size_t line = text.find("  " + difficulty + " ");
        const size_t notes = text.find("notes", line);
        return std::stod(text.substr(notes + 5));
    };
    EXPECT_LT(figure(check.out, "Normal"), 10.0) << check.out;
    // The clicks are 600 ms apart, so a 300 ms shift is half a beat, as far from a click as a note
    // can get in either direction. The limits of 10 and 250 leave room for small detection errors.
    EXPECT_GT(figure(late.out, "Normal"), 250.0) << late.out;
}

TEST_F(ImportCommandTest, AFolderImportsEachOfItsMusicFilesWithALineEachAndASummary) {
    fs::create_directories(dir / "album");
    fs::copy_file(dir / "beat.wav", dir / "album" / "a beat.wav");
    songimport::MonoAudio audio = synth::silence(30);
    // A different tempo makes this different music, so it is added and not taken for the first
    // file again.
    synth::addClicks(audio, 120, 0.5, 29.5);
    synth::writeMp3(dir / "album" / "b faster.mp3", audio);
    std::ofstream(dir / "album" / "c broken.ogg") << "no music";
    std::ofstream(dir / "album" / "notes.txt") << "not music either";
    const GameRun r = runGameMerged("import '" + (dir / "album").string() + "' " + data);
    // One refused file is enough for status 1, even though the other two were added.
    EXPECT_EQ(r.status, 1) << "one file could not be added:\n" << r.out;
    EXPECT_NE(r.out.find("[1/3] " + (dir / "album" / "a beat.wav").string() + ": added \"a beat\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[2/3] " + (dir / "album" / "b faster.mp3").string() + ": added \"b faster\""), std::string::npos) << r.out;
    // The broken file counts among the three because of its extension; notes.txt is left out of
    // both the total and the output.
    EXPECT_NE(r.out.find("[3/3] " + (dir / "album" / "c broken.ogg").string() + ": not added: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 added, 0 already in your songs, 1 could not be added"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("notes.txt"), std::string::npos) << r.out;
    // Again, with the file as well: nothing is doubled.
    const GameRun again = runGameMerged("import '" + (dir / "album" / "a beat.wav").string() + "' '" +
                                        (dir / "album").string() + "' " + data);
    // The file named by itself is one, and the folder brings it again with "b faster.mp3": three
    // already known, while the broken file fails once more.
    EXPECT_NE(again.out.find("0 added, 3 already in your songs, 1 could not be added"), std::string::npos) << again.out;
    std::ifstream list(dir / "data/user_songs.json");
    EXPECT_EQ(nlohmann::json::parse(list).size(), 2u);
    fs::create_directories(dir / "empty");
    const GameRun none = runGameMerged("import '" + (dir / "empty").string() + "' " + data);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("holds no music files"), std::string::npos) << none.out;
}

// "Open with Beat Kitchen" while the game runs on the data folder (its lock held, here by this
// test): the files go into the player's list and the process ends without a second game.
TEST_F(ImportCommandTest, OpenWithImportsIntoTheRunningGamesListAndEnds) {
    // The runs below get no --data-dir, so the lock must lie in the folder the game derives from
    // XDG_DATA_HOME.
    const fs::path dataDir = dir / "xdg" / "beat-kitchen";
    fs::create_directories(dataDir);
    engine::FileLock running;
    int errnum = 0;
    ASSERT_TRUE(running.take(dataDir / engine::DataFolderLock::kFileName, 1.0, errnum));
    fs::create_directories(dir / "album");
    fs::copy_file(dir / "beat.wav", dir / "album" / "one.wav");
    // SDL's dummy video driver lets the game run without a display.
    const std::string env = "XDG_DATA_HOME='" + (dir / "xdg").string() + "' SDL_VIDEODRIVER=dummy";
    const GameRun r = bk_test::runShell("--open '" + (dir / "album").string() + "' '" + (dir / "beat.wav").string() + "'",
                                        "2>&1", env);
    EXPECT_EQ(r.status, 0) << r.out;
    // one.wav is a copy of beat.wav, so whichever is handled second is already in the list.
    EXPECT_NE(r.out.find("1 added, 1 already in your songs, 0 could not be added"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("shows them when its song list next opens"), std::string::npos) << r.out;
    std::ifstream list(dataDir / "user_songs.json");
    ASSERT_TRUE(list) << "the list is in the running game's data folder";
    EXPECT_EQ(nlohmann::json::parse(list).size(), 1u);
    const GameRun none = bk_test::runShell("--open '" + (dir / "album" / "missing.mp3").string() + "'", "2>&1", env);
    EXPECT_EQ(none.status, 1) << none.out;
    // Held until here so that both runs above find the data folder in use.
    running.release();
}

TEST_F(ImportCommandTest, RefusedMusicAndUsageMistakesSayWhy) {
    synth::writeWav(dir / "quiet.wav", synth::silence(25));
    const GameRun quiet = runGameMerged("import '" + (dir / "quiet.wav").string() + "' " + data);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.out.find((dir / "quiet.wav").string() + " is silent"), std::string::npos) << quiet.out;
    // A refused import must not leave even an empty list behind.
    EXPECT_FALSE(fs::exists(dir / "data/user_songs.json"));

    struct Mistake {
        const char* args;
        const char* says;
    };
    // The test creates none of these files, yet status 2 is expected: the arguments are judged
    // before any music is opened.
    for (const Mistake& m : std::vector<Mistake>{{"import", "import needs a music file"},
                                                  {"import a.mp3 b.mp3 --name x", "--name takes one music file only"},
                                                  {"import a.mp3 --speed 2", "unknown option --speed"},
                                                  {"import a.mp3 --name", "--name needs a value"},
                                                  {"import --check a.bin", "--check needs FILE.bin and MUSIC"},
                                                  {"import --check a.bin b.mp3 --midi c.mid", "--check takes"}}) {
        const GameRun r = runGameMerged(m.args);
        EXPECT_EQ(r.status, 2) << m.args;
        EXPECT_NE(r.out.find(m.says), std::string::npos) << m.args << "\n" << r.out;
    }
}

}  // namespace
