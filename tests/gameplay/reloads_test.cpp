// What the reloads carry into the next stage: a continue after a missed slide end resumes from
// the slide's head (its head and path went with the miss, so a release alone could not be asked
// for): the head is current again, asks for a press, and the slide plays through to its end;
// the difficulty chosen at the title survives a retry; and watching the last run reloads and
// plays its presses again.
#include "tests/gameplay/play_fixture.h"

namespace play_test {
namespace {

TEST_F(PlayTest, AContinueAfterAMissedSlideEndResumesFromItsHead) {
    open(kSlide);
    ASSERT_TRUE(untilStep(0));
    pressAt(best());
    releaseAt(best() + 0.05);
    ASSERT_TRUE(untilStep(1));  // the head
    pressAt(best());
    ASSERT_TRUE(untilStep(2));  // the end: never let go
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::GameOver; }, 5));
    EXPECT_STREQ(judgments.back().gradeText(), "MISS");
    EXPECT_EQ(judgments.back().hitType, 2);
    releaseAt(engine::Time::timeAsDouble());

    gc()->onClickedContinue();
    EXPECT_EQ(GameController::InitialEnemyStep, 0) << "the step before the slide's head";
    ASSERT_TRUE(runUntil([] { return gc()->state == GameState::Playing && !gc()->isInCountDown && gc()->currentEnemy(); }));
    EXPECT_EQ(gc()->enemyStep(), 1);
    EXPECT_EQ(gc()->currentHitType(), 1) << "the head asks for a press";
    EXPECT_TRUE(gc()->currentEnemy()->havePath);
    ASSERT_TRUE(gc()->enemies[2]) << "the slide's end is there to release";

    const size_t before = judgments.size();
    pressAt(best());
    ASSERT_TRUE(untilStep(2));
    releaseAt(best());
    ASSERT_TRUE(untilStep(3));
    std::vector<std::string> after;
    for (size_t i = before; i < judgments.size(); ++i)
        if (std::string(judgments[i].gradeText()) != "TICK") after.push_back(judgments[i].gradeText());
    EXPECT_EQ(after, (std::vector<std::string>{"PERFECT", "PERFECT"}));
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// The difficulty chosen at the title survives the reloads (retry, home, continue): the song
// list is read afresh with each scene, with the list's own difficulty.
TEST_F(PlayTest, TheChosenDifficultySurvivesARetry) {
    open();
    gc()->currentSongProfile->difficulty = Quillon::Data::Difficulty::Advanced;
    gc()->onClickedRetry();
    ASSERT_TRUE(runUntil([] { return gc() && gc()->state == GameState::Playing; }));
    EXPECT_EQ(gc()->currentSongProfile->difficulty, Quillon::Data::Difficulty::Advanced);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// Watching the last run from an end page: the scene reloads and the run's own presses play
// again on the new stage, lined up on it, with the same grades at the same song times; nothing
// is earned while it plays.
TEST_F(PlayTest, WatchingTheLastRunPlaysItsPressesAgain) {
    open(kTaps);
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(untilStep(step));
        pressAt(best() + 0.01 * step);
        releaseAt(best() + 0.05);
        ASSERT_TRUE(runUntil([&] { return judgments.size() > static_cast<size_t>(step); }, 5));
    }
    ASSERT_TRUE(runUntil([this] { return !pages.empty(); }, 10));
    const auto played = judgments;
    const double playedOrigin = gc()->recording().origin_sec;
    const int coins = gc()->coins();
    judgments.clear();

    gc()->onClickedWatch();
    ASSERT_TRUE(runUntil([] { return gc() && gc()->watching() && gc()->state == GameState::Playing; }));
    ASSERT_TRUE(runUntil([&] { return judgments.size() >= played.size(); }, 15));
    const double origin = gc()->startStageTime - GameController::InitialMusicTime;
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(judgments[i].gradeText(), played[i].gradeText());
        EXPECT_NEAR(judgments[i].best - origin, played[i].best - playedOrigin, 1e-3);
        EXPECT_NEAR(judgments[i].t - origin, played[i].t - playedOrigin, 1e-3);
    }
    EXPECT_EQ(gc()->coins(), coins) << "a replay earns nothing";
}

}  // namespace
}  // namespace play_test
