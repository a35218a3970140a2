// Files left in the data folder by an outside hand must never stop the game from starting: a
// push message nested 30,000 levels deep waiting in messaging/inbox/ and a song list whose
// entry has a number for a name. Each start runs to its end; the message is set aside (so the
// next start does not meet it again) and the list is put aside with its song kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/game_process.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;

TEST(HostileStart, DamagedFilesInTheDataFolderNeverStopAStart) {
    bktest::TempDir dir;
    const fs::path data = dir / "data", inbox = data / "messaging" / "inbox";
    fs::create_directories(inbox);
    std::ofstream(inbox / "deep.json") << R"({"topic": "TestTopic", "data": {"d": )" << std::string(30000, '[')
                                        << std::string(30000, ']') << "}}";
    std::ofstream(data / "user_songs.json") << R"([{"fileName": "user_a", "name": 7}])";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // Past the boot screen's wait, when the song list is read, and past the inbox's first look.
        const bk_test::GameRun run = bk_test::runGameMerged("--headless --seconds 5 --data-dir " + data.string());
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_FALSE(fs::exists(inbox / "deep.json"));
        EXPECT_TRUE(fs::exists(inbox / "rejected" / "deep.json"));
        if (start == 0) {
            EXPECT_NE(run.out.find("deep.json is not a message (it nests deeper than 256 levels)"), std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find("entry 0 has a name that is not text"), std::string::npos) << run.out;
        }
    }
    const std::string list = bk_test::readText(data / "user_songs.json");
    EXPECT_NE(list.find("\"name\": \"user_a\""), std::string::npos) << "the song stays, under its file name\n" << list;
    int setAside = 0;
    for (const auto& entry : fs::directory_iterator(data))
        setAside += entry.path().filename().string().starts_with("user_songs.json.damaged-");
    EXPECT_EQ(setAside, 1);
}
