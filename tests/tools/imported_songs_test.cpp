// Our own eight songs imported as a player would import them (beat-kitchen import on their MP3s):
// every automatic chart finds the tempo the song was written at, lines up with the decoded music
// (median under 15 ms, measured by a detector other than the charter's), has a density per
// beat inside the range our shipped charts are held to, rising with the difficulty, and the
// perfect autoplayer finishes every difficulty with only PERFECT grades.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "app/ContentCommands.h"
#include "songimport/SongImport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Each catalogue song is imported by the real game executable into a data folder of its own, then
// autoplayed once per difficulty from a copy of that folder. Between the two, the imported chart
// is read inside the test process and measured for sync and for targets per beat. The catalogue
// supplies names, tempos and density ranges and is shared by the tests; the other files live in a
// temporary folder that the fixture makes and removes. The import must succeed first, because the
// later paths are built from the file name it returns.
constexpr double kMaxSyncMs = 15.0;

json readJson(const fs::path& path) {
    std::ifstream in(path);
    return json::parse(in);
}

const json& catalogue() {
    // Parsed on first use and kept until the program ends, so references into it stay valid for
    // callers.
    static const json value = readJson(fs::path(BK_SOURCE_DIR) / "tools/songs/catalogue.json");
    return value;
}

std::vector<std::string> songNames() {
    std::vector<std::string> names;
    for (const auto& song : catalogue()["songs"]) names.push_back(song["fileName"]);
    return names;
}

// Imports one of our songs into a data folder of its own through the command line, as a player
// would; returns its fileName, or "" with the command's output in `error`.
std::string importSong(const std::string& name, const fs::path& dataDir, std::string& error) {
    const fs::path mp3 = fs::path(BK_SOURCE_DIR) / "assets/songs" / (name + ".mp3");
    // The captured output goes beside the data folder (data.txt next to data), which keeps it out
    // of the folder being imported into.
    const fs::path out = dataDir.string() + ".txt";
    const std::string command = std::string(BK_GAME_EXE) + " import '" + mp3.string() + "' --data-dir '" +
                                dataDir.string() + "' > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    const std::string printed(std::istreambuf_iterator<char>(in), {});
    fs::remove(out);
    if (status != 0) {
        error = command + ":\n" + printed;
        return "";
    }
    // The folder held no songs before, so the last entry is the one just imported.
    return readJson(dataDir / "user_songs.json").back()["fileName"];
}

std::vector<double> laneZeroTimes(const fs::path& bin, const std::string& difficulty) {
    std::ostringstream out, err;
    // Runs inside the test process, so the JSON lands in a string and a failure becomes an
    // exception with the command's error text.
    if (app::runContentCommand({"notes", bin.string(), "--difficulty", difficulty}, out, err) != 0)
        throw std::runtime_error(err.str());
    std::vector<double> times;
    for (const auto& note : json::parse(out.str()))
        if (note["stringIndex"] == 0) times.push_back(note["timeAppear"]);
    return times;
}

class ImportedSong : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The song name and process id keep tests running side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("bk-imported-" + GetParam() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_P(ImportedSong, ChartsAreInSyncAtTheShippedDensitiesAndPlayPerfectly) {
    const std::string name = GetParam();
    std::string error;
    const std::string fileName = importSong(name, dir / "data", error);
    ASSERT_FALSE(fileName.empty()) << error;
    const fs::path bin = dir / "data/songs" / (fileName + ".bin");
    const fs::path mp3 = dir / "data/songs" / (fileName + ".mp3");
    const songimport::SyncCheck sync = songimport::checkChartSync(bin.string(), mp3.string());
    double beatSec = 0;
    for (const auto& song : catalogue()["songs"])
        if (song["fileName"] == name) beatSec = 60.0 / song["bpm"].get<double>();
    // The tempo the import found is the one the song was written at (not 2:3, 3:4 or 1:2 of it).
    EXPECT_NEAR(readJson(dir / "data/user_songs.json").back()["bpm"].get<double>(), 60.0 / beatSec, 0.5);

    std::ostringstream figures;
    double previous = 0;
    for (size_t i = 0; i < songimport::kChartLevels.size(); ++i) {
        const std::string difficulty = songimport::kChartLevels[i].name;
        SCOPED_TRACE(name + " " + difficulty);
        EXPECT_LT(sync.sync_ms[i], kMaxSyncMs);
        const std::vector<double> times = laneZeroTimes(bin, difficulty);
        ASSERT_GE(times.size(), 2u);
        const double density = static_cast<double>(times.size()) / ((times.back() - times.front()) / beatSec);
        const json& range = catalogue()["densityPerBeat"][difficulty];
        EXPECT_GE(density, range[0].get<double>());
        EXPECT_LE(density, range[1].get<double>());
        EXPECT_GE(density, previous) << "a harder difficulty has fewer targets per beat";
        previous = density;
        figures << " " << difficulty << " " << std::fixed << std::setprecision(1) << sync.sync_ms[i] << " ms "
                << std::setprecision(2) << density << "/beat;";

        // The perfect player, as `--song` picks the song: ours first, then the player's.
        const int index = static_cast<int>(songNames().size());
        const fs::path run = dir / ("run-" + difficulty);
        fs::create_directories(run);
        fs::copy(dir / "data", run / "data", fs::copy_options::recursive);
        const fs::path report = run / "report.json";
        const std::string command = std::string(BK_GAME_EXE) + " --headless --autoplay --song " + std::to_string(index) +
                                    " --difficulty " + difficulty + " --report '" + report.string() + "' --data-dir '" +
                                    (run / "data").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const json r = readJson(report);
        EXPECT_EQ(r["state"], "Finish");
        EXPECT_EQ(r["song"], fileName);
        int perfect = 0;
        for (const auto& j : r["judgments"]) {
            if (j["grade"] == "TICK") continue;
            EXPECT_EQ(j["grade"], "PERFECT") << "step " << j["step"];
            ++perfect;
        }
        EXPECT_EQ(perfect, r["targets"].get<int>());
    }
    std::cout << name << " imported: sync, density:" << figures.str() << "\n";
}

// The fileName becomes the test's suffix, so it must be unique and use only characters GoogleTest
// accepts in names.
INSTANTIATE_TEST_SUITE_P(OurSongs, ImportedSong, ::testing::ValuesIn(songNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
