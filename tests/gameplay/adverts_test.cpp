// Locked songs and advert pacing in the whole game (the boot and main scenes over the test
// songs) with the local ad network answering as a headless run's does: a locked song played
// after a watched video, unlocked for good; a video that cannot be shown leaving it locked with
// a message; a locked suggestion on the success page; the 30-second gate of the reloads'
// interstitials; and the stage that a reload starts under an advert waiting for its close.
#include "ads/AdHelper.h"
#include "engine/core/Engine.h"
#include "progress/GameSave.h"
#include "progress/ItemController.h"
#include "scenes/Scenes.h"
#include "screens/InitViewController.h"
#include "screens/MessageToast.h"
#include "screens/SelectSongController.h"
#include "screens/SuccessPageController.h"
#include "sdk/ads/AdNetwork.h"
#include "services/UserPropertiesTracker.h"
#include "tests/gameplay/play_fixture.h"

namespace play_test {
namespace {

using Quillon::Utils::AdHelper;

class AdvertsGameTest : public GameScenesTest {
protected:
    void SetUp() override {
        GameScenesTest::SetUp();
        sdk::ads::AdNetwork::ResetForTests();
    }
    void TearDown() override {
        sdk::ads::AdNetwork::ResetForTests();
        GameScenesTest::TearDown();
    }

    // The game from its boot scene to the title, with the adverts started (the test assets
    // have no build settings, so the start-up would start none).
    void startGame(sdk::ads::AdSettings network = {}) {
        sdk::ads::AdNetwork::Configure(network);
        engine::SceneManager::loadSceneNow(scenes::kBootScene);
        ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Title; }, 10));
        AdHelper* ads = AdHelper::Instance();
        ASSERT_TRUE(ads);
        ads->Initialize("test-key", Quillon::Utils::UserPropertiesTracker::Instance());
        runFor(3.2);  // the interstitial preloaded, the first video loaded
    }
    static void runFor(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    static bool advertShows() { return sdk::ads::AdNetwork::IsShowing(); }
    static bool owned(int song) {
        const auto& items = GameSave::CurrentGameData().items;
        return std::find(items.begin(), items.end(), std::to_string(song)) != items.end();
    }
    static const MessageToast* toast() { return MessageToast::GetInstance(); }

    // A locked song tapped on the song list.
    void tapLockedSong() {
        gc()->openSongList();
        runFor(1);
        SelectSongController::GetInstance()->clickedPlaySong(gc()->songProfiles[kLocked]);
    }
};

TEST_F(AdvertsGameTest, ALockedSongPlaysAfterAWatchedVideoAndStaysUnlocked) {
    startGame();
    ASSERT_FALSE(gc()->songProfiles[kLocked]->canPlay);
    std::vector<std::string> unlocked;
    auto sub = GameController::OnSongUnlocked.subscribe([&](const std::string& f) { unlocked.push_back(f); });
    tapLockedSong();
    ASSERT_TRUE(runUntil(advertShows, 1)) << "the rewarded video";
    EXPECT_TRUE(engine::Engine::pausedFor(engine::PauseReason::Overlay));
    EXPECT_FALSE(owned(kLocked));
    runFor(10.1);  // played to its end: the reward (the close comes half a second later)
    EXPECT_TRUE(owned(kLocked)) << "saved at once, before the song starts";
    EXPECT_EQ(unlocked, (std::vector<std::string>{"taps"}));
    EXPECT_EQ(gc()->state, GameState::Playing);
    EXPECT_TRUE(gc()->isInCountDown) << "the stage waits under the advert";
    ASSERT_TRUE(runUntil([] { return !advertShows(); }, 2));
    const double closedAt = engine::Time::timeAsDouble();
    ASSERT_TRUE(untilPlaying());
    EXPECT_GE(engine::Time::timeAsDouble() - closedAt, 2.9) << "the count-down runs once the advert has gone";
    EXPECT_EQ(gc()->currentSongProfile->stateID, kLocked);
    EXPECT_GT(GameController::_InterstialTime, engine::Time::time()) << "a watched video moves the interstitial gate";

    // A restart: the song is still playable.
    resetWorld();
    GameSave::Unload();
    sdk::ads::AdNetwork::ResetForTests();
    InitViewController::ResetInited();
    engine::SceneManager::loadSceneNow(scenes::kBootScene);
    ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Title; }, 10));
    EXPECT_TRUE(gc()->songProfiles[kLocked]->canPlay);
}

TEST_F(AdvertsGameTest, WithNothingToShowTheSongStaysLockedWithAMessageAndTheListComesBack) {
    for (const auto answer : {sdk::ads::Answer::Fail, sdk::ads::Answer::Silent}) {
        SCOPED_TRACE(sdk::ads::answerName(answer));
        TearDown();
        SetUp();
        sdk::ads::AdSettings network;
        network.answer = answer;
        startGame(network);
        engine::LogCapture log;
        tapLockedSong();
        // A failing network says so within a frame or two; a silent one once the time-outs and
        // the fallback's retries are over.
        ASSERT_TRUE(runUntil([] { return toast() && toast()->text().find("stays locked") != std::string::npos; }, 20));
        EXPECT_EQ(log.count("watchAd: no video could be shown"), 1) << "said once";
        ASSERT_TRUE(runUntil([] { return SelectSongController::GetInstance()->isOpen(); }, 3)) << "the list again";
        runFor(20);
        EXPECT_EQ(log.count("watchAd: no video could be shown"), 1);
        EXPECT_FALSE(owned(kLocked));
        EXPECT_FALSE(gc()->songProfiles[kLocked]->canPlay);
        EXPECT_EQ(gc()->state, GameState::Menu);
        EXPECT_FALSE(engine::Engine::paused());
    }
}

TEST_F(AdvertsGameTest, ALockedSuggestionPlaysAfterAWatchedVideoThroughTheReload) {
    startGame();
    SuccessPageController* page = SuccessPageController::GetInstance();
    page->openSuccessPage(gc()->currentSongProfile, 1500, {gc()->songProfiles[kLocked]});
    runFor(1);
    engine::LogCapture log;
    page->clickedSuggestedSong(gc()->songProfiles[kLocked]);
    ASSERT_TRUE(runUntil(advertShows, 1));
    ASSERT_TRUE(runUntil([] { return !advertShows(); }, 12));
    // The reload comes back at the suggested song and starts it.
    ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Playing; }, 6));
    EXPECT_EQ(gc()->currentSongProfile->stateID, kLocked);
    EXPECT_TRUE(owned(kLocked));
    EXPECT_EQ(log.count("Ads - Trigger interstitial"), 0) << "no interstitial right after a watched video";
}

TEST_F(AdvertsGameTest, TheReloadsAskForAnInterstitialAtMostEvery30Seconds) {
    startGame();
    engine::LogCapture log;
    auto asks = [&log] { return log.count("Ads - Trigger interstitial"); };
    gc()->onClickedRetry();
    runFor(0.1);
    EXPECT_EQ(asks(), 1) << "the first reload of the run asks";
    ASSERT_TRUE(runUntil(advertShows, 1));
    // The reloaded stage waits under the advert.
    runFor(4);
    ASSERT_TRUE(gc());
    EXPECT_TRUE(gc()->isInCountDown);
    EXPECT_FALSE(gc()->currentEnemy() && gc()->enemyStep() >= 0 && !gc()->isInCountDown);
    ASSERT_TRUE(runUntil([] { return !advertShows(); }, 3));
    const double closedAt = engine::Time::timeAsDouble();
    EXPECT_NEAR(GameController::_InterstialTime, closedAt + 30, 0.1) << "its close moves the gate";

    runFor(5);
    gc()->onClickedRetry();
    runFor(2);
    EXPECT_EQ(asks(), 1) << "within 30 s of the interstitial: none";
    ASSERT_TRUE(runUntil([closedAt] { return engine::Time::timeAsDouble() > closedAt + 30.1; }, 40));
    gc()->onClickedRetry();
    runFor(0.1);
    EXPECT_EQ(asks(), 2) << "30 s later: one again";
}

// An advert over a running stage (a developer's command, a late interstitial) pauses it like a
// focus loss; when the advert has gone the stage counts 3, 2, 1 and goes on by itself.
TEST_F(AdvertsGameTest, AnAdvertOverARunningStagePausesItAndItGoesOnAfterwards) {
    startGame();
    gc()->playSong(gc()->songProfiles[kWalk]);
    ASSERT_TRUE(untilPlaying());
    runFor(1);
    const int step = gc()->enemyStep();
    AdHelper::Instance()->ShowInterstitial(nullptr, nullptr);
    ASSERT_TRUE(runUntil(advertShows, 1));
    EXPECT_EQ(gc()->pauseState(), GameController::PauseState::Paused);
    runFor(3);
    EXPECT_EQ(gc()->enemyStep(), step) << "nothing moves under the advert";
    ASSERT_TRUE(runUntil([] { return !advertShows(); }, 4));
    EXPECT_EQ(gc()->pauseState(), GameController::PauseState::Resuming) << "no tap needed: the advert paused it";
    ASSERT_TRUE(runUntil([] { return gc()->pauseState() == GameController::PauseState::None; }, 4));
    EXPECT_EQ(gc()->state, GameState::Playing);
    EXPECT_TRUE(judgments.empty() || judgments.back().gradeText() != std::string("MISS")) << "nothing judged meanwhile";
}

TEST_F(AdvertsGameTest, AnInterstitialThatIsNotShownLeavesTheGateOpen) {
    sdk::ads::AdSettings network;
    network.interstitial.fill = 0;
    startGame(network);
    engine::LogCapture log;
    gc()->onClickedRetry();
    ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Playing; }, 5));
    runFor(1);
    gc()->onClickedRetry();
    runFor(0.5);
    EXPECT_EQ(log.count("Ads - Trigger interstitial"), 2);
    EXPECT_EQ(GameController::_InterstialTime, 0);
}

}  // namespace
}  // namespace play_test
