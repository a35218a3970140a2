// The difficulty and the run as the main scene shows them: the title's ‹ › selector steps
// through all five difficulties (EASY and HARD keep setting Easy and Advanced), the HUD and the
// game-over page name the one played, and the game-over page tells the score, how far into the
// song the run got and the best to beat.
#include <cmath>

#include "scenes/MainScene.h"
#include "screens/DifficultyButton.h"
#include "screens/GameOverPageController.h"
#include "screens/InGameViewController.h"
#include "tests/gameplay/play_fixture.h"
#include "ui/Label.h"

namespace play_test {
namespace {

using Quillon::Data::Difficulty;

class EndPagesTest : public PlayTest {
public:
    void SetUp() override {
        PlayTest::SetUp();
        engine::SceneManager::registerScene("main-boot", 0, scenes::buildMainScene);
        engine::SceneManager::loadSceneNow("main-boot");
        frames(2);
    }
    static DifficultyStepper* stepper() {
        auto all = engine::findObjectsOfType<DifficultyStepper>(true);
        return all.empty() ? nullptr : all.front();
    }
};

TEST_F(EndPagesTest, TheSelectorStepsThroughAllFiveAndThePagesNameTheOnePlayed) {
    ASSERT_EQ(gc()->state, GameState::Title);
    DifficultyStepper* steps = stepper();
    ASSERT_TRUE(steps);
    const SongProfilePtr song = CurrentSong::get();
    ASSERT_TRUE(song);
    song->difficulty = Difficulty::Easy;
    const Difficulty expected[] = {Difficulty::SuperEasy, Difficulty::SuperEasy, Difficulty::Easy, Difficulty::Normal,
                                   Difficulty::Advanced, Difficulty::SuperHard, Difficulty::SuperHard};
    const int by[] = {-1, -1, 1, 1, 1, 1, 1};
    for (size_t i = 0; i < std::size(by); ++i) {
        steps->step(by[i]);
        EXPECT_EQ(song->difficulty, expected[i]) << "step " << i;
    }
    frames(1);
    EXPECT_EQ(steps->uiLabel_name->text(), "SUPER HARD");
    steps->step(-2);
    frames(1);
    EXPECT_EQ(steps->uiLabel_name->text(), "NORMAL");
    steps->step(-1);  // the test songs have an Easy chart

    InGameViewController* hud = InGameViewController::GetInstance();
    hud->clicked(InGameViewButtonType::StartGame);
    ASSERT_TRUE(untilPlaying());
    EXPECT_EQ(gc()->currentSongProfile->difficulty, Difficulty::Easy) << "the chart played is the one chosen";
    EXPECT_EQ(hud->uiLabel_difficulty->text(), "EASY");

    // No press: the first target is missed, the page opens with the run.
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 20));
    GameOverPageController* page = GameOverPageController::GetInstance();
    ASSERT_TRUE(runUntil([page] { return !page->uiLabel_song->text().empty(); }, 5));
    EXPECT_EQ(page->uiLabel_song->text(), gc()->currentSongProfile->name + "  \xC2\xB7  EASY");
    EXPECT_EQ(page->uiLabel_result->text(), "SCORE 0  \xC2\xB7  0% OF THE SONG  \xC2\xB7  NO BEST YET");
}

// The count-down's digit (300 units high) stands clear of the first target to play.
TEST_F(EndPagesTest, TheCountDownDigitIsClearOfTheTargets) {
    InGameViewController* hud = InGameViewController::GetInstance();
    hud->clicked(InGameViewButtonType::StartGame);
    ASSERT_TRUE(runUntil([hud] { return gc()->isInCountDown && hud->uiLabel_countDown->text() == "3"; }, 5));
    ASSERT_TRUE(runUntil([] { return gc()->currentEnemy() != nullptr; }, 5));
    ASSERT_TRUE(gc()->mainCam);
    const float scale = 960.0f / gc()->mainCam->orthographicSize();  // UI units per world unit
    const float digitY = hud->uiLabel_countDown->transform().localPosition().y;
    const float targetY = gc()->currentEnemy()->transform().position().y * scale;
    EXPECT_GT(std::fabs(targetY - digitY), 150 + 1.5f * scale) << "the target under the digit at " << targetY;
}

// A replay of a lost run ends on its own page: no "Keep cooking?" offer of a continue.
TEST_F(EndPagesTest, AReplayThatEndsInAMissOffersNoContinue) {
    InGameViewController::GetInstance()->clicked(InGameViewButtonType::StartGame);
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 20));
    GameOverPageController* page = GameOverPageController::GetInstance();
    ASSERT_TRUE(runUntil([page] { return !page->uiLabel_song->text().empty(); }, 5));
    EXPECT_FALSE(page->countDownFinished()) << "the player's own run: the continue is offered";
    gc()->onClickedWatch();
    ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Playing; }, 10)) << "the replay plays";
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 20));
    page = GameOverPageController::GetInstance();
    ASSERT_TRUE(runUntil([page] { return !page->uiLabel_song->text().empty(); }, 5));
    EXPECT_TRUE(page->countDownFinished()) << "home, retry and watch at once";
}

TEST_F(EndPagesTest, TheGameOverPageTellsScoreProgressAndBest) {
    GameOverPageController* page = GameOverPageController::GetInstance();
    ASSERT_TRUE(page);
    page->showRun("Greensleeves  \xC2\xB7  HARD", 420, 0.357f, 900);
    EXPECT_EQ(page->uiLabel_song->text(), "Greensleeves  \xC2\xB7  HARD");
    EXPECT_EQ(page->uiLabel_result->text(), "SCORE 420  \xC2\xB7  35% OF THE SONG  \xC2\xB7  BEST 900");
}

}  // namespace
}  // namespace play_test
