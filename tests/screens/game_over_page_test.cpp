// The game-over page built from its scene data: the ten-second offer with one pulse per whole
// second, "No thanks" after 3 s, the end of the offer handled once, and the guards.
#include "screens_fixture.h"
#include "screens/GameOverPageController.h"
#include "ui/Label.h"
#include "ui/Sprite.h"
#include "ui/Tweener.h"
#include "uikit/TweenComponents.h"

namespace {

// Holds a page built from its scene data and a counter on the resets of the page's counter tween;
// those resets are the pulses the tests count.
class GameOverPageTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        page = build([] { return scenes::screens::buildGameOverPage(scenes::screens::buildUiRoot("UI")); });
        frames(1);
        pulses = std::make_unique<EventCounter<>>(page->ts_counter->onReset);
    }
    engine::GameObject& card() { return need(&page->gameObject(), "Root/Card"); }
    // These two hide the base fixture's versions, which take an object, so the base has to be
    // named in the call. The path starts at Root/Card.
    bool shown(const std::string& path) { return ScreensTest::shown(need(&card(), path)); }
    bool away(const std::string& path) { return ScreensTest::away(need(&card(), path)); }

    GameOverPageController* page = nullptr;
    // Made in SetUp, because the event it counts belongs to a page that does not exist before
    // then.
    std::unique_ptr<EventCounter<>> pulses;
};

TEST_F(GameOverPageTest, TheOfferCountsDownWithOnePulsePerWholeSecondAndEndsOnce) {
    EventCounter<> cont(GameOverPageController::OnClickedContinue);
    page->openGameOver();
    EXPECT_TRUE(need(&page->gameObject(), "Root").activeSelf());
    seconds(0.5);
    EXPECT_EQ(page->uiLabel_counter->text(), "10");
    // The fill is the remaining time over ten: 9.5 / 10 = 0.95. The number is rounded up, so it
    // still reads 10, and the opening 10 brings no pulse.
    EXPECT_NEAR(page->uis_counter->fillAmount(), 0.95f, 0.01f);
    EXPECT_EQ(pulses->count, 0);
    seconds(9.6);
    EXPECT_TRUE(page->countDownFinished());
    EXPECT_TRUE(page->isClosingCountDown());
    EXPECT_EQ(page->uiLabel_counter->text(), "0");
    EXPECT_EQ(pulses->count, 10);  // 9, 8, ..., 0
    seconds(1);
    EXPECT_TRUE(shown("Choices"));  // home and retry are offered
    EXPECT_TRUE(away("Offer"));
    page->clicked(GameOverPageButtonType::Continue);
    EXPECT_EQ(cont.count, 0);
}

TEST_F(GameOverPageTest, CounterKeepsItsNumberUntilTheNextWholeSecond) {
    page->openGameOver();
    page->tweenValue->setEnabled(false);  // drive the counter by hand
    seconds(0.1);
    const int before = pulses->count;
    page->updateCounter(9.2f);
    EXPECT_EQ(page->uiLabel_counter->text(), "10");
    EXPECT_EQ(pulses->count, before);
    // At exactly 9.0 the number changes and pulses once; 9.2 was rounded up to 10, which was
    // already shown.
    page->updateCounter(9.0f);
    EXPECT_EQ(page->uiLabel_counter->text(), "9");
    EXPECT_EQ(pulses->count, before + 1);
    EXPECT_FLOAT_EQ(page->uis_counter->fillAmount(), 0.9f);
}

TEST_F(GameOverPageTest, NoThanksShowsAfterThreeSeconds) {
    page->openGameOver();
    seconds(2.9);
    EXPECT_TRUE(away("NoThanks"));
    // This makes 3.5 s in all: the half second past the 3 s mark gives the button time to appear.
    seconds(0.6);
    EXPECT_TRUE(shown("NoThanks"));
}

TEST_F(GameOverPageTest, CountDownFinishTwicePlaysItsAnimationsOnce) {
    page->openGameOver();
    seconds(1);
    page->countDownFinish();
    seconds(1);
    ASSERT_TRUE(shown("Choices"));
    page->countDownFinish();  // a replay would snap the choices back to their start
    // A single frame is what catches a replay: a longer wait would let the choices come back into
    // place and hide it.
    frames(1);
    EXPECT_TRUE(shown("Choices"));
}

TEST_F(GameOverPageTest, AfterNoContinueIsIgnoredButHomeAndRetryWork) {
    EventCounter<> cont(GameOverPageController::OnClickedContinue);
    EventCounter<> skip(GameOverPageController::OnClickedSkip);
    EventCounter<> home(GameOverPageController::OnClickedHome);
    EventCounter<> retry(GameOverPageController::OnClickedRetry);
    page->openGameOver();
    seconds(3.5);
    tap(need(&card(), "NoThanks"));
    EXPECT_EQ(skip.count, 1);
    EXPECT_TRUE(page->countDownFinished());
    // Calls clicked() directly, past the pointer, so that the page's own guard has to drop the
    // click and not a hidden button.
    page->clicked(GameOverPageButtonType::Continue);
    page->clicked(GameOverPageButtonType::No);
    EXPECT_EQ(cont.count, 0);
    EXPECT_EQ(skip.count, 1);
    seconds(1);
    tap(need(&card(), "Choices/Home"));
    tap(need(&card(), "Choices/Retry"));
    EXPECT_EQ(home.count, 1);
    EXPECT_EQ(retry.count, 1);
    page->closeGameover();
    // After the close, home and retry are dropped as well, so the sum stays at the one tap of
    // each.
    page->clicked(GameOverPageButtonType::Home);
    page->clicked(GameOverPageButtonType::Retry);
    EXPECT_EQ(home.count + retry.count, 2);
}

TEST_F(GameOverPageTest, ContinueTapDuringTheOfferIsReported) {
    EventCounter<> cont(GameOverPageController::OnClickedContinue);
    page->openGameOver();
    seconds(1);
    tap(need(&card(), "Offer/Continue"));
    EXPECT_EQ(cont.count, 1);
}

TEST_F(GameOverPageTest, ReopeningStartsAFreshOffer) {
    page->openGameOver();
    seconds(11);
    ASSERT_TRUE(page->countDownFinished());
    page->openGameOver();
    EXPECT_FALSE(page->countDownFinished());
    seconds(1);
    // One second into the new offer, 10 - 1 = 9: the countdown began again at ten and did not go
    // on from the 0 it had reached.
    EXPECT_EQ(page->uiLabel_counter->text(), "9");
    EXPECT_TRUE(away("Choices"));
}

}  // namespace
