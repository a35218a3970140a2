// The save library's writes on real bad disks, at both of its locations: on a full tmpfs and
// on a read-only one a save fails with the OS's cause, leaves the stored copy whole (never
// truncated) and no temporary file behind, and the next save after the disk recovers lands.
// Save files and their folders are the owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/store/SettingsStore.h"
#include "sdk/save/AtomicFile.h"
#include "sdk/save/SaveFile.h"
#include "tests/engine/scratch_disk.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;
namespace sf = sdk::savefile;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

unsigned modeOf(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool anyTemporaryIn(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp.") != std::string::npos) return true;
    return false;
}

// Larger than the room left, so a write that were not atomic would leave a cut file.
const std::string kBigSave(96 * 1024, 's');

}  // namespace

TEST(AtomicFileBadDisk, AFullDiskLeavesTheOldFileWhole) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(128);
    const fs::path target = disk / "gameDe.json";
    std::string error;
    ASSERT_TRUE(sdk::writeFileAtomically(target, "old save", 8, error)) << error;
    disk.fill();

    int errnum = 0;
    EXPECT_FALSE(sdk::writeFileAtomically(target, kBigSave.data(), kBigSave.size(), error, &errnum));
    EXPECT_EQ(errnum, ENOSPC);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find(disk.path().string()), std::string::npos) << error;
    EXPECT_EQ(readAll(target), "old save");
    EXPECT_FALSE(anyTemporaryIn(disk.path()));

    disk.unfill();
    ASSERT_TRUE(sdk::writeFileAtomically(target, kBigSave.data(), kBigSave.size(), error)) << error;
    EXPECT_EQ(readAll(target), kBigSave);
    EXPECT_EQ(modeOf(target), 0600u);
}

TEST(AtomicFileBadDisk, AReadOnlyDiskIsNamedAsSuch) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(128);
    const fs::path target = disk / "gameDe.json";
    std::string error;
    ASSERT_TRUE(sdk::writeFileAtomically(target, "old save", 8, error)) << error;
    ASSERT_TRUE(disk.setReadOnly(true));
    int errnum = 0;
    EXPECT_FALSE(sdk::writeFileAtomically(target, "new", 3, error, &errnum));
    EXPECT_EQ(errnum, EROFS);
    EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
    EXPECT_EQ(readAll(target), "old save");
}

// Both locations of the library: the error carries the OS's cause, the stored copy stays.
class SaveFileBadDisk : public ::testing::TestWithParam<sf::Location> {};

TEST_P(SaveFileBadDisk, AFullDiskKeepsTheStoredSave) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(256);
    sf::Settings s;
    s.location = GetParam();
    s.encrypt = true;
    s.password = "test-password-16";
    s.folder = disk / "saves";
    engine::SettingsStore store(disk / "settings.db");
    s.store = &store;
    sf::saveText("<GameData><coins>120</coins></GameData>", "gameDe.json", s);
    disk.fill();

    try {
        sf::saveText(kBigSave, "gameDe.json", s);
        ADD_FAILURE() << "a save onto a full disk reported success";
    } catch (const sf::SaveFileError& e) {
        EXPECT_EQ(e.errnum(), ENOSPC) << e.what();
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
    disk.unfill();
    if (GetParam() == sf::Location::File) {
        EXPECT_EQ(sf::loadText("gameDe.json", s), "<GameData><coins>120</coins></GameData>");
        EXPECT_EQ(modeOf(disk / "saves"), 0700u);
        EXPECT_EQ(modeOf(disk / "saves/gameDe.json"), 0600u);
    } else {
        // The store keeps the refused save for the session; a new connection reads the disk.
        engine::SettingsStore fresh(disk / "settings.db");
        sf::Settings onDisk = s;
        onDisk.store = &fresh;
        EXPECT_EQ(sf::loadText("gameDe.json", onDisk), "<GameData><coins>120</coins></GameData>");
    }
    sf::saveText(kBigSave, "gameDe.json", s);
    EXPECT_EQ(sf::loadText("gameDe.json", s), kBigSave);
}

INSTANTIATE_TEST_SUITE_P(Locations, SaveFileBadDisk, ::testing::Values(sf::Location::File, sf::Location::SettingsStore),
                         [](const auto& info) { return std::string(info.param == sf::Location::File ? "File" : "Store"); });
