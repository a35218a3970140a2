// Pausing a running stage: nothing moves or is judged while paused, the stage goes on after
// the count-down exactly where it stopped (the same input, moved by the pause, gives the same
// grades at the same stage times), a focus loss pauses and coming back does not resume, a
// slide let go of during the pause is released where the stage stopped, and retry and home
// from the pause start the song over even after a continue.
#include "engine/core/Log.h"
#include "tests/gameplay/play_fixture.h"

namespace play_test {
namespace {

class PauseTest : public PlayTest {
public:
    // Pauses at once (as a focus loss does), waits wait_sec of real time, then resumes and
    // runs through the count-down. Returns how much real time the stage stood still.
    double pauseFor(double wait_sec) {
        const double from = engine::Time::unscaledTimeAsDouble();
        engine::Engine::setPaused(true);
        EXPECT_EQ(gc()->pauseState(), GameController::PauseState::Paused);
        frames(static_cast<int>(wait_sec * 60));
        engine::Engine::setPaused(false);
        EXPECT_EQ(gc()->pauseState(), GameController::PauseState::Paused) << "coming back does not resume";
        gc()->resumeGame();
        EXPECT_TRUE(runUntil([] { return gc()->pauseState() == GameController::PauseState::None; }, 5));
        return engine::Time::unscaledTimeAsDouble() - from;
    }

    // Presses and releases every target of the taps song on its best fire time, as they come.
    void playTaps(const std::function<void(int step)>& before = nullptr) {
        for (int step = 0; step < 4; ++step) {
            ASSERT_TRUE(untilStep(step));
            if (before) before(step);
            const double b = best();
            // The script waits on the unscaled clock; the target's time is on the frame clock.
            const double lead = engine::Time::unscaledTimeAsDouble() - engine::Time::timeAsDouble();
            pressAt(b + lead);
            releaseAt(b + lead + 0.05);
            ASSERT_TRUE(runUntil([&] { return judgments.size() > static_cast<size_t>(step); }, 5));
        }
    }
};

TEST_F(PauseTest, TheStageStandsStillAndNothingIsJudgedWhilePaused) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    const float now = engine::Time::time();
    const float music = gc()->musicController->getCurrentTime();
    const double late = best() + gc()->fireTimeTolerance_late;
    engine::Engine::setPaused(true);
    // A press during the pause, and far past the target's late limit on real time.
    pressAt(engine::Time::unscaledTimeAsDouble() + 0.5);
    frames(static_cast<int>((late - now + 2) * 60));
    EXPECT_TRUE(judgments.empty()) << grades().front();
    EXPECT_EQ(engine::Time::time(), now);
    EXPECT_NEAR(gc()->musicController->getCurrentTime(), music, 1e-3);
    EXPECT_EQ(gc()->enemyStep(), 0);
    EXPECT_EQ(gc()->state, GameState::Playing);
}

TEST_F(PauseTest, FocusLossPausesAndOnlyTheCountDownResumes) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    frames(10);
    const float music = gc()->musicController->getCurrentTime();
    const double from = engine::Time::unscaledTimeAsDouble();
    pauseFor(1);
    // The count-down ran on real time: 3 digits of kResumeStep_sec each.
    // (Each wait ends on the first frame after it is over.)
    EXPECT_NEAR(engine::Time::unscaledTimeAsDouble() - from, 1 + 3 * GameController::kResumeStep_sec, 4.0 / 60);
    EXPECT_NEAR(gc()->musicController->getCurrentTime(), music, 1e-3) << "the music waits for the count-down";
    frames(30);
    EXPECT_NEAR(gc()->musicController->getCurrentTime(), music + 0.5, 0.02);
}

TEST_F(PauseTest, InputMovedByThePauseGivesTheSameGradesAtTheSameStageTimes) {
    open(kTaps);
    playTaps();
    const auto straight = judgments;
    ASSERT_EQ(straight.size(), 4u);

    TearDown();
    SetUp();
    open(kTaps);
    playTaps([this](int step) {
        // Between the second and the third target, with the third one's ring closing.
        if (step == 2) {
            frames(10);
            pauseFor(2);
        }
    });
    ASSERT_EQ(judgments.size(), straight.size());
    for (size_t i = 0; i < straight.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(judgments[i].gradeText(), straight[i].gradeText());
        EXPECT_NEAR(judgments[i].t, straight[i].t, 1e-4);
        EXPECT_NEAR(judgments[i].best, straight[i].best, 2e-3);
    }
}

TEST_F(PauseTest, ASlideLetGoOfDuringThePauseIsReleasedWhereTheStageStopped) {
    open(kSlide);
    ASSERT_TRUE(untilStep(0));  // a tap
    pressAt(best());
    releaseAt(best() + 0.05);
    ASSERT_TRUE(untilStep(1));  // the slide's head
    pressAt(best());
    ASSERT_TRUE(untilStep(2));  // its end: holding
    frames(20);
    const float stoppedAt = engine::Time::time();
    engine::Engine::setPaused(true);
    releaseAt(engine::Time::unscaledTimeAsDouble() + 0.2);
    const size_t judged = judgments.size();  // the tap, the head, hold ticks
    frames(30);
    ASSERT_EQ(judgments.size(), judged) << "the release waits for the stage";
    engine::Engine::setPaused(false);
    gc()->resumeGame();
    ASSERT_TRUE(runUntil([&] { return judgments.size() > judged; }, 5));
    const GameController::Judgment& release = judgments[judged];
    EXPECT_STREQ(release.gradeText(), "GOOD");
    EXPECT_EQ(release.hitType, 2);
    EXPECT_TRUE(release.marginal) << "let go long before the slide's end";
    EXPECT_FLOAT_EQ(release.t, stoppedAt);
}

TEST_F(PauseTest, RetryAndHomeFromThePauseStartTheSongOverAfterAContinue) {
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retry" : "home");
        TearDown();
        SetUp();
        open(kWalk);
        for (int step = 0; step < 4; ++step) {
            ASSERT_TRUE(untilStep(step));
            pressAt(engine::Time::unscaledTimeAsDouble() - engine::Time::timeAsDouble() + best());
            releaseAt(engine::Time::unscaledTimeAsDouble() - engine::Time::timeAsDouble() + best() + 0.05);
            ASSERT_TRUE(runUntil([&] { return judgments.size() > static_cast<size_t>(step); }, 5));
        }
        ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 10));
        gc()->onClickedContinue();
        ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Playing && !gc()->isInCountDown; }));
        ASSERT_GT(gc()->enemyStep(), 0) << "the continue resumed mid-song";
        engine::Engine::setPaused(true);
        if (retry) gc()->onPauseRetry();
        else gc()->onPauseHome();
        EXPECT_EQ(GameController::InitialMusicTime, 0);
        EXPECT_EQ(GameController::InitialEnemyStep, -1);
        EXPECT_EQ(engine::Time::timeScale(), 1);
        engine::Engine::setPaused(false);
        if (retry) {
            // The reloaded stage: from the first target, with the score of a new run.
            ASSERT_TRUE(runUntil([] { return gc() && gc()->score == 0 && gc()->state == GameState::Playing && !gc()->isInCountDown; }));
            EXPECT_EQ(gc()->enemyStep(), 0);
            EXPECT_LT(gc()->musicController->getCurrentTime(), 1.0f);
        } else {
            ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Menu; }));
        }
    }
}

}  // namespace
}  // namespace play_test
