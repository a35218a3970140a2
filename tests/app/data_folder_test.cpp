// The data folder as the game executable meets it when more than one thing uses it, or when a
// run was killed: a second copy of the game on a folder another copy is running with is refused
// (exit 3, one line, nothing saved); two imports at once both land in the song list; what killed
// writes and imports left is tidied at the next start (temporary files of processes that are
// gone removed, a whole song that never reached the list listed again, nothing else deleted);
// the folders and files are the owner's alone whatever the umask; a save at an older version's
// place is moved once; a data folder planted as a link in a shared folder is refused; a home
// folder that cannot be written says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "engine/platform/FileLock.h"
#include "tests/app/game_process.h"
#include "tests/engine/scratch_disk.h"
#include "tests/songimport/synth_music.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The game started in the background through the shell; stopped (SIGTERM, then waited for) when
// the object goes.
class Background {
public:
    explicit Background(const std::string& args) {
        const std::string command = "exec " + std::string(BK_GAME_EXE) + " " + args + " >/dev/null 2>&1";
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (::posix_spawn(&_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) _pid = -1;
    }
    ~Background() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    bool running() const { return _pid > 0 && ::waitpid(_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t _pid = -1;
};

// A process id that no process has now: a child that has ended.
long goneProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("bk-data-folder-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = dir / "data";
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string dataArg() const { return "--data-dir '" + data.string() + "'"; }
    fs::path makeMusic(const std::string& name, double bpm) const {
        songimport::MonoAudio audio = synth::silence(25);
        synth::addClicks(audio, bpm, 0.6, 24.5);
        const fs::path p = dir / name;
        synth::writeMp3(p, audio);
        return p;
    }
    nlohmann::json list() const {
        std::ifstream in(data / "user_songs.json");
        return nlohmann::json::parse(in, nullptr, false);
    }
    fs::path dir, data;
};

TEST_F(DataFolderTest, ASecondCopyOnTheSameFolderSaysSoAndSavesNothing) {
    Background first("--headless --seconds 1200 " + dataArg());
    const fs::path lock = data / engine::DataFolderLock::kFileName;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!engine::FileLock::heldByAnyone(lock) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(engine::FileLock::heldByAnyone(lock)) << "the first copy holds its folder";
    ASSERT_TRUE(first.running());

    const fs::path report = dir / "second.json";
    const bk_test::GameRun second =
        bk_test::runGameProcess("--headless --song 0 --autoplay --report '" + report.string() + "' " + dataArg(),
                                dir / "second.err");
    EXPECT_EQ(second.status, 3);
    EXPECT_NE(second.err.find("already running with the data folder " + data.string()), std::string::npos) << second.err;
    EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << "one line:\n" << second.err;
    EXPECT_FALSE(fs::exists(report)) << "the second copy played and saved nothing";
    EXPECT_TRUE(first.running()) << "the first copy plays on";
}

TEST_F(DataFolderTest, TheFolderIsFreeAgainOnceTheCopyHoldingItHasEnded) {
    const bk_test::ReportedRun a = bk_test::runGameWithReport("--headless --song 0 --autoplay " + dataArg(), dir / "a.json");
    ASSERT_EQ(a.status, 0) << a.output;
    const bk_test::ReportedRun b = bk_test::runGameWithReport("--headless --song 0 --autoplay " + dataArg(), dir / "b.json");
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(b.report["saved"], true);
    EXPECT_EQ(b.report["coins"], 2 * a.report["coins"].get<int>()) << "the second run read the first one's coins";
}

// Both imports read the list, take seconds to chart, then write it: each adds its song to the
// list as it is when it writes, under the list's lock.
TEST_F(DataFolderTest, TwoImportsAtOnceBothLand) {
    const fs::path one = makeMusic("one.mp3", 100), two = makeMusic("two.mp3", 126);
    bk_test::GameRun a, b;
    std::thread first([&] { a = bk_test::runGameMerged("import '" + one.string() + "' " + dataArg()); });
    std::thread second([&] { b = bk_test::runGameMerged("import '" + two.string() + "' " + dataArg()); });
    first.join();
    second.join();
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    const nlohmann::json songs = list();
    ASSERT_TRUE(songs.is_array());
    EXPECT_EQ(songs.size(), 2u) << songs.dump(1);
    for (const fs::path& left : fs::directory_iterator(data))
        EXPECT_EQ(left.filename().string().find(".tmp"), std::string::npos) << left;
}

// What a kill in the middle of writing leaves, as the game's writers name it, and what the next
// start of the game does with it.
TEST_F(DataFolderTest, TheNextStartRemovesWhatKilledWritesLeftAndListsAWholeSongAgain) {
    const fs::path music = makeMusic("song.mp3", 110);
    ASSERT_EQ(bk_test::runGameMerged("import '" + music.string() + "' " + dataArg()).status, 0);
    const std::string fileName = list()[0]["fileName"];
    // An import killed after its files, before its list entry.
    std::ofstream(data / "user_songs.json") << "[]\n";
    const std::string gone = std::to_string(goneProcessId()), alive = std::to_string(::getpid());
    const std::vector<fs::path> leftovers = {
        data / ("settings.db.tmp." + gone),
        data / "replays" / ("x.Easy.best.json.tmp." + gone),
        data / "songs" / (".import-" + gone + "-user_0123456789abcdef.mp3"),
        data / "songs" / ".import-user_fedcba9876543210.mp3",  // an older version's name
        data / "songs" / "user_0123456789abcdef.bin.tmp",
        data / "user_songs.json.tmp",
    };
    const fs::path stillWriting = data / "replays" / ("y.Easy.best.json.tmp." + alive);
    fs::create_directories(data / "replays");
    for (const fs::path& p : leftovers) std::ofstream(p) << "half";
    std::ofstream(stillWriting) << "half";
    // A song file of its own: half of one song, never listed.
    std::ofstream(data / "songs" / "user_aaaaaaaaaaaaaaaa.bin") << "not a chart";

    const bk_test::ReportedRun run = bk_test::runGameWithReport("--headless --frames 2 " + dataArg(), dir / "r.json");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const fs::path& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p << "\n" << run.output;
    EXPECT_TRUE(fs::exists(stillWriting)) << "its writer still runs";
    ASSERT_EQ(list().size(), 1u) << run.output;
    EXPECT_EQ(list()[0]["fileName"], fileName);
    EXPECT_NE(run.output.find("Your song " + fileName + " was not in your song list"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(data / "songs" / "user_aaaaaaaaaaaaaaaa.bin")) << "never deleted";
    EXPECT_NE(run.output.find("Left the song files of user_aaaaaaaaaaaaaaaa"), std::string::npos) << run.output;
}

TEST_F(DataFolderTest, AnUnlistedSongIsLeftWhereItIsWhileADamagedListIsSetAside) {
    const fs::path music = makeMusic("song.mp3", 110);
    ASSERT_EQ(bk_test::runGameMerged("import '" + music.string() + "' " + dataArg()).status, 0);
    const std::string fileName = list()[0]["fileName"];
    std::ofstream(data / "user_songs.json") << "[]\n";
    std::ofstream(data / "user_songs.json.damaged-20260101-000000") << "[{\"fileName\": 7}";
    const bk_test::GameRun run = bk_test::runGameMerged("--headless --frames 2 " + dataArg());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(list().empty()) << "the damaged list may hold it: not listed by guess";
    EXPECT_TRUE(fs::exists(data / "songs" / (fileName + ".mp3")));
    EXPECT_NE(run.out.find("Left the song files of " + fileName), std::string::npos) << run.out;
}

// The folders and files the game makes are the owner's alone whatever the umask; those an older
// version made wider are tightened in the game's own folder, and a folder the player named is
// left as it is (the log says so).
TEST_F(DataFolderTest, FoldersAndFilesAreTheOwnersAloneWhateverTheUmask) {
    const std::string home = (dir / "home").string();
    const fs::path own = dir / "home/.local/share/beat-kitchen";
    fs::create_directories(own / "replays");
    fs::permissions(own, fs::perms(0755));
    fs::permissions(own / "replays", fs::perms(0755));
    std::ofstream(own / "user_songs.json") << "[]\n";
    fs::permissions(own / "user_songs.json", fs::perms(0644));
    const bk_test::GameRun run =
        bk_test::runShell("--headless --song 0 --autoplay", "2>&1", "umask 022; HOME='" + home + "' XDG_DATA_HOME= ");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const auto& e : fs::recursive_directory_iterator(own)) {
        const unsigned mode = modeOf(e.path());
        EXPECT_EQ(mode & 077, 0u) << e.path() << " " << std::oct << mode;
        if (e.is_directory()) {
            EXPECT_EQ(mode, 0700u) << e.path();
        }
    }
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_TRUE(fs::exists(own / "analytics")) << run.out;

    // A folder the player named, made by the player with wider modes.
    fs::create_directories(data);
    fs::permissions(data, fs::perms(0755));
    const bk_test::GameRun named = bk_test::runShell("--headless --song 0 --autoplay " + dataArg(), "2>&1", "umask 022;");
    ASSERT_EQ(named.status, 0) << named.out;
    EXPECT_EQ(modeOf(data), 0755u) << "not the game's to change";
    EXPECT_NE(named.out.find("it is a folder you named, so the game leaves its mode as it is"), std::string::npos)
        << named.out;
    EXPECT_EQ(modeOf(data / "settings.db"), 0600u);
    EXPECT_EQ(modeOf(data / "analytics"), 0700u);
}

// XDG_DATA_HOME counts only when absolute; a save an older version kept under a relative one is
// moved to the folder the rules give, once.
TEST_F(DataFolderTest, ARelativeXdgDataHomeIsIgnoredAndItsSaveMovedOnce) {
    const bk_test::ReportedRun first =
        bk_test::runGameWithReport("--headless --song 0 --autoplay " + dataArg(), dir / "first.json");
    ASSERT_EQ(first.status, 0) << first.output;
    fs::create_directories(dir / "work/rel");
    fs::rename(data, dir / "work/rel/beat-kitchen");
    const std::string env = "cd '" + (dir / "work").string() + "'; HOME='" + (dir / "home").string() + "' XDG_DATA_HOME=rel ";
    const bk_test::GameRun moved = bk_test::runShell("--headless --frames 2", "2>&1", env);
    ASSERT_EQ(moved.status, 0) << moved.out;
    const fs::path target = dir / "home/.local/share/beat-kitchen";
    EXPECT_NE(moved.out.find("Moved the save from " + (dir / "work/rel/beat-kitchen").string() + " to " + target.string()),
              std::string::npos)
        << moved.out;
    EXPECT_TRUE(fs::exists(target / "settings.db"));
    EXPECT_FALSE(fs::exists(dir / "work/rel/beat-kitchen"));
    const bk_test::GameRun again = bk_test::runShell("--headless --frames 2", "2>&1", env);
    EXPECT_EQ(again.out.find("Moved the save"), std::string::npos) << "once:\n" << again.out;
    const bk_test::ReportedRun played = bk_test::runGameWithReport("--headless --song 0 --autoplay --data-dir '" +
                                                                       target.string() + "'",
                                                                   dir / "played.json");
    EXPECT_EQ(played.report["coins"], 2 * first.report["coins"].get<int>()) << "the old coins came along";
}

// A data folder that is a link someone planted in a folder every user may write to.
TEST_F(DataFolderTest, ADataFolderPlantedAsALinkInASharedFolderIsRefused) {
    fs::create_directories(dir / "shared");
    fs::permissions(dir / "shared", fs::perms(01777));
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "shared/beat-kitchen");
    const bk_test::GameRun run = bk_test::runGameMerged("--headless --frames 2 --data-dir '" +
                                                        (dir / "shared/beat-kitchen").string() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("is a symbolic link in " + (dir / "shared").string()), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "nothing written through the link";
}

// A home that takes no writes: the reason is the one the first folder that could not be made
// gave, not the "No such file or directory" of the folders below it.
TEST_F(DataFolderTest, AHomeThatTakesNoWritesSaysWhy) {
    std::optional<bktest::ScratchDisk> disk;
    fs::path home = dir / "home";
    std::string cause = "Permission denied";
    if (::geteuid() == 0) {  // root writes through modes: a read-only mount instead
        BK_NEEDS_MOUNTS();
        disk.emplace(256);
        home = *disk / "home";
        fs::create_directories(home);
        ASSERT_TRUE(disk->setReadOnly(true));
        cause = "Read-only file system";
    } else {
        fs::create_directories(home);
        fs::permissions(home, fs::perms(0500));
    }
    const bk_test::GameRun run =
        bk_test::runShell("--headless --frames 2", "2>&1", "HOME='" + home.string() + "' XDG_DATA_HOME= ");
    EXPECT_NE(run.out.find("Cannot create the writable folder " + (home / ".local/share/beat-kitchen").string() + ": " +
                           cause),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("No such file or directory"), std::string::npos) << run.out;
    if (disk) disk->setReadOnly(false);
}

}  // namespace
