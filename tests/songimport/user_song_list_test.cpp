// The player's song list file: written whole or not at all, a damaged list put aside with a clear
// error while its sound entries stay, removal taking the files with it, and names cleaned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "songimport/MusicFile.h"
#include "sdk/save/AtomicFile.h"
#include "songimport/UserSongs.h"

namespace fs = std::filesystem;
using namespace songimport;

namespace {

// Runs the song list functions against real files in a folder of each test's own, which SetUp
// makes afresh and TearDown deletes. The tests put a list in place, through writeUserSongList or
// as raw text, then judge the outcome by what readUserSongList returns and by which files are on
// disk. All of them reach those files through the shared paths member, so nothing lands outside
// the temporary folder.
class UserSongListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests running at the same time in separate
        // processes out of each other's folders.
        paths.dataDir = fs::temp_directory_path() / ("bk-user-songs-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of this name; its old list would
        // be read as this test's.
        fs::remove_all(paths.dataDir);
        fs::create_directories(paths.dataDir);
    }
    void TearDown() override { fs::remove_all(paths.dataDir); }

    static std::string text(const fs::path& p) {
        // Binary mode, because the results are compared byte for byte. A file that cannot be
        // opened gives an empty string, not an error.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static UserSong song(const std::string& fileName, const std::string& name) {
        UserSong s;
        s.fileName = fileName;
        s.name = name;
        // Derived from fileName, so each song has its own source and a mix-up between entries
        // shows.
        s.source = fileName + "-source";
        s.bpm = 120;
        s.length_sec = 61.5;
        return s;
    }

    // Only dataDir is set; the list, chart and music paths are all asked of this object.
    UserSongPaths paths;
};

TEST_F(UserSongListTest, AListWrittenReadsBackAndLeavesNoTemporaryFile) {
    writeUserSongList(paths, {song("user_a", "First"), song("user_b", "Second")});
    const UserSongListRead read = readUserSongList(paths, "t");
    EXPECT_TRUE(read.error.empty()) << read.error;
    // ASSERT, not EXPECT: the lines below index songs[1], which must exist.
    ASSERT_EQ(read.songs.size(), 2u);
    EXPECT_EQ(read.songs[1].fileName, "user_b");
    EXPECT_EQ(read.songs[1].name, "Second");
    EXPECT_EQ(read.songs[1].source, "user_b-source");
    EXPECT_DOUBLE_EQ(read.songs[1].length_sec, 61.5);
    EXPECT_FALSE(fs::exists(sdk::atomicTempPath(paths.listFile())));
    // No list yet is no songs and no error.
    fs::remove(paths.listFile());
    EXPECT_TRUE(readUserSongList(paths, "t").songs.empty());
    EXPECT_TRUE(readUserSongList(paths, "t").error.empty());
}

TEST_F(UserSongListTest, AWriteThatFailsKeepsTheOldListWhole) {
    writeUserSongList(paths, {song("user_a", "First")});
    const std::string before = text(paths.listFile());
    // The temporary file cannot be made (a folder is in its place): the write fails before it
    // touches the list itself.
    fs::create_directories(sdk::atomicTempPath(paths.listFile()));
    EXPECT_THROW(writeUserSongList(paths, {song("user_a", "First"), song("user_b", "Second")}), ImportError);
    EXPECT_EQ(text(paths.listFile()), before);
}

TEST_F(UserSongListTest, ADamagedListIsPutAsideWithItsSoundEntriesKept) {
    struct Case {
        const char* what;
        // Null stands for the deeply nested text, which is built in the loop.
        const char* text;
        // How many entries must survive the damage.
        size_t songs;
        const char* reason;
    };
    // Entries are counted from 0: in the path case entry 1 is dropped, and user_a and user_c
    // remain, so 2 songs.
    const std::vector<Case> cases = {
        {"not JSON", "[{\"fileName\": \"user_a\", \"name\": \"A\"", 0, "is not valid JSON"},
        {"not a list", "{\"fileName\": \"user_a\"}", 0, "is not a list of songs"},
        {"a path for a name", R"([{"fileName": "user_a"}, {"fileName": "../../settings.db"}, {"fileName": "user_c"}])", 2,
         "entry 1 has no usable fileName"},
        {"a repeated song", R"([{"fileName": "user_a"}, {"fileName": "user_a"}])", 1, "repeats user_a"},
        // Names that are not text: the songs stay, under their file names.
        {"a number for a name", R"([{"fileName": "user_a", "name": 7}, {"fileName": "user_b", "name": "B"}])", 2,
         "entry 0 has a name that is not text"},
        {"null and true for names", R"([{"fileName": "user_a", "name": null}, {"fileName": "user_b", "name": true}])",
         2, "entry 1 has a name that is not text"},
        {"nested too deep", nullptr, 0, "nests deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The kept copy has the same name in each case, so one left from the case before could
        // pass for this one's.
        fs::remove_all(paths.dataDir);
        fs::create_directories(paths.dataDir);
        // The brackets balance, so this is well-formed JSON and only its depth, 80000 against 256,
        // can be the reason.
        const std::string listText = c.text ? c.text : std::string(80000, '[') + std::string(80000, ']');
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the read.
        std::ofstream(paths.listFile()) << listText;
        const UserSongListRead read = readUserSongList(paths, "20260101-120000");
        EXPECT_EQ(read.songs.size(), c.songs);
        EXPECT_NE(read.error.find(paths.listFile().string()), std::string::npos) << read.error;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
        // Kept aside byte for byte and named in the error; the sound entries are the list now.
        const fs::path kept = paths.listFile().string() + ".damaged-20260101-120000";
        EXPECT_EQ(read.keptAs, kept);
        EXPECT_EQ(text(kept), listText);
        EXPECT_NE(read.error.find(kept.string()), std::string::npos);
        // A second read without an error shows that the first one also mended what is on disk, not
        // just its returned songs.
        const UserSongListRead again = readUserSongList(paths, "later");
        EXPECT_TRUE(again.error.empty()) << again.error;
        EXPECT_EQ(again.songs.size(), c.songs);
    }
}

TEST_F(UserSongListTest, RemovingASongTakesItsEntryAndItsFiles) {
    // SetUp makes only dataDir, and an ofstream creates no folders: without this the files below
    // would silently not be written.
    fs::create_directories(paths.songsDir());
    for (const char* name : {"user_a", "user_b"}) {
        std::ofstream(paths.chartFile(name)) << "chart";
        std::ofstream(paths.musicFile(name)) << "music";
    }
    writeUserSongList(paths, {song("user_a", "First"), song("user_b", "Second")});
    EXPECT_TRUE(removeUserSong(paths, "user_a", "t"));
    const UserSongListRead read = readUserSongList(paths, "t");
    ASSERT_EQ(read.songs.size(), 1u);
    EXPECT_EQ(read.songs[0].fileName, "user_b");
    EXPECT_FALSE(fs::exists(paths.chartFile("user_a")));
    EXPECT_FALSE(fs::exists(paths.musicFile("user_a")));
    EXPECT_TRUE(fs::exists(paths.musicFile("user_b")));
    EXPECT_FALSE(removeUserSong(paths, "user_a", "t")) << "a song not in the list";
}

TEST_F(UserSongListTest, NamesAreCleanedOfPathAndControlCharacters) {
    // Forbidden characters become spaces, runs of spaces shrink to one and the ends are trimmed;
    // if nothing is left, the name is "My song". The last case is 58 letters and two 2-byte
    // characters, 62 bytes: the second character goes whole, leaving 60.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"My Song", "My Song"},
        {"../../etc/passwd", ".. .. etc passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a b c d e f g h i"},
        {"line\nbreak\ttab\x01", "line break tab"},
        {"  spaced   out  ", "spaced out"},
        {"", "My song"},
        {"///", "My song"},
        {std::string(58, 'a') + "\xC3\xA9\xC3\xA9", std::string(58, 'a') + "\xC3\xA9"},  // whole characters only
    };
    for (const auto& [raw, clean] : cases) EXPECT_EQ(cleanSongName(raw), clean) << raw;
}

}  // namespace
