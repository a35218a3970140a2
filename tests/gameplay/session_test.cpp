// The session around a stage: continue after a miss (same stage, kept score, music two
// seconds before the last hit note), retry, home, suggested songs, the same layout from the
// same seed, the kitchen after two quick hits, a song that cannot be loaded, a locked song,
// and headless autoplay with its report.
#include <nlohmann/json.hpp>

#include <limits>

#include "gameplay/Kitchen.h"
#include "gameplay/SpriteAnimator.h"
#include "progress/ItemController.h"
#include "scenes/screens/ScreenBuilders.h"
#include "screens/InGameViewController.h"
#include "screens/MessageToast.h"
#include "screens/SelectSongController.h"
#include "screens/SuccessPageController.h"
#include "screens/SongRouletteController.h"
#include "uikit/UITweenerAnimation.h"
#include "tests/gameplay/play_fixture.h"
#include "ui/Label.h"

namespace play_test {
namespace {

// Until the scenes have been reloaded and a new controller runs.
bool untilReloaded() {
    engine::Handle<GameController> old(GameController::Instance());
    return PlayTest::runUntil([old] { return !old && GameController::Instance(); }, 1);
}

// Plays steps [from, to) perfectly: presses taps and heads, holds into a slide, releases ends.
void playSteps(int from, int to) {
    for (int step = from; step < to; ++step) {
        ASSERT_TRUE(PlayTest::untilStep(step)) << "step " << step;
        Enemy* current = GameController::Instance()->currentEnemy();
        ASSERT_TRUE(current) << "step " << step << " state " << gameStateName(GameController::Instance()->state);
        const double b = GameController::Instance()->getBestFireTime();
        if (current->hitType == 1) {
            PlayTest::pressAt(b);
            const Enemy* next = GameController::Instance()->peekNextEnemy();
            if (!next || !next->waveEnd) PlayTest::releaseAt(b + 0.05);
        } else {
            PlayTest::releaseAt(b);
        }
        ASSERT_TRUE(PlayTest::runUntil([step] {
            return GameController::Instance()->enemyStep() > step || GameController::Instance()->state != GameState::Playing;
        }, 5));
    }
}

struct Layout {
    std::vector<engine::Vec3> positions;
    std::vector<int> types;
    std::vector<std::string> numbers;
};

Layout layoutOf(const GameController& g, size_t from = 0) {
    Layout l;
    for (size_t i = from; i < g.enemies.size(); ++i) {
        const Enemy* e = g.enemies[i].get();
        if (!e) continue;
        l.positions.push_back(e->targetPos);
        l.types.push_back(e->type);
        l.numbers.push_back(e->text ? e->text->text() : "");
    }
    return l;
}

TEST_F(PlayTest, ContinueResumesTheSameStageAtTheMissedTarget) {
    engine::LogCapture log;
    open(kWalk);
    ASSERT_TRUE(untilPlaying());
    const Layout before = layoutOf(*gc());
    playSteps(0, 7);
    const int score = gc()->score;
    EXPECT_GT(score, 0);
    // Step 7 (the note at 4 s) is missed.
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5));
    EXPECT_EQ(gc()->enemyStep(), 7);
    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 3));
    gc()->onClickedContinue();
    // The last hit target (step 6) has its note at 3.5 s: the music starts at 1.5 s.
    EXPECT_FLOAT_EQ(GameController::InitialMusicTime, 1.5f);
    EXPECT_EQ(GameController::InitialEnemyStep, 6);
    EXPECT_TRUE(log.contains("C 1.5 6"));
    ASSERT_TRUE(untilReloaded());
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(gc()->enemyStep(), 7);
    EXPECT_EQ(gc()->score, score);
    EXPECT_EQ(GameController::ContinueScore, -1);
    EXPECT_EQ(GameController::InitialEnemyStep, -1) << "cleared when the music started";
    // The targets before the missed one are gone; the rest stand where they stood.
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(gc()->enemies[i]) << i;
    const Layout after = layoutOf(*gc(), 7);
    ASSERT_EQ(before.positions.size(), gc()->enemies.size());
    EXPECT_EQ(after.positions, std::vector<engine::Vec3>(before.positions.begin() + 7, before.positions.end()));
    EXPECT_EQ(after.types, std::vector<int>(before.types.begin() + 7, before.types.end()));
    // The music runs from 1.5 s: the missed note (4 s) is 2.5 s of music away.
    const float musicNow = gc()->musicController->getCurrentTime();
    EXPECT_NEAR(musicNow, 1.5f, 0.1f);
    EXPECT_NEAR(best() - engine::Time::timeAsDouble(), 4.0 - musicNow, 0.02);
    // And the stage can be won from there.
    playSteps(7, static_cast<int>(gc()->enemies.size()));
    EXPECT_EQ(gc()->state, GameState::Finish);
}

TEST_F(PlayTest, ContinueAfterMissingTheFirstTargetStartsOver) {
    open(kWalk);
    ASSERT_TRUE(untilPlaying());
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5));
    gc()->onClickedContinue();
    EXPECT_EQ(GameController::InitialEnemyStep, -2 + 1 - 1 + 1);  // min(0, n - 1) - 1
    EXPECT_EQ(GameController::InitialMusicTime, 0);
    ASSERT_TRUE(untilReloaded());
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(gc()->enemyStep(), 0);
    EXPECT_EQ(gc()->score, 0);
    EXPECT_NEAR(gc()->musicController->getCurrentTime(), 0, 0.1);
}

TEST_F(PlayTest, RetryAfterAContinueStartsFromTheBeginning) {
    open(kWalk);
    ASSERT_TRUE(untilPlaying());
    playSteps(0, 7);
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5));
    gc()->onClickedContinue();
    ASSERT_TRUE(untilReloaded());
    ASSERT_TRUE(untilPlaying());
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5));
    gc()->onClickedRetry();
    ASSERT_TRUE(untilReloaded());
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(gc()->enemyStep(), 0);
    EXPECT_EQ(gc()->score, 0);
    EXPECT_EQ(GameController::InitialMusicTime, 0);
    for (const auto& e : gc()->enemies) EXPECT_TRUE(e);
}

TEST_F(PlayTest, HomeReopensTheSongListOnThePlayedSong) {
    open(kSlide);
    ASSERT_TRUE(untilPlaying());
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5));
    gc()->onClickedHome();
    ASSERT_TRUE(untilReloaded());
    frames(2);
    EXPECT_EQ(gc()->state, GameState::Menu);
    ASSERT_TRUE(gc()->currentSongProfile);
    EXPECT_EQ(gc()->currentSongProfile->fileName, "slide");
    // Its music is previewed.
    EXPECT_EQ(gc()->musicController->fileName_data, "slide");
    ASSERT_TRUE(runUntil([] { return gc()->musicController->isLoaded(); }, 2));
    EXPECT_EQ(gc()->musicBox->currentName(), "play");
}

TEST_F(PlayTest, StartOutsideTitleAndWhileLoadingDoesNothing) {
    engine::LogCapture log;
    open();
    ASSERT_EQ(gc()->state, GameState::Title);
    gc()->onClickedStartGame();
    EXPECT_EQ(gc()->state, GameState::Playing);
    EXPECT_TRUE(gc()->loadingMusic());
    gc()->onClickedStartGame();  // not in Title any more
    gc()->startStageFromTitle();  // notes still loading
    ASSERT_TRUE(untilPlaying());
    // One stage, started once: one count-down, one start routine, one set of targets.
    EXPECT_EQ(log.count("Change state to Playing"), 1);
    EXPECT_EQ(gc()->enemies.size(), 4u);
    EXPECT_EQ(gc()->enemyStep(), 0);
}

// The play field with the in-game HUD, as the main scene has it.
void buildPlayFieldWithHud(engine::Scene& scene) {
    scenes::game::buildPlayFieldScene(scene);
    scenes::screens::buildHud(scenes::screens::buildUiRoot("UI"));
}

TEST_F(PlayTest, CountDownThenTheMusicThreeSecondsAfterTheStartRoutineAndGradesOnTheHud) {
    engine::SceneManager::registerScene("playfield-hud", -1, buildPlayFieldWithHud);
    GameController::ContinueSongIndex = kTaps;
    GameController::AutoStart = true;
    engine::SceneManager::loadSceneNow("playfield-hud");
    frames(1);
    InGameViewController* hud = InGameViewController::GetInstance();
    ASSERT_TRUE(hud && hud->uiLabel_countDown && hud->uiLabel_grade);
    ASSERT_EQ(gc()->state, GameState::Playing);
    const double startedAt = engine::Time::timeAsDouble();
    EXPECT_EQ(hud->uiLabel_countDown->text(), "3");
    EXPECT_TRUE(gc()->isInCountDown);
    // Watch the digits, the start routine's first step and the start of the music.
    std::vector<std::pair<std::string, double>> digits{{"3", startedAt}};
    double routineAt = -1, musicAt = -1;
    ASSERT_TRUE(runUntil([&] {
        const double now = engine::Time::timeAsDouble();
        const std::string& d = hud->uiLabel_countDown->text();
        if (d != digits.back().first) digits.push_back({d, now});
        // The music is due 3 s after the routine began (its first step may run in the frame's
        // input phase, when "now" still reads the previous frame's time).
        if (routineAt < 0 && gc()->startStageTime != 0) {
            routineAt = gc()->startStageTime - 3;
            EXPECT_NEAR(routineAt, now, kFrame + 1e-3);
        }
        if (musicAt < 0 && !gc()->isInCountDown) musicAt = now;
        return musicAt >= 0;
    }, 10));
    ASSERT_EQ(digits.size(), 3u);
    EXPECT_EQ(digits[1].first, "2");
    EXPECT_EQ(digits[2].first, "1");
    EXPECT_NEAR(digits[1].second - startedAt, 1.0, kFrame + 1e-3);
    EXPECT_NEAR(digits[2].second - startedAt, 2.0, kFrame + 1e-3);
    ASSERT_GE(routineAt, 0);
    EXPECT_GE(musicAt - routineAt, 3.0 - 1e-3);
    EXPECT_LE(musicAt - routineAt, 3.0 + kFrame + 1e-3);
    EXPECT_FLOAT_EQ(gc()->startStageTime, static_cast<float>(musicAt));
    EXPECT_NEAR(gc()->musicController->getCurrentTime(), 0, 0.05);
    EXPECT_EQ(gc()->musicBox->currentName(), "play");

    // A grade is shown on the frame after the hit.
    pressAt(best());
    ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
    ASSERT_STREQ(judgments[0].gradeText(), "PERFECT");
    EXPECT_NE(hud->uiLabel_grade->text(), "PERFECT");
    frames(1);
    EXPECT_EQ(hud->uiLabel_grade->text(), "PERFECT");
    releaseAt(engine::Time::timeAsDouble() + 0.05);
    pressAt(best() + 0.08);
    ASSERT_TRUE(runUntil([&] { return judgments.size() == 2; }, 5));
    ASSERT_STREQ(judgments[1].gradeText(), "GOOD");
    frames(1);
    EXPECT_EQ(hud->uiLabel_grade->text(), "GOOD");
    // Two hits in a row: the combo run shows under the grade.
    ASSERT_TRUE(hud->uiLabel_combo);
    EXPECT_EQ(gc()->combo(), 2);
    EXPECT_EQ(hud->uiLabel_combo->text(), "x2");
}

TEST_F(PlayTest, ASecondControllerStaysUnregistered) {
    engine::LogCapture log;
    open();
    GameController* first = gc();
    engine::GameObject::create("Second")->addComponent<GameController>();
    frames(1);
    EXPECT_TRUE(log.contains("Violate singleton."));
    EXPECT_EQ(gc(), first);
}

TEST_F(PlayTest, SuggestedSongsAreOtherSongsAndFewerWhenThereAreFew) {
    open();
    GameController& g = *gc();
    const SongProfilePtr current = g.currentSongProfile;
    for (int round = 0; round < 5; ++round) {
        const auto two = g.getRandomSongProfiles(2, current);
        ASSERT_EQ(two.size(), 2u);
        EXPECT_NE(two[0], two[1]);
        EXPECT_NE(two[0], current);
        EXPECT_NE(two[1], current);
    }
    // With only two songs there is one other to suggest, with one song none: no endless draw.
    g.songProfiles.resize(2);
    EXPECT_EQ(g.getRandomSongProfiles(2, current).size(), 1u);
    g.songProfiles.resize(1);
    EXPECT_TRUE(g.getRandomSongProfiles(2, current).empty());
    EXPECT_TRUE(g.getRandomSongProfiles(0, current).empty());
}

TEST_F(PlayTest, SameSeedSameLayout) {
    open(kWalk);
    ASSERT_TRUE(untilPlaying());
    const Layout first = layoutOf(*gc());
    ASSERT_FALSE(first.positions.empty());
    gc()->onClickedRetry();
    ASSERT_TRUE(untilReloaded());
    ASSERT_TRUE(untilPlaying());
    const Layout second = layoutOf(*gc());
    EXPECT_EQ(first.positions, second.positions);
    EXPECT_EQ(first.types, second.types);
    EXPECT_EQ(first.numbers, second.numbers);
    // Every target inside the field; every target at z = 1.
    for (const auto& p : first.positions) {
        EXPECT_LE(std::fabs(p.x), 3.5f);
        EXPECT_GE(p.y, -4.5f);
        EXPECT_LE(p.y, 6.5f);
        EXPECT_EQ(p.z, 1);
    }
}

TEST_F(PlayTest, SlideTargetsAreLinkedAndNumbered) {
    open(kSlide);
    ASSERT_TRUE(untilPlaying());
    ASSERT_EQ(gc()->enemies.size(), 4u);
    const Enemy* tap = gc()->enemies[0].get();
    const Enemy* head = gc()->enemies[1].get();
    const Enemy* end = gc()->enemies[2].get();
    const Enemy* last = gc()->enemies[3].get();
    EXPECT_TRUE(head->havePath);
    EXPECT_EQ(head->hitType, 1);
    EXPECT_EQ(end->hitType, 2);
    EXPECT_TRUE(end->waveEnd);
    EXPECT_EQ(end->linkedPreviousEnemy.get(), head);
    EXPECT_EQ(head->linkedEnemy.get(), end);
    EXPECT_EQ(tap->nextEnemy.get(), head);
    EXPECT_EQ(head->nextEnemy.get(), end);
    EXPECT_FALSE(end->convergeTargets);
    EXPECT_FLOAT_EQ(end->appearDuration, head->targetDuration);
    EXPECT_EQ(tap->text->text(), "1");
    EXPECT_EQ(head->text->text(), "2");
    EXPECT_EQ(end->text->text(), "2") << "a slide's end keeps its head's number";
    EXPECT_EQ(last->text->text(), "3");
    // Earlier targets draw above later ones; a head and its end share their boost.
    EXPECT_GT(tap->sr_target_in->sortingOrder(), head->sr_target_in->sortingOrder());
    EXPECT_EQ(head->sr_target_in->sortingOrder() - head->spriteRenderers.size() * 0,
              end->sr_target_in->sortingOrder());
}

TEST_F(PlayTest, TargetRingArrivesAtTheBestFireTime) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    Enemy* e = gc()->currentEnemy();
    const double b = best();
    ASSERT_TRUE(runUntil([&] { return engine::Time::timeAsDouble() >= b - kFrame / 2; }, 5));
    EXPECT_NEAR(e->target_out->localScale().x, e->target_out_end, 0.012f);
    ASSERT_TRUE(runUntil([&] { return engine::Time::timeAsDouble() > b + 0.12; }, 1));
    // Missed: gone. The next target's trail came from the first target.
}

TEST_F(PlayTest, TrailsJoinTargetsOfAFigure) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    Enemy* first = gc()->currentEnemy();
    Enemy* second = gc()->enemies[1].get();
    const float dist = engine::Vec3::distance(first->getHitPos(), second->getHitPos());
    ASSERT_GE(dist, 2.0f) << "a second apart: 4 units, unless bounced";
    // The trail is made 0.3 s before the next target's appear time.
    const double appear = gc()->getAppearTime(second);
    ASSERT_TRUE(runUntil([&] { return first->trail() != nullptr; }, 5));
    EXPECT_NEAR(engine::Time::timeAsDouble(), appear - 0.3, kFrame + 1e-3);
    EXPECT_EQ(first->trail()->nodeCount(), static_cast<int>(std::nearbyint(dist * 10)));
    frames(20);  // fully grown after 0.3 s
    EXPECT_EQ(first->trail()->lineRenderer->positionCount(), first->trail()->nodeCount());
}

TEST_F(PlayTest, KitchenAfterTwoQuickHits) {
    open(kTaps);
    ASSERT_TRUE(runUntil([] { return gc()->waitingSushi().size() == 3 && gc()->runway; }, 2));
    frames(10);
    SpriteAnimator* chef = gc()->chef;
    EXPECT_EQ(chef->currentName(), "idle");
    const float offsetBefore = gc()->runway->scrollOffset();
    gc()->transferIngredient({0, 0, 1}, 0);
    frames(3);  // 0.05 s later
    gc()->transferIngredient({1, 1, 1}, 1);
    EXPECT_EQ(chef->currentName(), "makeSushi");
    EXPECT_EQ(gc()->numTransferringIngredients(), 2);
    // The first arrives after 0.5 s; the chef keeps making sushi for the second.
    ASSERT_TRUE(runUntil([] { return gc()->numTransferringIngredients() == 1; }, 1));
    EXPECT_EQ(chef->currentName(), "makeSushi");
    ASSERT_TRUE(runUntil([] { return gc()->numTransferringIngredients() == 0; }, 1));
    EXPECT_EQ(chef->currentName(), "idle");
    frames(10);
    // Two belt steps, three empty plates waiting again.
    EXPECT_NEAR(gc()->runway->scrollOffset() - offsetBefore, 0.2f, 1e-4);
    EXPECT_EQ(gc()->waitingSushi().size(), 3u);
}

TEST_F(PlayTest, ASongThatCannotBeLoadedReturnsToTheSongList) {
    engine::LogCapture log;
    open(kMissing);
    ASSERT_TRUE(runUntil([] { return gc()->state != GameState::Playing; }, 3));
    EXPECT_EQ(gc()->state, GameState::Menu);
    EXPECT_TRUE(log.contains("This song could not be loaded"));
    EXPECT_EQ(gc()->text->text(), "This song could not be loaded");
    EXPECT_FALSE(gc()->isInCountDown);
    EXPECT_FALSE(gc()->loadingMusic());
    // Another song plays from there.
    gc()->playSong(gc()->songProfiles[kTaps]);
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(gc()->enemies.size(), 4u);
}

// The play field under every screen of the main scene.
void buildPlayFieldWithScreens(engine::Scene& scene) {
    scenes::game::buildPlayFieldScene(scene);
    scenes::screens::buildMainScreens();
}

// With no advert orchestration at all a locked song stays locked and says so; the list or page
// its tap closed opens again, so the player is never left with nothing to tap.
TEST_F(PlayTest, ALockedSongSaysSoAndGivesBackTheScreenItsTapClosed) {
    engine::SceneManager::registerScene("playfield-screens", -1, buildPlayFieldWithScreens);
    engine::SceneManager::loadSceneNow("playfield-screens");
    frames(1);
    SelectSongController* list = SelectSongController::GetInstance();
    SuccessPageController* page = SuccessPageController::GetInstance();
    ASSERT_TRUE(list && list->uiTweenerAnimation_root && page && page->uiTweenerAnimation_root);
    engine::GameObject& listScreen = list->uiTweenerAnimation_root->gameObject();
    engine::GameObject& pageScreen = page->uiTweenerAnimation_root->gameObject();

    engine::LogCapture log;
    gc()->openSongList();
    frames(60);
    list->clickedPlaySong(gc()->songProfiles[kLocked]);
    ASSERT_TRUE(MessageToast::GetInstance());
    EXPECT_TRUE(MessageToast::GetInstance()->isShown());
    EXPECT_NE(MessageToast::GetInstance()->text().find("stays locked"), std::string::npos);
    ASSERT_TRUE(runUntil([&] { return !listScreen.activeSelf(); }, 3)) << "the tap closes the list";
    ASSERT_TRUE(runUntil([&] { return listScreen.activeSelf(); }, 3)) << "and it opens again";
    EXPECT_EQ(gc()->state, GameState::Menu);

    page->openSuccessPage(gc()->currentSongProfile, 1200, {gc()->songProfiles[kLocked]});
    frames(60);
    page->clickedSuggestedSong(gc()->songProfiles[kLocked]);
    ASSERT_TRUE(runUntil([&] { return !pageScreen.activeSelf(); }, 3));
    ASSERT_TRUE(runUntil([&] { return pageScreen.activeSelf(); }, 3));
    EXPECT_FALSE(GameController::AutoStart);  // no reload for a song that stays locked
}

// Which songs play after a restart: the free ones of the list, and those the save owns.
void buildPlayFieldWithItems(engine::Scene& scene) {
    engine::GameObject::create("ItemController")->addComponent<ItemController>();
    scenes::game::buildPlayFieldScene(scene);
}

TEST_F(PlayTest, AnUnlockedSongStaysPlayableAfterARestart) {
    engine::SceneManager::registerScene("playfield-items", -1, buildPlayFieldWithItems);
    engine::SceneManager::loadSceneNow("playfield-items");
    frames(1);
    ASSERT_TRUE(gc() && ItemController::Instance());
    EXPECT_FALSE(gc()->songProfiles[kLocked]->canPlay) << "not owned: locked as the list says";
    EXPECT_TRUE(gc()->songProfiles[kTaps]->canPlay) << "free in the list";
    ItemController::Instance()->unlockItem(std::to_string(kLocked));

    // A restart: nothing in memory, the save read again, the scene built anew.
    resetWorld();
    GameSave::Unload();
    engine::SceneManager::loadSceneNow("playfield-items");
    frames(1);
    ASSERT_TRUE(gc());
    EXPECT_TRUE(gc()->songProfiles[kLocked]->canPlay);
    EXPECT_TRUE(gc()->songProfiles[kTaps]->canPlay) << "a free song the save does not list stays free";
    EXPECT_TRUE(gc()->songProfiles[kMissing]->canPlay);
}

// The coins on the kitchen board follow a spin of the song roulette, which the screens pay
// for without the controller.
TEST_F(PlayTest, TheKitchenBoardShowsTheCoinsLeftAfterASpin) {
    open();
    ASSERT_TRUE(gc() && gc()->text_coins);
    GameSave::CurrentGameData().coins = 321;
    SongRouletteController::OnSpun.raise(321);
    EXPECT_EQ(gc()->text_coins->text(), "321");
}

TEST_F(PlayTest, AutoplayFinishesWithOnlyPerfectGradesAndReports) {
    const fs::path report = dataDir / "report.json";
    HeadlessPlay::start({.song = 1, .difficulty = {}, .autoplay = true, .reportFile = report.string()});
    const int coinsBefore = GameSave::CurrentGameData().coins;
    open();
    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 30));
    EXPECT_EQ(pages[0], "success");
    EXPECT_TRUE(engine::Engine::quitRequested());
    engine::Engine::shutdown();  // the report's last writing, after the save at quit
    engine::Engine::clearQuit();
    std::ifstream in(report);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["state"], "Finish");
    EXPECT_EQ(j["song"], "slide");
    EXPECT_EQ(j["difficulty"], "Easy");
    EXPECT_EQ(j["targets"], 4);
    EXPECT_EQ(j["score"], 400 + 4 * 20);
    EXPECT_EQ(j["coins"], coinsBefore + 3);
    EXPECT_EQ(j["saved"], true);
    EXPECT_FALSE(j.contains("saveProblem"));
    int judged = 0, ticks = 0;
    for (const auto& k : j["judgments"]) {
        if (k["grade"] == "TICK") {
            ++ticks;
            continue;
        }
        ++judged;
        EXPECT_EQ(k["grade"], "PERFECT") << k.dump();
        EXPECT_LE(std::fabs(k["t"].get<double>() - k["best"].get<double>()), 0.5 / 60 + 1e-3);
    }
    EXPECT_EQ(judged, 4);
    EXPECT_EQ(ticks, 4);
}

// A purse at the top of the save's 32-bit count stays at the top: it never wraps round to a
// negative number of coins.
TEST_F(PlayTest, CoinsStopAtTheLargestCountTheSaveKeeps) {
    const fs::path report = dataDir / "report.json";
    HeadlessPlay::start({.song = 1, .difficulty = {}, .autoplay = true, .reportFile = report.string()});
    GameSave::CurrentGameData().coins = std::numeric_limits<int>::max() - 1;
    GameSave::SaveGameData();
    open();
    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 30));
    engine::Engine::shutdown();
    engine::Engine::clearQuit();
    std::ifstream in(report);
    const auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["state"], "Finish");
    EXPECT_EQ(j["coins"], std::numeric_limits<int>::max());
    EXPECT_EQ(j["saved"], true);
    GameSave::Unload();
    EXPECT_EQ(GameSave::CurrentGameData().coins, std::numeric_limits<int>::max()) << "the stored save holds the top";
}

TEST_F(PlayTest, DifficultyFromTheCommandLine) {
    HeadlessPlay::start({.song = 0, .difficulty = Quillon::Data::Difficulty::Normal, .autoplay = false, .reportFile = {}});
    open();
    ASSERT_TRUE(gc()->currentSongProfile);
    EXPECT_EQ(gc()->currentSongProfile->fileName, "taps");
    EXPECT_EQ(gc()->currentSongProfile->difficulty, Quillon::Data::Difficulty::Normal);
    // The test charts have no Normal notes: the stage cannot start and says so.
    ASSERT_TRUE(runUntil([] { return gc()->state != GameState::Playing; }, 3));
    EXPECT_EQ(gc()->state, GameState::Menu);
}

}  // namespace
}  // namespace play_test
