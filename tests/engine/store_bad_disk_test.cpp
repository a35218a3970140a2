// Settings store on disks that will not take writes: a read-only mount (with a cleanly
// closed file and with one whose log still holds commits), a full tmpfs, a disk that fills
// while the store is open, and writes refused by an injected fault. In every case what is
// on the disk reads as it is, a refused write says why and is kept for the session, the
// file is never damaged, and the write lands once the disk takes writes again. Also: the
// folder and the files are the owner's alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/faulty_disk.h"
#include "tests/engine/scratch_disk.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A store closed cleanly: its write-ahead log is folded back and gone.
void writeAndClose(const fs::path& db) {
    SettingsStore store(db);
    ASSERT_EQ(store.mode(), SettingsStore::Mode::ReadWrite);
    ASSERT_TRUE(store.setInt("coins", 120));
    ASSERT_TRUE(store.setString("who", "chef"));
}

// After a refused write: the session sees it, the disk still has the old value, and the
// next write once the disk is fine commits both.
void expectKeptInMemoryThenCommitted(SettingsStore& store, const fs::path& db, const std::function<void()>& heal) {
    EXPECT_EQ(store.getInt("coins"), 250) << "the session reads what it wrote";
    EXPECT_TRUE(store.hasPendingWrites());
    heal();
    EXPECT_TRUE(store.setInt("isMusicOn", 0));
    EXPECT_FALSE(store.hasPendingWrites());
    EXPECT_FALSE(store.problem());
    SettingsStore reopened(db);
    EXPECT_EQ(reopened.getInt("coins"), 250);
    EXPECT_EQ(reopened.getString("who"), "chef");
    EXPECT_EQ(reopened.getInt("isMusicOn", 1), 0);
}

}  // namespace

TEST(SettingsStoreBadDisk, AReadOnlyMountIsReadAndWrittenOnceItIsWritable) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(512);
    const fs::path db = disk / "data/settings.db";
    writeAndClose(db);
    ASSERT_FALSE(fs::exists(db.string() + "-wal"));
    ASSERT_TRUE(disk.setReadOnly(true));

    engine::LogCapture log;
    SettingsStore store(db);
    EXPECT_EQ(store.mode(), SettingsStore::Mode::ReadOnly);
    EXPECT_TRUE(log.contains("The settings database " + db.string() + " cannot be written (Read-only file system)"))
        << log.all();
    EXPECT_EQ(store.getInt("coins"), 120) << "the player's values read as they are";
    EXPECT_EQ(store.problem().errnum, EROFS);
    EXPECT_EQ(store.problem().forPlayer(), "The save folder is read-only");

    EXPECT_FALSE(store.setInt("coins", 250));
    EXPECT_FALSE(store.setInt("coins", 250));
    EXPECT_EQ(log.count("Read-only file system"), 1) << "a retry with the same cause is not logged again\n" << log.all();
    expectKeptInMemoryThenCommitted(store, db, [&] { ASSERT_TRUE(disk.setReadOnly(false)); });
    EXPECT_TRUE(log.contains("takes writes again"));
}

// A game killed mid-run leaves commits in the write-ahead log; a read-only mount must not
// hide them (the main file alone is older).
TEST(SettingsStoreBadDisk, AReadOnlyMountStillReadsCommitsLeftInTheLog) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(512);
    const fs::path db = disk / "settings.db";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        SettingsStore store(db);
        const bool ok = store.setInt("coins", 120) && store.setString("who", "chef");
        const char byte = ok ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_GT(fs::file_size(db.string() + "-wal"), 0u);
    ASSERT_TRUE(disk.setReadOnly(true));

    SettingsStore store(db);
    EXPECT_EQ(store.mode(), SettingsStore::Mode::ReadOnly);
    EXPECT_EQ(store.getInt("coins"), 120);
    EXPECT_EQ(store.getString("who"), "chef");
    EXPECT_FALSE(store.setInt("coins", 250));
    expectKeptInMemoryThenCommitted(store, db, [&] { ASSERT_TRUE(disk.setReadOnly(false)); });
}

TEST(SettingsStoreBadDisk, AFullDiskIsReadAndWrittenOnceThereIsRoom) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(256);
    const fs::path db = disk / "settings.db";
    writeAndClose(db);
    disk.fill();

    engine::LogCapture log;
    SettingsStore store(db);
    EXPECT_NE(store.mode(), SettingsStore::Mode::Memory);
    EXPECT_EQ(store.getInt("coins"), 120);
    EXPECT_FALSE(store.setInt("coins", 250));
    EXPECT_EQ(store.problem().errnum, ENOSPC) << store.problem().detail;
    EXPECT_EQ(store.problem().forPlayer(), "The disk is full");
    EXPECT_TRUE(log.contains("The settings database " + db.string() + " cannot be written (No space left on device)"))
        << log.all();
    expectKeptInMemoryThenCommitted(store, db, [&] { disk.unfill(); });
}

TEST(SettingsStoreBadDisk, ADiskThatFillsWhileOpenKeepsTheLastCommittedValue) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(512);
    const fs::path db = disk / "settings.db";
    SettingsStore store(db);
    ASSERT_TRUE(store.setInt("coins", 120));
    ASSERT_TRUE(store.setString("who", "chef"));
    disk.fill();

    // More than the log has room for: the commit needs new blocks.
    const std::string big(256 * 1024, 'x');
    EXPECT_FALSE(store.setString("big", big));
    EXPECT_FALSE(store.setInt("coins", 250));
    EXPECT_EQ(store.problem().errnum, ENOSPC) << store.problem().detail;
    {
        // What another process opening the file now reads: the last committed values, whole.
        SettingsStore other(db);
        EXPECT_EQ(other.getInt("coins"), 120);
        EXPECT_FALSE(other.hasKey("big"));
    }
    EXPECT_EQ(store.getString("big").size(), big.size());
    expectKeptInMemoryThenCommitted(store, db, [&] { disk.unfill(); });
}

struct InjectedFault {
    const char* name;
    int errnum;
    const char* forPlayer;
};

class SettingsStoreInjectedFault : public ::testing::TestWithParam<InjectedFault> {};

TEST_P(SettingsStoreInjectedFault, IsReportedKeptAndRetried) {
    bktest::FaultyDisk faulty;
    bktest::TempDir dir;
    const fs::path db = dir / "settings.db";
    SettingsStore store(db);
    ASSERT_TRUE(store.setInt("coins", 120));
    ASSERT_TRUE(store.setString("who", "chef"));

    faulty.failWrites(GetParam().errnum);
    engine::LogCapture log;
    EXPECT_FALSE(store.setInt("coins", 250));
    EXPECT_GT(faulty.refused(), 0);
    EXPECT_EQ(store.problem().errnum, GetParam().errnum) << store.problem().detail;
    EXPECT_EQ(store.problem().forPlayer(), GetParam().forPlayer);
    EXPECT_TRUE(log.contains("Cannot write the setting \"coins\" in " + db.string() + ": " +
                             std::strerror(GetParam().errnum)))
        << log.all();
    EXPECT_FALSE(store.flushPending()) << "still refused";
    {
        SettingsStore other(db);
        EXPECT_EQ(other.getInt("coins"), 120) << "the refused commit left the file as it was";
    }
    expectKeptInMemoryThenCommitted(store, db, [&] { faulty.heal(); });
}

INSTANTIATE_TEST_SUITE_P(Faults, SettingsStoreInjectedFault,
                         ::testing::Values(InjectedFault{"Full", ENOSPC, "The disk is full"},
                                           InjectedFault{"Failing", EIO, "The disk reported an error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsStoreBadDisk, TheFolderAndItsFilesAreTheOwnersAlone) {
    bktest::TempDir dir;
    const fs::path folder = dir / "share/beat-kitchen";
    engine::Paths::setDataDir(folder);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(dir / "share"), 0700u);
    {
        SettingsStore store(folder / "settings.db");
        ASSERT_TRUE(store.setInt("coins", 1));
        // While open, with its log and index beside it.
        for (const char* name : {"settings.db", "settings.db-wal", "settings.db-shm"})
            EXPECT_EQ(modeOf(folder / name), 0600u) << name;
    }
    // A file an older build left readable by others is made private when opened.
    ::chmod((folder / "settings.db").c_str(), 0644);
    SettingsStore again(folder / "settings.db");
    EXPECT_EQ(modeOf(folder / "settings.db"), 0600u);
    EXPECT_EQ(again.getInt("coins"), 1);
}
