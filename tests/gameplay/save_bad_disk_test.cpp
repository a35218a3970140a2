// The real main scene (play field, every screen, the keeper of the saved progress) played
// headless while the disk misbehaves: the disk fills during the song (a real tmpfs) or
// refuses writes (injected: full, failing). The song plays on to the success page, the save
// notice says why the progress is not saved, the disk keeps the old save, and once the disk
// recovers the keeper's retry stores the coins and the notice goes. Quitting in the middle
// of a stage or on the game-over page stores the coins that no save point stored.
#include <optional>

#include "progress/GameSaveKeeper.h"
#include "progress/XMLSerializer.h"
#include "scenes/MainScene.h"
#include "screens/SaveNotice.h"
#include "tests/engine/faulty_disk.h"
#include "tests/engine/scratch_disk.h"
#include "tests/gameplay/play_fixture.h"
#include "ui/Label.h"
#include "uikit/UITweenerAnimation.h"

namespace play_test {
namespace {

// The coins of the save on the disk, read through a connection of its own.
int coinsOnDisk() {
    engine::SettingsStore fresh(engine::Paths::data("settings.db"));
    sdk::savefile::Settings s = XMLSerializer::LibrarySettings();
    s.store = &fresh;
    return XMLSerializer::Deserialize2<GameSave::GameData>(sdk::savefile::loadText(GameSave::SavePath, s))
        .value_or(GameSave::GameData{})
        .coins;
}

// A start of the game as far as the progress goes: the record and the store read anew.
int coinsAfterARestart() {
    GameSave::Unload();
    engine::SettingsStore::resetShared();
    return GameSave::CurrentGameData().coins;
}

void openMainScene() {
    engine::SceneManager::registerScene("main-under-test", -1, scenes::buildMainScene);
    engine::SceneManager::loadSceneNow("main-under-test");
    PlayTest::frames(1);
}

bool noticeShown() {
    SaveNotice* notice = SaveNotice::GetInstance();
    return notice && notice->isShown() && notice->uitweenerAnimation_root &&
           notice->uitweenerAnimation_root->gameObject().activeInHierarchy();
}

struct BadDisk {
    const char* name;
    bool realDisk;  // a tmpfs filled during the song; else writes refused through SQLite
    int errnum;
    const char* problem;
};

class SavesOnABadDisk : public PlayTest, public ::testing::WithParamInterface<BadDisk> {};

TEST_P(SavesOnABadDisk, TheSongPlaysOnTheNoticeSaysWhyAndTheSaveLandsOnceTheDiskRecovers) {
    const BadDisk& c = GetParam();
    if (c.realDisk) BK_NEEDS_MOUNTS();
    std::optional<bktest::FaultyDisk> faulty;
    std::optional<bktest::ScratchDisk> disk;
    if (c.realDisk) {
        disk.emplace(1024);
        engine::Paths::setDataDir(*disk / "data");
    } else {
        faulty.emplace();
    }
    // An old save with coins in it.
    engine::SettingsStore::resetShared();
    GameSave::Unload();
    GameSave::CurrentGameData().coins = 100;
    GameSave::SaveGameData();

    HeadlessPlay::start({.song = kWalk, .difficulty = {}, .autoplay = true, .reportFile = {}});
    openMainScene();
    ASSERT_TRUE(GameSaveKeeper::Instance());
    ASSERT_TRUE(untilPlaying());
    EXPECT_FALSE(noticeShown());
    ASSERT_TRUE(untilStep(3));
    if (disk) disk->fill();
    else faulty->failWrites(c.errnum);

    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 40));
    EXPECT_EQ(pages[0], "success");
    const int earned = GameSave::CurrentGameData().coins - 100;
    EXPECT_GT(earned, 0);
    EXPECT_EQ(gc()->coins(), 100 + earned) << "the HUD's coins stay";
    frames(30);
    EXPECT_FALSE(GameSave::Status().ok);
    EXPECT_EQ(GameSave::Status().problem, c.problem);
    EXPECT_TRUE(noticeShown());
    ASSERT_TRUE(SaveNotice::GetInstance()->uiLabel_reason);
    EXPECT_EQ(SaveNotice::GetInstance()->uiLabel_reason->text(), SaveNotice::reasonLine(c.problem));
    EXPECT_EQ(HeadlessPlay::reportJson().find("\"saved\": true"), std::string::npos);
    EXPECT_EQ(coinsOnDisk(), 100) << "the disk keeps the old save, whole";

    // The disk recovers: the next retry stores the coins and the notice goes.
    engine::Engine::clearQuit();
    if (disk) disk->unfill();
    else faulty->heal();
    ASSERT_TRUE(runUntil([] { return GameSave::Status().ok; }, GameSaveKeeper::kRetryInterval_sec + 1));
    ASSERT_TRUE(runUntil([] { return !noticeShown(); }, 2));
    EXPECT_NE(HeadlessPlay::reportJson().find("\"saved\": true"), std::string::npos);
    resetWorld();
    EXPECT_EQ(coinsAfterARestart(), 100 + earned);
}

INSTANTIATE_TEST_SUITE_P(Disks, SavesOnABadDisk,
                         ::testing::Values(BadDisk{"FillsDuringTheSong", true, ENOSPC, "The disk is full"},
                                           BadDisk{"RefusesWritesAsFull", false, ENOSPC, "The disk is full"},
                                           BadDisk{"FailsWrites", false, EIO, "The disk reported an error"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The data folder goes during the song: taken away (as an unmount does) or taken away and a new
// empty one put in its place. No save may report success into a file nobody can open again: the
// notice says the folder is gone, the report says not saved, and once the folder is back the
// keeper's retry stores the coins.
class SavesWithTheFolderGone : public PlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SavesWithTheFolderGone, NothingIsReportedSavedUntilTheFolderIsBack) {
    const bool replaced = GetParam();
    GameSave::CurrentGameData().coins = 100;
    GameSave::SaveGameData();
    HeadlessPlay::start({.song = kWalk, .difficulty = {}, .autoplay = true, .reportFile = {}});
    openMainScene();
    ASSERT_TRUE(untilPlaying());
    ASSERT_TRUE(untilStep(3));
    const fs::path away = dataDir.string() + ".away";
    fs::rename(dataDir, away);
    if (replaced) fs::create_directory(dataDir);

    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 40));
    EXPECT_EQ(pages[0], "success");
    const int earned = GameSave::CurrentGameData().coins - 100;
    EXPECT_GT(earned, 0);
    frames(30);
    EXPECT_FALSE(GameSave::Status().ok);
    EXPECT_EQ(GameSave::Status().problem, "The save folder is gone");
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(HeadlessPlay::reportJson().find("\"saved\": true"), std::string::npos);
    EXPECT_TRUE(!fs::exists(dataDir) || fs::is_empty(dataDir)) << "nothing written into a folder the game did not open";

    engine::Engine::clearQuit();
    if (replaced) fs::remove_all(dataDir);
    fs::rename(away, dataDir);
    ASSERT_TRUE(runUntil([] { return GameSave::Status().ok; }, GameSaveKeeper::kRetryInterval_sec + 1));
    EXPECT_NE(HeadlessPlay::reportJson().find("\"saved\": true"), std::string::npos);
    resetWorld();
    EXPECT_EQ(coinsAfterARestart(), 100 + earned);
}

INSTANTIATE_TEST_SUITE_P(Folders, SavesWithTheFolderGone, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Replaced" : "TakenAway"); });

// How a run ends without a save point: the window closed mid-stage, or on the game-over
// page (a game over saves nothing by itself).
enum class QuitAt { MidStage, GameOverPage };

class QuittingKeepsTheCoins : public PlayTest, public ::testing::WithParamInterface<QuitAt> {};

TEST_P(QuittingKeepsTheCoins, EarnedInARunWithoutASave) {
    openMainScene();
    GameController::ContinueSongIndex = kTaps;
    gc()->playSong(gc()->songProfiles[kTaps]);
    ASSERT_TRUE(untilPlaying());
    const int before = GameSave::CurrentGameData().coins;
    pressAt(best());
    releaseAt(best() + 0.05);
    ASSERT_TRUE(untilStep(1));
    ASSERT_EQ(GameSave::CurrentGameData().coins, before + 1) << "a PERFECT hit earns a coin";
    if (GetParam() == QuitAt::GameOverPage) {
        ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5)) << "the next target is missed";
        ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 5));
        EXPECT_EQ(pages[0], "gameover");
    }
    EXPECT_EQ(coinsOnDisk(), before) << "no save point was passed";

    engine::Engine::shutdown();  // what the frame loop does when the window closes
    engine::Engine::clearQuit();
    resetWorld();
    EXPECT_EQ(coinsAfterARestart(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, QuittingKeepsTheCoins, ::testing::Values(QuitAt::MidStage, QuitAt::GameOverPage),
                         [](const auto& info) {
                             return std::string(info.param == QuitAt::MidStage ? "MidStage" : "OnTheGameOverPage");
                         });

}  // namespace
}  // namespace play_test
