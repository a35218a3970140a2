// What an outside hand can do must never stop the game from starting or from ending:
//   - files left in the data folder: a push message nested 30,000 levels deep waiting in
//     messaging/inbox/ and a song list whose entry has a number for a name. Each start runs to
//     its end; the message is set aside (so the next start does not meet it again) and the list
//     is put aside with its song kept;
//   - servers on 127.0.0.1 that never answer (the remote configuration) or drip the bytes of
//     the advert pictures (with a password in their folder's URL): a headless run waits for
//     each transfer at most 2 s at the frame it is due on, so --seconds still ends it, no log
//     line shows the password, and a stop signal ends it at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/app/game_process.h"
#include "tests/engine/store_fixtures.h"
#include "tests/utils/download_fixture.h"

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

namespace {

// The packaged assets with the build settings pointing at the servers.
fs::path assetsWithServers(const fs::path& dir, const std::string& remoteConfig, const std::string& creatives) {
    const fs::path source = fs::path(BK_SOURCE_DIR) / "assets", assets = dir / "assets";
    fs::create_directories(assets / "BuildGame");
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().filename() != "BuildGame") fs::create_symlink(e.path(), assets / e.path().filename());
    fs::copy_file(source / "BuildGame/Secrets.json", assets / "BuildGame/Secrets.json");
    nlohmann::json settings = nlohmann::json::parse(bk_test::readText(source / "BuildGame/BuildSetting.json"));
    settings["remote_config_url"] = remoteConfig;
    settings["ads_creatives_url"] = creatives;
    std::ofstream(assets / "BuildGame/BuildSetting.json") << settings.dump(2);
    return assets;
}

}  // namespace

TEST(HostileStart, ServersThatNeverAnswerOrDripCannotHoldAHeadlessRun) {
    bktest::DownloadServer server;
    ASSERT_TRUE(server.ok());
    server.set("/config.json", bktest::DownloadServer::Answer::stalled());
    for (const char* poster : {"greensleeves", "jingle_bells", "lullaby", "mountain_king", "oh_susanna"})
        server.set(std::string("/creatives/poster_") + poster + ".svg",
                   bktest::DownloadServer::Answer::slow(std::string(4000, ' '), 2, 1000));
    bktest::TempDir dir;
    const std::string folder = server.url("/creatives");
    const fs::path assets =
        assetsWithServers(dir.path(), server.url("/config.json"), "http://kitchen:s3cret@" + folder.substr(7));
    // A locked song's video, whose poster is drawn (a screenshot) while it drips.
    const std::vector<std::string> args = {
        "--headless", "--autoplay", "--ads", "watch", "--input",
        (fs::path(BK_SOURCE_DIR) / "tests/determinism/unlock_locked_song.json").string(), "--seconds", "12",
        "--screenshot", "9=" + (dir / "video.png").string(), "--assets", assets.string(), "--data-dir",
        (dir / "data").string()};

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bk_test::startGame(args, dir / "log");
    ASSERT_GT(pid, 0);
    const int status = bk_test::waitFor(pid);
    const std::string log = bk_test::readText(dir / "log");
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << "the run did not end by itself\n" << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(18))
        << "the configuration's wait and the poster's four tries, 2 s each\n" << log;
    EXPECT_NE(log.find("Remote configuration: Cannot reach " + server.url("/config.json") + ": timed out"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("House adverts: the picture " + folder + "/poster_"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;

    // The same run stopped from outside while it waits: it ends at once, as a signal asks.
    const pid_t stopped = bk_test::startGame(args, dir / "log2");
    ASSERT_GT(stopped, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // waiting for the configuration
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(stopped, SIGTERM), 0);
    const int stoppedStatus = bk_test::waitFor(stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::milliseconds(1500));
    ASSERT_TRUE(stoppedStatus != -1 && WIFEXITED(stoppedStatus)) << bk_test::readText(dir / "log2");
    EXPECT_EQ(WEXITSTATUS(stoppedStatus), 128 + SIGTERM);
}

// Relative --assets and --data-dir are made absolute once, at start: the streamed atlas and the
// advert pictures (read through file:// URLs) come through, and their copies are read back.
TEST(HostileStart, RelativeFoldersWorkAsAbsoluteOnes) {
    bktest::TempDir dir;
    fs::create_symlink(fs::path(BK_SOURCE_DIR) / "assets", dir / "a");
    const std::string args = "--headless --autoplay --ads watch --input " +
                             (fs::path(BK_SOURCE_DIR) / "tests/determinism/unlock_locked_song.json").string() +
                             " --seconds 10 --screenshot 9=video.png --screenshot 9.5=video2.png --assets a --data-dir d";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const bk_test::GameRun r = bk_test::runShell(args, "2>&1", "cd " + dir.path().string() + " &&");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("Unsupported file URL"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Load Atlas Error"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("cannot be read; fetching"), std::string::npos) << "the copy reads back\n" << r.out;
        EXPECT_TRUE(fs::is_regular_file(dir / "d" / "poster_greensleeves.svg.png")) << r.out;
    }
}

// --seconds counts frame time, the clock of --input: a run paused from the keyboard in the middle
// of a song (its game clock stopped) still ends when that much time has passed.
TEST(HostileStart, APausedRunStillEndsAtItsSeconds) {
    bktest::TempDir dir;
    std::ofstream(dir / "pause.json") << R"([{"t": 6, "type": "keydown", "key": "Escape"},
                                              {"t": 6.1, "type": "keyup", "key": "Escape"}])";
    const auto start = std::chrono::steady_clock::now();
    const bk_test::ReportedRun r = bk_test::runGameWithReport(
        "--headless --song 0 --seconds 9 --input " + (dir / "pause.json").string() + " --data-dir " +
            (dir / "data").string(),
        dir / "report.json");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << r.output;
    ASSERT_TRUE(r.report.is_object()) << r.output;
    EXPECT_EQ(r.report.value("state", ""), "Playing") << "paused mid-song when the time came\n" << r.output;
}
