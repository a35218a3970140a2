// The game executable on a data folder that will not take saves, as a player meets it: a
// read-only mount and a full disk (real tmpfs mounts, in this test's own mount namespace).
// A first run saves its coins; on the bad disk the next run reads them, plays, and its
// report says the save did not reach the disk, and why; once the disk is fine again the old
// save is still there and the next save lands. The data folder is the owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/game_process.h"
#include "tests/engine/scratch_disk.h"

namespace fs = std::filesystem;

namespace {

bk_test::ReportedRun play(const fs::path& dataDir, const fs::path& report) {
    return bk_test::runGameWithReport("--headless --song 0 --autoplay --data-dir " + dataDir.string(), report);
}

unsigned modeOf(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct BadDisk {
    const char* name;
    bool readOnly;  // else full
    const char* cause;
};

class BadDiskRun : public ::testing::TestWithParam<BadDisk> {};

}  // namespace

TEST_P(BadDiskRun, ReadsTheOldSaveSaysTheNewOneDidNotLandAndSavesOnceTheDiskIsFine) {
    BK_NEEDS_MOUNTS();
    const BadDisk& c = GetParam();
    bktest::ScratchDisk disk(1024);
    const fs::path data = disk / "data";
    bktest::ScratchDisk reports(256);  // outside the bad disk

    const bk_test::ReportedRun first = play(data, reports / "first.json");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(first.report.is_object()) << first.output;
    EXPECT_EQ(first.report["saved"], true);
    const int coins = first.report["coins"];
    ASSERT_GT(coins, 0);
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(data / "settings.db"), 0600u);

    if (c.readOnly) ASSERT_TRUE(disk.setReadOnly(true));
    else disk.fill();
    const bk_test::ReportedRun bad = play(data, reports / "bad.json");
    ASSERT_EQ(bad.status, 0) << bad.output;
    ASSERT_TRUE(bad.report.is_object()) << bad.output;
    EXPECT_EQ(bad.report["state"], "Finish");
    EXPECT_EQ(bad.report["coins"], 2 * coins) << "the old save's coins were read, the new ones earned";
    EXPECT_EQ(bad.report["saved"], false);
    const std::string problem = bad.report.value("saveProblem", "");
    EXPECT_NE(problem.find((data / "settings.db").string() + ": " + c.cause), std::string::npos) << problem;
    EXPECT_NE(bad.output.find("GD: the progress of this session could not be saved before quitting"), std::string::npos)
        << bad.output;

    if (c.readOnly) ASSERT_TRUE(disk.setReadOnly(false));
    else disk.unfill();
    const bk_test::ReportedRun again = play(data, reports / "again.json");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.report["saved"], true) << again.output;
    EXPECT_EQ(again.report["coins"], 2 * coins) << "the old save was kept whole; this run's coins landed";
    EXPECT_EQ(again.output.find("GD: the save"), std::string::npos) << "no unreadable save\n" << again.output;
}

INSTANTIATE_TEST_SUITE_P(Disks, BadDiskRun,
                         ::testing::Values(BadDisk{"ReadOnlyMount", true, "Read-only file system"},
                                           BadDisk{"FullDisk", false, "No space left on device"}),
                         [](const auto& info) { return std::string(info.param.name); });
