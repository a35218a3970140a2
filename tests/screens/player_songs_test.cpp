// The player's own songs in the song list: after the packaged ones with stateIDs counted on, free,
// marked as theirs; a damaged list of theirs leaves the packaged songs showing and says which file;
// and their stage seeds, which stay put when another of their songs is removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "screens/SongProfile.h"
#include "songimport/UserSongs.h"

namespace fs = std::filesystem;

namespace {

// Points the assets path at the source tree and the data path at a temporary folder, then reads
// the merged song list back from disk. Each test writes the player's list first, since
// readAllSongProfiles works from what is in the data folder when it is called. The packaged list
// is read separately to find the index where the player's songs begin.
class PlayerSongsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
        // The process id in the name keeps test processes that run side by side out of each
        // other's folder.
        data = fs::temp_directory_path() / ("bk-player-songs-" + std::to_string(::getpid()));
        // A folder left behind under the same process id would bring in old lists, so it is
        // cleared before use as well as after.
        fs::remove_all(data);
        fs::create_directories(data);
        engine::Paths::setDataDir(data);
    }
    void TearDown() override { fs::remove_all(data); }

    // Each call replaces the whole list, so a song is removed by writing the list again without
    // it. The file name "user_two" gets the display name "Mine user_two".
    void writeList(const std::vector<std::string>& fileNames) {
        std::vector<songimport::UserSong> songs;
        for (const std::string& f : fileNames) {
            songimport::UserSong s;
            s.fileName = f;
            s.name = "Mine " + f;
            s.difficulty = "Normal";
            songs.push_back(s);
        }
        songimport::writeUserSongList({data}, songs);
    }

    fs::path data;
};

TEST_F(PlayerSongsTest, ThePlayersSongsFollowOursFreeAndMarked) {
    writeList({"user_one", "user_two"});
    const SongListReadResult all = readAllSongProfiles();
    ASSERT_TRUE(all.ok());
    const size_t packaged = readPackagedSongProfiles().songs.size();
    // Fatal, because the checks below index up to packaged + 1.
    ASSERT_EQ(all.songs.size(), packaged + 2);
    for (size_t i = 0; i < all.songs.size(); ++i) {
        // Positions below the packaged count are ours and the rest are the player's: user_one sits
        // at packaged and user_two at packaged + 1.
        const SongProfile& s = *all.songs[i];
        EXPECT_EQ(s.stateID, static_cast<int>(i)) << "stateID is the position in the whole list";
        EXPECT_EQ(s.isPlayerSong(), i >= packaged);
    }
    const SongProfile& mine = *all.songs[packaged + 1];
    EXPECT_EQ(mine.fileName, "user_two");
    EXPECT_EQ(mine.name, "Mine user_two");
    EXPECT_TRUE(mine.canPlay) << "the player's songs are free";
    EXPECT_EQ(mine.difficulty, Quillon::Data::Difficulty::Normal);
    EXPECT_EQ(mine.location, SongLocation::PlayerSongs);
}

TEST_F(PlayerSongsTest, ADamagedListOfTheirsLeavesOurSongsAndNamesTheFile) {
    engine::LogCapture log;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the read below. The text stops before its closing brace and bracket, so it cannot parse as
    // JSON.
    std::ofstream(data / "user_songs.json") << "[{\"fileName\": \"user_one\"";
    const SongListReadResult all = readAllSongProfiles();
    EXPECT_EQ(all.songs.size(), readPackagedSongProfiles().songs.size());
    ASSERT_EQ(all.errors.size(), 1u);
    // The returned error has to hold the full path, while the log only needs the file's name.
    EXPECT_NE(all.errors[0].find((data / "user_songs.json").string()), std::string::npos) << all.errors[0];
    EXPECT_TRUE(log.contains("user_songs.json"));
    size_t kept = 0;
    // rfind with position 0 can match only at the start, which makes this a prefix test. Each
    // match adds 1 to the count.
    for (const auto& entry : fs::directory_iterator(data))
        kept += entry.path().filename().string().rfind("user_songs.json.damaged-", 0) == 0;
    EXPECT_EQ(kept, 1u) << "the damaged list is kept aside";
}

TEST_F(PlayerSongsTest, OurSongsAreSeededByPositionTheirsByTheirOwnName) {
    writeList({"user_one", "user_two", "user_three"});
    const SongListReadResult before = readAllSongProfiles();
    const size_t packaged = readPackagedSongProfiles().songs.size();
    for (size_t i = 0; i < packaged; ++i) EXPECT_EQ(before.songs[i]->stageSeed(), before.songs[i]->stateID);
    // Kept as a plain number, to be compared after the list is rewritten. user_three is the third
    // of the player's songs here, at packaged + 2.
    const int seedOfThree = before.songs[packaged + 2]->stageSeed();
    EXPECT_NE(seedOfThree, before.songs[packaged + 1]->stageSeed());
    EXPECT_GE(seedOfThree, 0);
    // Removing a song before it moves its position, never its layout.
    writeList({"user_two", "user_three"});
    const SongListReadResult after = readAllSongProfiles();
    // With user_one gone, user_three moves from packaged + 2 to packaged + 1. Its stateID drops by
    // one and its seed must not.
    ASSERT_EQ(after.songs[packaged + 1]->fileName, "user_three");
    EXPECT_EQ(after.songs[packaged + 1]->stateID, before.songs[packaged + 2]->stateID - 1);
    EXPECT_EQ(after.songs[packaged + 1]->stageSeed(), seedOfThree);
}

}  // namespace
