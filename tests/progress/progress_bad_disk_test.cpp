// Saved game data on a disk that will not take the save: a save refused by the disk (full,
// failing: injected) says why, keeps the record in the game and lands on a retry once the
// disk recovers; a read-only disk (a real mount) still shows the old save and says from the
// start that progress cannot be saved; a stored save that cannot be read is never written
// over; a missing save password is reported as what it is and makes no backup copies; the
// save at quit stores what was never saved.
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Secrets.h"
#include "tests/engine/faulty_disk.h"
#include "tests/engine/scratch_disk.h"
#include "tests/engine/store_keys.h"
#include "tests/progress/progress_fixture.h"

namespace fs = std::filesystem;
using GameData = GameSave::GameData;

namespace {

// The coins of the save on the disk, as a fresh start would read them (its own connection,
// so nothing kept in memory by the game's store counts).
int coinsOnDisk(const fs::path& db) {
    engine::SettingsStore fresh(db);
    sdk::savefile::Settings s = XMLSerializer::LibrarySettings();
    s.store = &fresh;
    const std::string xml = sdk::savefile::loadText(GameSave::SavePath, s);
    return XMLSerializer::Deserialize2<GameData>(xml).value_or(GameData{}).coins;
}


fs::path storePath() { return engine::Paths::data("settings.db"); }

}  // namespace

struct DiskFault {
    const char* name;
    int errnum;
    const char* forPlayer;
};

class ProgressOnAFaultyDisk : public ProgressTest, public ::testing::WithParamInterface<DiskFault> {};

TEST_P(ProgressOnAFaultyDisk, AFailedSaveSaysWhyAndLandsOnARetry) {
    bktest::FaultyDisk faulty;
    engine::SettingsStore::resetShared();  // opened again through the faulty disk
    GameSave::CurrentGameData().coins = 120;
    GameSave::SaveGameData();
    ASSERT_TRUE(GameSave::Status().ok);

    faulty.failWrites(GetParam().errnum);
    const int version = GameSave::StatusVersion();
    engine::LogCapture log;
    GameSave::CurrentGameData().coins = 250;
    GameSave::SaveGameData();
    const GameSave::SaveStatus status = GameSave::Status();
    EXPECT_FALSE(status.ok);
    EXPECT_NE(GameSave::StatusVersion(), version);
    EXPECT_EQ(status.problem, GetParam().forPlayer);
    EXPECT_NE(status.detail.find(storePath().string() + ": " + std::strerror(GetParam().errnum)), std::string::npos)
        << status.detail;
    EXPECT_TRUE(log.contains("GD: progress could not be saved (")) << log.all();
    EXPECT_TRUE(GameSave::NeedsRetry());
    EXPECT_EQ(GameSave::CurrentGameData().coins, 250) << "the coins stay in the game";
    EXPECT_EQ(coinsOnDisk(storePath()), 120) << "the disk keeps the last good save";

    // A retry that fails for the same cause is quiet.
    log.clear();
    GameSave::RetrySave();
    EXPECT_FALSE(GameSave::Status().ok);
    EXPECT_FALSE(log.contains("GD:")) << log.all();
    EXPECT_FALSE(log.contains("XS -")) << log.all();

    faulty.heal();
    GameSave::RetrySave();
    EXPECT_TRUE(GameSave::Status().ok);
    EXPECT_FALSE(GameSave::NeedsRetry());
    EXPECT_TRUE(log.contains("GD: progress saved again"));
    EXPECT_EQ(restart().coins, 250);
}

INSTANTIATE_TEST_SUITE_P(Faults, ProgressOnAFaultyDisk,
                         ::testing::Values(DiskFault{"Full", ENOSPC, "The disk is full"},
                                           DiskFault{"Failing", EIO, "The disk reported an error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressTest, QuittingStoresWhatWasNeverSaved) {
    GameSave::CurrentGameData().coins = 40;
    GameSave::SaveGameData();
    // A marker in place of the stored save shows whether the quit writes it again.
    ASSERT_TRUE(store().setString(sdk::savefile::storeKey(GameSave::SavePath), "left alone"));
    GameSave::SaveOnQuit();
    EXPECT_EQ(storedText(), "left alone") << "nothing new: nothing written";

    // Coins of a run that ended without a save point (a game over, a closed window).
    GameSave::CurrentGameData().coins += 25;
    GameSave::SaveOnQuit();
    const GameData& again = restart();
    EXPECT_EQ(again.coins, 65);
    EXPECT_TRUE(again.dirty);
}

TEST_F(ProgressTest, QuittingWithADiskThatStillRefusesSaysSo) {
    bktest::FaultyDisk faulty;
    engine::SettingsStore::resetShared();
    GameSave::CurrentGameData().coins = 40;
    GameSave::SaveGameData();
    faulty.failWrites(ENOSPC);
    GameSave::CurrentGameData().coins = 90;
    engine::LogCapture log;
    GameSave::SaveOnQuit();
    EXPECT_TRUE(log.contains("GD: the progress of this session could not be saved before quitting (")) << log.all();
    faulty.heal();
    EXPECT_EQ(coinsOnDisk(storePath()), 40);
}

TEST_F(ProgressTest, AMissingSavePasswordIsReportedAsSuchAndMakesNoBackup) {
    GameSave::CurrentGameData().coins = 500;
    GameSave::SaveGameData();
    const std::string stored = storedText();

    // The build's secrets without the save password.
    bktest::TempDir assets;
    fs::create_directories(assets / "BuildGame");
    {
        std::ifstream in(engine::Paths::asset("BuildGame/Secrets.json"));
        auto secrets = nlohmann::json::parse(in);
        secrets.erase("save_password");
        std::ofstream(assets / "BuildGame/Secrets.json") << secrets.dump();
    }
    const fs::path original = engine::Paths::assetsDir();
    engine::Paths::setAssetsDir(assets.path());
    engine::Secrets::reload();
    {
        engine::LogCapture log;
        useLocation(sdk::savefile::Location::SettingsStore);
        EXPECT_TRUE(log.contains("Build secret missing: save_password is not in " +
                                 (assets / "BuildGame/Secrets.json").string()))
            << log.all();
    }
    for (int start = 0; start < 2; ++start) {
        engine::LogCapture log;
        const GameData& data = restart();
        EXPECT_EQ(data, GameData::NewSave());
        EXPECT_TRUE(log.contains("GD: progress cannot be loaded or saved: the build secret save_password is missing"))
            << log.all();
        EXPECT_FALSE(log.contains("cannot be read")) << log.all();
        EXPECT_FALSE(GameSave::Status().ok);
        EXPECT_EQ(GameSave::Status().problem, "The game's save key is missing");
        EXPECT_FALSE(GameSave::NeedsRetry());
        GameSave::CurrentGameData().coins = 7;
        GameSave::SaveGameData();
        GameSave::SaveOnQuit();
    }
    EXPECT_EQ(storedText(), stored) << "the stored save is left as it was";
    engine::SettingsStore::resetShared();
    ASSERT_FALSE(bktest::settingsKeysOnDisk(storePath()).empty()) << "the database reads";
    EXPECT_EQ(bktest::unreadableSaveCopiesOnDisk(storePath()), 0);

    engine::Paths::setAssetsDir(original);
    engine::Secrets::reload();
    useLocation(sdk::savefile::Location::SettingsStore);
    EXPECT_EQ(restart().coins, 500);
}

TEST_F(ProgressTest, AReadOnlyDiskShowsTheOldSaveAndSaysItCannotSave) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(512);
    engine::Paths::setDataDir(disk / "data");
    engine::SettingsStore::resetShared();
    GameSave::Unload();
    GameSave::CurrentGameData().coins = 120;
    GameSave::SaveGameData();
    GameSave::Unload();
    engine::SettingsStore::resetShared();  // closed, as by a quit
    ASSERT_TRUE(disk.setReadOnly(true));

    const GameData& data = GameSave::CurrentGameData();
    EXPECT_EQ(data.coins, 120) << "the old save is read";
    EXPECT_FALSE(GameSave::Status().ok) << "said before anything is earned";
    EXPECT_EQ(GameSave::Status().problem, "The save folder is read-only");
    GameSave::CurrentGameData().coins = 250;
    GameSave::SaveGameData();
    EXPECT_FALSE(GameSave::Status().ok);
    EXPECT_TRUE(GameSave::NeedsRetry());

    ASSERT_TRUE(disk.setReadOnly(false));
    GameSave::RetrySave();
    EXPECT_TRUE(GameSave::Status().ok);
    EXPECT_EQ(restart().coins, 250);
}

TEST_F(ProgressTest, ASaveThatCannotBeReadIsNeverWrittenOver) {
    BK_NEEDS_MOUNTS();
    bktest::ScratchDisk disk(512);
    fs::create_directories(disk / "data");
    const std::string unreadable(8192, '\x5a');  // not a database: neither openable nor movable on a read-only disk
    std::ofstream(disk / "data/settings.db", std::ios::binary) << unreadable;
    ASSERT_TRUE(disk.setReadOnly(true));
    engine::Paths::setDataDir(disk / "data");
    engine::SettingsStore::resetShared();
    GameSave::Unload();

    engine::LogCapture log;
    EXPECT_EQ(GameSave::CurrentGameData(), GameData::NewSave());
    EXPECT_TRUE(log.contains("GD: the saved progress cannot be read (")) << log.all();
    EXPECT_TRUE(log.contains("reading it: file is not a database")) << log.all();
    EXPECT_EQ(GameSave::Status().problem, "Your saved progress cannot be read");
    EXPECT_FALSE(GameSave::NeedsRetry());

    // The disk takes writes again during the run: still no new save over the old one.
    ASSERT_TRUE(disk.setReadOnly(false));
    GameSave::CurrentGameData().coins = 9;
    GameSave::SaveGameData();
    GameSave::SaveOnQuit();
    engine::SettingsStore::shared().setInt("isMusicOn", 0);  // any write: the store opens the file now
    EXPECT_FALSE(store().hasKey(sdk::savefile::storeKey(GameSave::SavePath)));
    bool kept = false;
    for (const auto& e : fs::directory_iterator(disk / "data")) {
        std::ifstream in(e.path(), std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), {}) == unreadable) kept = true;
    }
    EXPECT_TRUE(kept) << "the unreadable file is kept, byte for byte";
}
