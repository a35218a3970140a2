// Checks of the songs the game ships: the song list matches the catalogue of tools/songs/, every
// song's MP3 and chart are there, every difficulty's chart (read through `beat-kitchen notes`) has
// lane-0 targets at the expected density, inside the song and after its lead-in, and the notes line
// up with the onsets of the decoded MP3.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "app/ContentCommands.h"
#include "songimport/Onsets.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The shipped files are checked at two levels: the song list as a whole against the catalogue and
// the disk, then each song's charts against its own audio. For a song, the MP3 is decoded and its
// onsets found once, and those onsets then serve every difficulty. Each chart's lane-0 notes are
// reduced to a list of times, from which density and sync are worked out. Limits and tempos come
// from the catalogue, so changing it changes what passes.
const char* const kDifficulties[] = {"SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"};
constexpr double kShiftSec = 0.030;  // a chart this far off must fail the sync bound

json readJson(const fs::path& path) {
    std::ifstream in(path);
    // Without this check a missing file would show up only as a JSON parse error that does not
    // name it.
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return json::parse(in);
}

const json& catalogue() {
    static const json value = readJson(fs::path(BK_SOURCE_DIR) / "tools/songs/catalogue.json");
    return value;
}

fs::path songsDir() { return fs::path(BK_SOURCE_DIR) / "assets/songs"; }

std::vector<std::string> catalogueNames() {
    std::vector<std::string> names;
    for (const auto& song : catalogue()["songs"]) names.push_back(song["fileName"]);
    return names;
}

// Returns a reference into the catalogue's static value, so it outlives the call; an unknown name
// throws.
const json& catalogueSong(const std::string& fileName) {
    for (const auto& song : catalogue()["songs"])
        if (song["fileName"] == fileName) return song;
    throw std::runtime_error(fileName + " is not in the catalogue");
}

// The lane-0 notes of one difficulty, as `beat-kitchen notes FILE --difficulty NAME` prints them.
json laneZeroNotes(const fs::path& bin, const std::string& difficulty) {
    std::ostringstream out, err;
    int status = app::runContentCommand({"notes", bin.string(), "--difficulty", difficulty}, out, err);
    if (status != 0) throw std::runtime_error("notes failed on " + bin.string() + ": " + err.str());
    // Whole notes are kept, not just times, because the caller also needs each duration.
    json lane0 = json::array();
    for (const auto& note : json::parse(out.str()))
        if (note["stringIndex"] == 0) lane0.push_back(note);
    return lane0;
}

TEST(SongList, MatchesTheCatalogueAndShipsBothFilesOfEverySong) {
    const json list = readJson(fs::path(BK_SOURCE_DIR) / "assets/songs.json");
    const json& songs = catalogue()["songs"];
    // These stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(list.size(), 8u);
    ASSERT_EQ(list.size(), songs.size());
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i].dump());
        EXPECT_EQ(list[i]["fileName"], songs[i]["fileName"]);
        EXPECT_EQ(list[i]["name"], songs[i]["name"]);
        // Entries are numbered by position from zero: the third one must have stateID 2.
        EXPECT_EQ(list[i]["stateID"], static_cast<int>(i));
        EXPECT_EQ(list[i]["canPlay"], i < 3) << "the first three songs are free, the rest locked";
        EXPECT_TRUE(list[i]["difficulty"] == "Easy" || list[i]["difficulty"] == "Normal");
        for (const char* ext : {".bin", ".mp3"}) {
            fs::path file = songsDir() / (list[i]["fileName"].get<std::string>() + ext);
            // The size is asked only of a file that exists, since file_size throws on a missing
            // one.
            EXPECT_TRUE(fs::is_regular_file(file) && fs::file_size(file) > 0) << file;
        }
    }
}

TEST(SongList, AllSongFilesStayUnder25MB) {
    uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(songsDir()))
        if (entry.is_regular_file()) total += entry.file_size();
    // The megabytes are decimal, so the total must be below 25,000,000 bytes, subfolders included.
    EXPECT_LT(total, 25u * 1000 * 1000);
}

class ShippedSong : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedSong, EveryDifficultyIsDenseEnoughInsideTheSongAndInSyncWithTheAudio) {
    const std::string name = GetParam();
    const json& song = catalogueSong(name);
    const songimport::MonoAudio audio = songimport::decodeMp3((songsDir() / (name + ".mp3")).string());
    const double length_sec = audio.lengthSec();
    EXPECT_GE(length_sec, catalogue()["lengthSec"][0].get<double>());
    EXPECT_LE(length_sec, catalogue()["lengthSec"][1].get<double>());
    const std::vector<double> onsets = songimport::detectOnsets(audio);
    const double lead_in_sec = catalogue()["leadInSec"];
    const double max_sync_ms = catalogue()["maxSyncMs"];
    const double beat_sec = 60.0 / song["bpm"].get<double>();

    std::ostringstream figures;
    // Carries the last density forward, so kDifficulties must stay in order from easiest to
    // hardest; equal densities pass.
    double previous_density = 0.0;
    for (const char* difficulty : kDifficulties) {
        SCOPED_TRACE(name + " " + difficulty);
        const json notes = laneZeroNotes(songsDir() / (name + ".bin"), difficulty);
        ASSERT_GE(notes.size(), 2u);
        std::vector<double> times, shifted;
        for (const auto& note : notes) {
            double t = note["timeAppear"], held = note["duration"];
            EXPECT_GE(t, lead_in_sec);
            // A held note has to end inside the song too: one at 118 s held for 3 s fails in a
            // song of 120 s.
            EXPECT_LE(t + held, length_sec);
            times.push_back(t);
            shifted.push_back(t + kShiftSec);
        }
        // Both end notes count: four notes 0.5 s apart at 120 bpm span 1.5 s, or three beats, and
        // give 1.33 per beat. The two-note minimum above keeps the span from being that of a
        // single note.
        double density = static_cast<double>(times.size()) / ((times.back() - times.front()) / beat_sec);
        const json& range = catalogue()["densityPerBeat"][difficulty];
        EXPECT_GE(density, range[0].get<double>());
        EXPECT_LE(density, range[1].get<double>());
        EXPECT_GE(density, previous_density) << "a harder difficulty has fewer targets per beat";
        previous_density = density;

        // Onsets packed every 20 ms would leave any note within 10 ms of one, so a low figure
        // alone proves little. The shifted copy would then score low as well and fail its check.
        double sync_ms = songimport::syncFigureMs(times, onsets);
        EXPECT_LT(sync_ms, max_sync_ms);
        // The detector tells a chart in time from one 30 ms late: the figure above means something.
        EXPECT_GE(songimport::syncFigureMs(shifted, onsets), max_sync_ms);
        figures << " " << difficulty << " " << std::fixed << std::setprecision(1) << sync_ms;
    }
    std::cout << name << ": sync (median ms to nearest onset):" << figures.str() << "\n";
}

// The names are read from the catalogue while tests are registered, so a song added there gets its
// own test.
INSTANTIATE_TEST_SUITE_P(Songs, ShippedSong, ::testing::ValuesIn(catalogueNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
