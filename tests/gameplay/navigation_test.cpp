// The back key on every screen of the main scene (play field and screens together): nothing
// at the title, the song list closes to the title, play pauses, the pause overlay resumes
// (through the count-down), the settings page closes back to the overlay, and the game-over
// page first ends the continue offer, then goes home.
#include "scenes/MainScene.h"
#include "screens/GameOverPageController.h"
#include "screens/InGameViewController.h"
#include "screens/PauseOverlayController.h"
#include "screens/SelectSongController.h"
#include "screens/SettingsPageController.h"
#include "tests/gameplay/play_fixture.h"

namespace play_test {
namespace {

class NavigationTest : public PlayTest {
public:
    void SetUp() override {
        PlayTest::SetUp();
        engine::SceneManager::registerScene("main-boot", 0, scenes::buildMainScene);
        _keys = engine::Engine::addHook(engine::FramePhase::Input, [this] {
            if (_backDue) engine::Input::pressKey(engine::Key::Back);
            _backDue = false;
        });
    }
    void TearDown() override {
        engine::Engine::removeHook(_keys);
        PlayTest::TearDown();
    }
    void openMain() {
        engine::SceneManager::loadSceneNow("main-boot");
        frames(2);
    }
    // One frame with the back key pressed, and a little time for what it opens or closes.
    void back() {
        _backDue = true;
        frames(30);
    }

private:
    int _keys = 0;
    bool _backDue = false;
};

TEST_F(NavigationTest, TheBackKeyStepsBackFromEveryScreen) {
    openMain();
    ASSERT_EQ(gc()->state, GameState::Title);
    back();
    EXPECT_EQ(gc()->state, GameState::Title) << "nothing to step back to from the title";

    InGameViewController::GetInstance()->clicked(InGameViewButtonType::Home);
    frames(30);
    ASSERT_EQ(gc()->state, GameState::Menu);
    back();
    EXPECT_EQ(gc()->state, GameState::Title);
    EXPECT_TRUE(SelectSongController::GetInstance()->isClosing());

    InGameViewController::GetInstance()->clicked(InGameViewButtonType::StartGame);
    ASSERT_TRUE(untilPlaying());
    back();
    EXPECT_EQ(gc()->pauseState(), GameController::PauseState::Paused);
    EXPECT_TRUE(PauseOverlayController::GetInstance()->isOpen());

    PauseOverlayController::GetInstance()->clicked(PauseOverlayButtonType::Settings);
    frames(30);
    ASSERT_TRUE(SettingsPageController::GetInstance()->isOpen());
    back();
    EXPECT_FALSE(SettingsPageController::GetInstance()->isOpen());
    EXPECT_TRUE(PauseOverlayController::GetInstance()->isOpen()) << "back to the overlay, still paused";
    EXPECT_EQ(gc()->pauseState(), GameController::PauseState::Paused);

    back();
    EXPECT_FALSE(PauseOverlayController::GetInstance()->isOpen());
    EXPECT_EQ(gc()->pauseState(), GameController::PauseState::Resuming);
    ASSERT_TRUE(runUntil([] { return gc()->pauseState() == GameController::PauseState::None; }, 5));

    // No input: the first target is missed and the game-over page opens.
    ASSERT_TRUE(runUntil([this] { return !pages.empty(); }, 10));
    ASSERT_EQ(pages.back(), "gameover");
    GameOverPageController* page = GameOverPageController::GetInstance();
    back();
    EXPECT_TRUE(page->countDownFinished()) << "the offer is declined first";
    EXPECT_EQ(gc()->state, GameState::GameOver);
    back();
    ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Menu; }, 5)) << "then home: the song list";
}

// A target standing where the grade shows makes the grade fade out of its way; it comes back
// once the target is gone.
TEST_F(NavigationTest, TheGradeFadesWhereATargetStandsUnderIt) {
    openMain();
    InGameViewController::GetInstance()->clicked(InGameViewButtonType::StartGame);
    ASSERT_TRUE(untilPlaying());
    InGameViewController* hud = InGameViewController::GetInstance();
    frames(5);
    EXPECT_FALSE(hud->gradeCovered());
    // Put the next target under the grade (UI units over the camera's: 96 a world unit).
    Enemy* next = gc()->enemies[1].get();
    const engine::Vec2 at = hud->gradeAreaCenter() * (1.0f / 96);
    next->transform().setPosition({at.x, at.y, 0});
    ASSERT_TRUE(runUntil([&] { return gc()->currentEnemy() == next || engine::Time::time() > next->showCheckTime(); }, 5));
    frames(30);
    EXPECT_TRUE(hud->gradeCovered());
    EXPECT_NEAR(hud->gradeAlpha(), hud->coveredAlpha, 1e-4);
    next->transform().setPosition({0, -4, 0});
    frames(30);
    EXPECT_FALSE(hud->gradeCovered());
    EXPECT_NEAR(hud->gradeAlpha(), 1, 1e-4);
}

}  // namespace
}  // namespace play_test
