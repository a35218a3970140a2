// Reading the song list: the shipped file, damaged files and entries, and stateID as position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "screens/SongProfile.h"

using Quillon::Data::Difficulty;

TEST(SongProfileList, ShippedListReadsEveryEntryInOrder) {
    const auto result = readSongProfiles(std::filesystem::path(BK_SOURCE_DIR) / "assets/songs.json");
    ASSERT_TRUE(result.ok());
    ASSERT_GE(result.songs.size(), 3u);
    // stateID must equal the index in the returned list, so position i and stateID can stand in
    // for each other.
    for (size_t i = 0; i < result.songs.size(); ++i) {
        EXPECT_EQ(result.songs[i]->stateID, static_cast<int>(i));
        EXPECT_FALSE(result.songs[i]->fileName.empty());
        EXPECT_FALSE(result.songs[i]->name.empty());
    }
    EXPECT_EQ(result.songs[0]->fileName, "ode_to_joy");
    EXPECT_TRUE(result.songs[0]->canPlay);
}

TEST(SongProfileList, MissingOrDamagedFileGivesEmptyListAndNamesTheFile) {
    engine::LogCapture log;
    const auto dir = std::filesystem::temp_directory_path() / "bk_screens_songs";
    std::filesystem::create_directories(dir);
    const auto missing = readSongProfiles(dir / "nowhere.json");
    EXPECT_TRUE(missing.songs.empty());
    EXPECT_TRUE(log.contains("nowhere.json"));

    const auto truncated = dir / "truncated.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // read. One complete entry stands before the cut, and the list must still come back empty: a
    // broken document gives up its good entries too.
    std::ofstream(truncated) << R"([{"fileName": "a", "name": "A"}, {"fileName": )";
    const auto damaged = readSongProfiles(truncated);
    EXPECT_TRUE(damaged.songs.empty());
    ASSERT_FALSE(damaged.ok());
    EXPECT_NE(damaged.errors[0].find("truncated.json"), std::string::npos);

    // Valid JSON, but the outermost value is an object where the list is expected, so nothing is
    // read from it.
    EXPECT_TRUE(parseSongProfiles(R"({"fileName": "a"})", "object.json").songs.empty());
}

TEST(SongProfileList, BadEntriesAreLeftOutAndPositionsCloseUp) {
    engine::LogCapture log;
    // Six elements go in and four are refused: one without a fileName, one whose fileName is a
    // path, one with an unknown difficulty and a bare number. That leaves two songs and four
    // errors.
    const auto result = parseSongProfiles(R"([
        {"fileName": "first", "name": "First", "stateID": 0, "canPlay": true, "difficulty": "Advanced"},
        {"name": "No file"},
        {"fileName": "../../etc/passwd", "name": "Sneaky"},
        {"fileName": "odd", "difficulty": "Impossible"},
        42,
        {"fileName": "second", "stateID": 5, "difficulty": 4}
    ])", "songs.json");
    ASSERT_EQ(result.songs.size(), 2u);
    EXPECT_EQ(result.errors.size(), 4u);
    EXPECT_EQ(result.songs[0]->difficulty, Difficulty::Advanced);
    EXPECT_EQ(result.songs[1]->fileName, "second");
    EXPECT_EQ(result.songs[1]->name, "second");  // no name: the file name stands in
    EXPECT_EQ(result.songs[1]->stateID, 1);      // its position, not the 5 written
    // A difficulty may be written as a name, as in the first entry, or as a number: 4 reads as
    // SuperHard.
    EXPECT_EQ(result.songs[1]->difficulty, Difficulty::SuperHard);
    EXPECT_FALSE(result.songs[1]->canPlay);
    // The message counts entries from 0 by their place in the file, so entry 1 is the second
    // element, whatever was left out before it.
    EXPECT_TRUE(log.contains("songs.json: entry 1 has no fileName"));
    EXPECT_TRUE(log.contains("not a plain base name"));
}
