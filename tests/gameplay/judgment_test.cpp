// The hit judgment on a real stage: the timing windows of a press, the exact edges of the
// windows, wrong input types, slides (hold ticks, an early release, no release), coins, the
// finish after the last target, and debugHit.
#include "engine/core/Log.h"
#include "gameplay/Kitchen.h"
#include "tests/gameplay/play_fixture.h"

namespace play_test {
namespace {

struct WindowCase {
    const char* name;
    double offset_sec;  // press time minus the target's best fire time
    const char* grade;
    int score;
};

// The ingredients sent in the frame of each judgment: those in flight when it is reported,
// less those in flight as the frame began (arrivals land later in the frame, in the tweens).
class IngredientsSent {
public:
    IngredientsSent() {
        _hook = engine::Engine::addHook(engine::FramePhase::Input, [this] {
            if (const GameController* g = GameController::Instance()) _atFrameStart = g->numTransferringIngredients();
        });
        _sub = GameController::OnJudged.subscribe([this](const GameController::Judgment& j) {
            byGrade.emplace_back(j.gradeText(), GameController::Instance()->numTransferringIngredients() - _atFrameStart);
        });
    }
    ~IngredientsSent() { engine::Engine::removeHook(_hook); }
    IngredientsSent(const IngredientsSent&) = delete;
    IngredientsSent& operator=(const IngredientsSent&) = delete;

    std::vector<std::pair<std::string, int>> byGrade;

private:
    int _hook = 0;
    int _atFrameStart = 0;
    engine::Subscription _sub;
};

// Presses land on the frame nearest the asked time (within half a frame, 1/120 s).
TEST_F(PlayTest, PressWindows) {
    const WindowCase cases[] = {
        {"on time", 0.0, "PERFECT", 100},        {"0.05 s early", -0.05, "PERFECT", 100},
        {"0.05 s late", 0.05, "GOOD", 50},       {"0.15 s early", -0.15, "GOOD", 50},
        {"0.1 s late", 0.10, "GOOD", 50},        {"0.3 s early", -0.30, "MISS", 0},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        open(kTaps);
        ASSERT_TRUE(untilPlaying());
        pressAt(best() + c.offset_sec);
        ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
        EXPECT_STREQ(judgments[0].gradeText(), c.grade);
        EXPECT_EQ(judgments[0].step, 0);
        EXPECT_NEAR(judgments[0].t - judgments[0].best, c.offset_sec, 0.5 / 60 + 1e-3);
        EXPECT_EQ(gc()->score, c.score);
        if (std::string(c.grade) == "MISS") {
            EXPECT_EQ(gc()->state, GameState::GameOver);
        } else {
            EXPECT_EQ(gc()->enemyStep(), 1);
            EXPECT_EQ(gc()->state, GameState::Playing);
        }
    }
}

TEST_F(PlayTest, NoPressIsAMissJustAfterTheLateTolerance) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    const double b = best();
    ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
    EXPECT_STREQ(judgments[0].gradeText(), "MISS");
    EXPECT_GT(judgments[0].t, b + 0.12);
    EXPECT_LE(judgments[0].t, b + 0.12 + kFrame + 1e-3);
    EXPECT_EQ(gc()->state, GameState::GameOver);
    // The missed target is gone in the same frame, without the swell.
    EXPECT_FALSE(gc()->enemies[0]);
    // The game-over page opens 2 seconds later.
    const double missedAt = engine::Time::timeAsDouble();
    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 5));
    EXPECT_EQ(pages[0], "gameover");
    EXPECT_NEAR(engine::Time::timeAsDouble() - missedAt, 2.0, 2 * kFrame);
    EXPECT_EQ(GameController::InitialMusicTime, 0);
}

TEST_F(PlayTest, WindowEdgesAreExact) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    GameController& g = *gc();
    const float b = g.getBestFireTime();
    bool marginal = false;
    // Exactly best - 0.2 and best + 0.12 are GOOD hits; a hair outside is not.
    EXPECT_TRUE(g.checkHit(b - g.fireTimeTolerance_early, 1, true, marginal));
    EXPECT_FALSE(g.checkPerfect(b - g.fireTimeTolerance_early));
    EXPECT_TRUE(g.checkHit(b + g.fireTimeTolerance_late, 1, true, marginal));
    EXPECT_FALSE(g.checkPerfect(b + g.fireTimeTolerance_late));
    EXPECT_FALSE(g.checkHit(b + g.fireTimeTolerance_late + 0.001f, 1, true, marginal));
    EXPECT_FALSE(g.checkHit(b - g.fireTimeTolerance_early - 0.001f, 1, true, marginal));
    // The PERFECT band is [best - 0.066, best + 0.04].
    EXPECT_TRUE(g.checkPerfect(b - 0.065f));
    EXPECT_FALSE(g.checkPerfect(b - 0.067f));
    EXPECT_TRUE(g.checkPerfect(b + 0.039f));
    EXPECT_FALSE(g.checkPerfect(b + 0.041f));
    // Without the early check (a slide's end) an early input is a marginal hit.
    EXPECT_TRUE(g.checkHit(b - 0.5f, 1, false, marginal));
    EXPECT_TRUE(marginal);
    // The wrong input type never hits.
    marginal = false;
    EXPECT_FALSE(g.checkHit(b, 2, true, marginal));
}

TEST_F(PlayTest, PressBeforeTheTargetAppearsIsIgnored) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    // The target comes into view 1 s before its best fire time.
    const double b = best();
    const double appear = gc()->getAppearTime();
    EXPECT_NEAR(b - appear, 1.0, 1e-3);
    pressAt(appear - 0.2);
    releaseAt(appear - 0.1);
    ASSERT_TRUE(runUntil([&] { return engine::Time::timeAsDouble() > appear; }, 5));
    EXPECT_TRUE(judgments.empty());
    pressAt(b);
    ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
    EXPECT_STREQ(judgments[0].gradeText(), "PERFECT");
}

TEST_F(PlayTest, PerfectTapWinsACoinAndIngredientFlies) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    const int coinsBefore = gc()->coins();
    pressAt(best());
    ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
    EXPECT_EQ(gc()->coins(), coinsBefore + 1);
    EXPECT_EQ(gc()->numTransferringIngredients(), 1);
    // The hit target swells and is gone within 0.15 s.
    Enemy* hit = gc()->enemies[0].get();
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->toBeRemoved());
    frames(5);
    EXPECT_GT(hit->transform().localScale().x, 1.2f);
    frames(6);
    EXPECT_FALSE(gc()->enemies[0]);
}

TEST_F(PlayTest, WrongInputTypesAreIgnored) {
    open(kSlide);
    ASSERT_TRUE(untilPlaying());
    pressAt(best());
    releaseAt(best() + 0.1);
    ASSERT_TRUE(untilStep(1));
    // The slide's head is current: a release is ignored.
    ASSERT_EQ(gc()->currentEnemy()->hitType, 1);
    const size_t judged = judgments.size();
    frames(2);
    EXPECT_EQ(judgments.size(), judged);
    pressAt(best());
    ASSERT_TRUE(untilStep(2));
    // The slide's end is current and the pointer is held: a second press is ignored.
    ASSERT_EQ(gc()->currentEnemy()->hitType, 2);
    engine::Input::release(engine::PointerSource::Mouse);
    engine::Engine::runFrame(kFrame);
    engine::Input::press(engine::PointerSource::Mouse);
    engine::Engine::runFrame(kFrame);
    EXPECT_EQ(judgments.size(), judged + 1);
    EXPECT_EQ(gc()->enemyStep(), 2);
}

TEST_F(PlayTest, HeldSlideTicksAndPerfectRelease) {
    IngredientsSent sent;
    open(kSlide);
    ASSERT_TRUE(untilPlaying());
    pressAt(best());
    releaseAt(best() + 0.05);
    ASSERT_TRUE(untilStep(1));
    const int scoreBefore = gc()->score;
    const int coinsBefore = gc()->coins();
    const double headBest = best();
    pressAt(headBest);
    ASSERT_TRUE(untilStep(2));
    const double pressTime = judgments.back().t;
    EXPECT_STREQ(judgments.back().gradeText(), "PERFECT");
    EXPECT_EQ(gc()->coins(), coinsBefore) << "no coin for a slide's head";
    EXPECT_TRUE(gc()->inPath());
    const double endBest = best();
    EXPECT_NEAR(endBest - pressTime, 1.5, 0.02);
    releaseAt(endBest);
    ASSERT_TRUE(runUntil([&] { return gc()->enemyStep() == 3 || gc()->state != GameState::Playing; }, 5));
    std::vector<double> ticks;
    for (const auto& j : judgments)
        if (std::string(j.gradeText()) == "TICK") ticks.push_back(j.t - pressTime);
    // Ticks at 0.3, 0.6, 0.9 and 1.2 s after the press; none after the end's best fire time.
    ASSERT_EQ(ticks.size(), 4u);
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.3 * (i + 1), kFrame + 1e-3);
    EXPECT_STREQ(judgments.back().gradeText(), "PERFECT");
    EXPECT_EQ(judgments.back().hitType, 2);
    EXPECT_EQ(gc()->score, scoreBefore + 100 + 4 * 20 + 100);
    EXPECT_EQ(gc()->coins(), coinsBefore + 1) << "a coin for the end";
    // The tap, the head, every tick and the end each send one ingredient.
    const std::vector<std::pair<std::string, int>> expected = {
        {"PERFECT", 1}, {"PERFECT", 1}, {"TICK", 1}, {"TICK", 1}, {"TICK", 1}, {"TICK", 1}, {"PERFECT", 1}};
    EXPECT_EQ(sent.byGrade, expected);
}

TEST_F(PlayTest, ReleasingASlideHalfWay) {
    IngredientsSent sent;
    open(kSlide);
    ASSERT_TRUE(untilPlaying());
    pressAt(best());
    releaseAt(best() + 0.05);
    ASSERT_TRUE(untilStep(1));
    Enemy* head = gc()->currentEnemy();
    pressAt(best());
    ASSERT_TRUE(untilStep(2));
    Enemy* end = gc()->currentEnemy();
    const int scoreAfterHead = gc()->score;
    const double endBest = best();
    releaseAt(endBest - 0.75);
    ASSERT_TRUE(runUntil([&] { return gc()->enemyStep() == 3; }, 5));
    const auto& j = judgments.back();
    EXPECT_STREQ(j.gradeText(), "GOOD");
    EXPECT_TRUE(j.marginal);
    EXPECT_EQ(sent.byGrade.back(), std::make_pair(std::string("GOOD"), 0)) << "no ingredient for a marginal release";
    int ticks = 0;
    for (const auto& k : judgments) ticks += std::string(k.gradeText()) == "TICK";
    EXPECT_EQ(gc()->score, scoreAfterHead + ticks * 20 + 50);
    // The head and the end fade out together, and no more ticks come.
    EXPECT_TRUE(head->toBeRemoved());
    EXPECT_TRUE(end->toBeRemoved());
    EXPECT_FALSE(gc()->inPath());
    const size_t judged = judgments.size();
    frames(40);
    EXPECT_EQ(judgments.size(), judged);
}

TEST_F(PlayTest, NeverReleasingASlideMissesAtItsEnd) {
    open(kSlide);
    ASSERT_TRUE(untilPlaying());
    pressAt(best());
    releaseAt(best() + 0.05);
    ASSERT_TRUE(untilStep(1));
    pressAt(best());
    ASSERT_TRUE(untilStep(2));
    const double endBest = best();
    ASSERT_TRUE(runUntil([&] { return gc()->state == GameState::GameOver; }, 5));
    EXPECT_STREQ(judgments.back().gradeText(), "MISS");
    EXPECT_GT(judgments.back().t, endBest + 0.12);
    EXPECT_LE(judgments.back().t, endBest + 0.12 + kFrame + 1e-3);
}

TEST_F(PlayTest, LastHitFinishesTheStageAndSaves) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    const int coinsBefore = GameSave::CurrentGameData().coins;
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(untilStep(step));
        pressAt(best());
        releaseAt(best() + 0.05);
        ASSERT_TRUE(runUntil([&] { return gc()->enemyStep() > step || gc()->state != GameState::Playing; }, 5));
    }
    EXPECT_EQ(gc()->state, GameState::Finish);
    EXPECT_EQ(gc()->score, 400);
    EXPECT_EQ(GameSave::CurrentGameData().coins, coinsBefore + 4);
    EXPECT_GE(GameSave::SaveCount(), 1);
    const double finishedAt = engine::Time::timeAsDouble();
    ASSERT_TRUE(runUntil([&] { return !pages.empty(); }, 6));
    EXPECT_EQ(pages[0], "success");
    EXPECT_NEAR(engine::Time::timeAsDouble() - finishedAt, 4.0, 2 * kFrame);
}

TEST_F(PlayTest, DebugHitMissGoesOn) {
    open(kTaps);
    gc()->debugHit = true;
    ASSERT_TRUE(untilPlaying());
    ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
    EXPECT_STREQ(judgments[0].gradeText(), "MISS");
    EXPECT_EQ(gc()->state, GameState::Playing);
    EXPECT_EQ(gc()->enemyStep(), 1);
    EXPECT_FALSE(gc()->enemies[0]);
}

TEST_F(PlayTest, AMissEndsTheComboRun) {
    open(kTaps);
    gc()->debugHit = true;  // the stage goes on after the miss
    ASSERT_TRUE(untilPlaying());
    pressAt(best());
    ASSERT_TRUE(runUntil([&] { return judgments.size() == 1; }, 5));
    releaseAt(engine::Time::timeAsDouble() + 0.05);
    EXPECT_EQ(gc()->combo(), 1);
    ASSERT_TRUE(runUntil([&] { return judgments.size() == 2; }, 5));  // the next one passes by
    EXPECT_STREQ(judgments[1].gradeText(), "MISS");
    EXPECT_EQ(gc()->combo(), 0);
    pressAt(best());
    ASSERT_TRUE(runUntil([&] { return judgments.size() == 3; }, 5));
    EXPECT_STREQ(judgments[2].gradeText(), "PERFECT");
    EXPECT_EQ(gc()->combo(), 1);
}

}  // namespace
}  // namespace play_test
