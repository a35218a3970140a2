// The in-game HUD built from its scene data: its buttons through the pointer, the guards while
// closing, the counters, the progress text and the combo run.
#include "screens_fixture.h"
#include "screens/InGameViewController.h"
#include "ui/Label.h"
#include "ui/Sprite.h"
#include "uikit/TweenComponents.h"

namespace {

// Each test starts from an open HUD with its start prompt and home button, after a second for the
// opening animations to end.
class HudTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        hud = build([] {
            engine::GameObject* root = scenes::screens::buildUiRoot("UI");
            return scenes::screens::buildHud(root);
        });
        hud->openInGameUI();
        hud->openTapToStart(true);
        hud->openHomeButton();
        seconds(1);
    }
    engine::GameObject& root() { return need(&hud->gameObject(), "Root"); }
    engine::GameObject& home() { return need(&root(), "Top/Home"); }
    engine::GameObject& start() { return need(&root(), "TapToStart/Start"); }

    InGameViewController* hud = nullptr;
};

TEST_F(HudTest, RegistersAsTheInstance) { EXPECT_EQ(InGameViewController::GetInstance(), hud); }

TEST_F(HudTest, StartTapRaisesStartHidesPromptAndClosesHomeEvenWhenHomeIsClosed) {
    EventCounter<> started(InGameViewController::OnClickedStartGame);
    hud->closeHomeButton();  // the start button does not care about the home button
    tap(start());
    EXPECT_EQ(started.count, 1);
    EXPECT_FALSE(hud->go_tapToStart->activeSelf());
    EXPECT_TRUE(hud->isClosingHome());
    tap(start());  // the prompt is gone: nothing to tap
    EXPECT_EQ(started.count, 1);
}

TEST_F(HudTest, HomeTwiceClosesOnceAndTheSecondTapIsIgnored) {
    EventCounter<> home(InGameViewController::OnClickedHome);
    // The local counter named home hides the method of that name, hence the this->.
    tap(this->home());
    EXPECT_EQ(home.count, 1);
    EXPECT_TRUE(hud->isClosing());
    EXPECT_TRUE(hud->isClosingHome());
    // Goes straight to clicked(), so it is the guard set by the first tap that stops this one.
    hud->clicked(InGameViewButtonType::Home);
    EXPECT_EQ(home.count, 1);
    seconds(1);
    EXPECT_FALSE(root().activeSelf());  // "close" played, then the HUD was put away
}

TEST_F(HudTest, TapsAreIgnoredWhileClosing) {
    EventCounter<> started(InGameViewController::OnClickedStartGame);
    EventCounter<> home(InGameViewController::OnClickedHome);
    hud->closeInGameUI();
    hud->clicked(InGameViewButtonType::StartGame);
    hud->clicked(InGameViewButtonType::Home);
    EXPECT_EQ(started.count + home.count, 0);
    // Opening again lifts the guard, so the same click now gets through.
    hud->openInGameUI();
    hud->clicked(InGameViewButtonType::StartGame);
    EXPECT_EQ(started.count, 1);
}

TEST_F(HudTest, ProgressFillsTheBarAndRoundsThePercentUp) {
    // The percent is rounded up, 57.1 to 58 and 0.1 to 1, so a small start already shows. The 0.3
    // case guards the rounding itself: as a float it is slightly above 0.3, and a plain round-up
    // of 100 times that would give 31. 1.7 is held at 100 and a full bar.
    const struct { float f; const char* text; } cases[] = {
        {0.571f, "58% COMPLETED"}, {0.0f, "0% COMPLETED"}, {1.0f, "100% COMPLETED"},
        {0.3f, "30% COMPLETED"}, {0.001f, "1% COMPLETED"}, {1.7f, "100% COMPLETED"},
    };
    for (const auto& c : cases) {
        hud->updateProgress(c.f);
        EXPECT_EQ(hud->uiLabel_progressBar->text(), c.text) << c.f;
        EXPECT_FLOAT_EQ(hud->uis_progressBar->fillAmount(), std::min(c.f, 1.0f)) << c.f;
    }
}

TEST_F(HudTest, ScoreCountsFromTheShownNumberToTheNewOne) {
    // The label's text is where the count starts: updateScore reads the 100 back from it as the
    // tween's from value, so a text set by hand stands for the old score.
    hud->uiLabel_score->setText("100");
    hud->updateScore(120);
    EXPECT_FLOAT_EQ(hud->tl_score->from, 100);
    EXPECT_FLOAT_EQ(hud->tl_score->to, 120);
    seconds(1);
    EXPECT_EQ(hud->uiLabel_score->text(), "120");
    hud->updateCoin(7);
    seconds(1);
    EXPECT_EQ(hud->uiLabel_coin->text(), "7");
}

TEST_F(HudTest, ACounterLabelThatIsNotANumberIsReportedAndCountedFromZero) {
    engine::LogCapture log;
    hud->uiLabel_score->setText("12a");
    hud->updateScore(40);
    EXPECT_TRUE(log.contains("not a whole number"));
    // The text is taken whole or not at all: 12a starts the count at 0, not at 12.
    EXPECT_FLOAT_EQ(hud->tl_score->from, 0);
    seconds(1);
    EXPECT_EQ(hud->uiLabel_score->text(), "40");
}

TEST_F(HudTest, ComboShowsRunsOfTwoOrMore) {
    const struct { int combo; const char* text; } cases[] = {{0, ""}, {1, ""}, {2, "x2"}, {12, "x12"}};
    for (const auto& c : cases) {
        hud->updateGrade("PERFECT", c.combo);
        EXPECT_EQ(hud->uiLabel_grade->text(), "PERFECT");
        EXPECT_EQ(hud->uiLabel_combo->text(), c.text) << c.combo;
    }
    // Without a combo the label has to be emptied, or the x12 left by the last case would stay
    // beside the new grade.
    hud->updateGrade("GOOD");
    EXPECT_EQ(hud->uiLabel_combo->text(), "");
}

TEST_F(HudTest, CountDownShowsTheDigitAndFadesItBeforeTheNext) {
    hud->updateCountDown("3");
    EXPECT_EQ(hud->uiLabel_countDown->text(), "3");
    // The digit holds before it fades: still nearly opaque after 0.4 s, all but gone after 0.4 +
    // 0.6 = 1 s.
    seconds(0.4);
    EXPECT_GT(hud->uiLabel_countDown->alpha(), 0.9f);
    seconds(0.6);
    EXPECT_LT(hud->uiLabel_countDown->alpha(), 0.05f);
}

}  // namespace
