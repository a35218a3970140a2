// The game's rules as plain functions: tables of presses and releases against a target's times
// and the grades they give, runs of grades and the score, combo, statistics and coins they
// make, the stage clock's times, and a held slide's ticks. No world, no stage, no frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/Judge.h"
#include "rules/Score.h"
#include "rules/StageClock.h"

namespace {

using rules::Grade;

constexpr float kBest = 10.0f;  // the target's best fire time, engine seconds

// A negative offset is early and a positive one late: -0.05 fires at 9.95 s.
struct InputCase {
    const char* what;
    int expects;     // the target's hit type
    bool slideEnd;
    int input;       // the input's hit type
    float offset;    // fire time - best
    Grade grade;
    bool marginal;
};

// The GOOD window is 0.2 s early and 0.12 s late, and the PERFECT band is 0.33 of each, 0.066 and
// 0.0396. Rows sit close to both sides of these limits, so changing a default tolerance can move a
// row into another grade.
TEST(Judge, EveryWindowWithTheDefaultTolerances) {
    using rules::kPress, rules::kRelease;
    // The hit type has to match before timing counts: a release for a press is a MISS even at
    // offset 0. A slide's end let go 0.75 s early, far outside the 0.2 s, is still a GOOD but
    // flagged marginal, while 0.1 s early is a plain GOOD.
    const InputCase cases[] = {
        {"a press on time", kPress, false, kPress, 0.0f, Grade::Perfect, false},
        {"0.05 s early is inside the PERFECT band (0.066 s)", kPress, false, kPress, -0.05f, Grade::Perfect, false},
        {"0.065 s early", kPress, false, kPress, -0.065f, Grade::Perfect, false},
        {"0.067 s early", kPress, false, kPress, -0.067f, Grade::Good, false},
        {"0.039 s late", kPress, false, kPress, 0.039f, Grade::Perfect, false},
        {"0.05 s late is outside it (0.04 s)", kPress, false, kPress, 0.05f, Grade::Good, false},
        {"exactly 0.2 s early", kPress, false, kPress, -0.2f, Grade::Good, false},
        {"exactly 0.12 s late", kPress, false, kPress, 0.12f, Grade::Good, false},
        {"0.21 s early", kPress, false, kPress, -0.21f, Grade::Miss, false},
        {"0.13 s late", kPress, false, kPress, 0.13f, Grade::Miss, false},
        {"a release while a press is expected", kPress, false, kRelease, 0.0f, Grade::Miss, false},
        {"a press while a slide's end is current", kRelease, true, kPress, 0.0f, Grade::Miss, false},
        {"a slide's end let go on time", kRelease, true, kRelease, 0.01f, Grade::Perfect, false},
        {"a slide's end let go 0.1 s early", kRelease, true, kRelease, -0.1f, Grade::Good, false},
        {"a slide's end let go half-way: marginal", kRelease, true, kRelease, -0.75f, Grade::Good, true},
        {"a slide's end let go too late", kRelease, true, kRelease, 0.13f, Grade::Miss, false},
    };
    const rules::Windows w;
    for (const InputCase& c : cases) {
        const rules::Verdict v = rules::judge(w, {kBest, c.expects, c.slideEnd}, kBest + c.offset, c.input);
        EXPECT_EQ(rules::gradeName(v.grade), std::string(rules::gradeName(c.grade))) << c.what;
        EXPECT_EQ(v.marginal, c.marginal) << c.what;
        if (v.hit()) {
            // Adding an offset to 10 rounds it to float steps of about 0.000001 s, so the expected
            // value goes through the same sum. Comparing with c.offset itself would fail on small
            // offsets such as 0.039.
            EXPECT_FLOAT_EQ(v.offset_sec, (kBest + c.offset) - kBest) << c.what;
        }
    }
}

// The first tolerance is the early side, the second the late side. 0.3 s early is a GOOD here but
// a MISS by default.
TEST(Judge, TheWindowsFollowTheTolerances) {
    const rules::Windows wide{0.4f, 0.3f};
    EXPECT_EQ(rules::judge(wide, {kBest}, kBest - 0.3f, rules::kPress).grade, Grade::Good);
    EXPECT_EQ(rules::judge(wide, {kBest}, kBest - 0.12f, rules::kPress).grade, Grade::Perfect);  // band 0.132 s
    EXPECT_EQ(rules::judge(wide, {kBest}, kBest + 0.25f, rules::kPress).grade, Grade::Good);
    // A target counts as missed only past its limit: 0.31 s late is, 0.3 s is not yet.
    EXPECT_TRUE(rules::missedLate(wide, kBest, kBest + 0.31f));
    EXPECT_FALSE(rules::missedLate(wide, kBest, kBest + 0.3f));
}

struct RunCase {
    const char* what;
    std::vector<Grade> grades;  // in order; a tick is a hold tick
    bool slideHeads;            // every hit is on a slide's head
    bool watching;
    int score, combo, longestRun, perfect, good, coins;
};

// The totals follow from 100 for a PERFECT, 50 for a GOOD and 20 for a tick. The slide makes 100 +
// 4 * 20 = 180 with a combo of 1, as ticks do not add to the combo. Here a PERFECT pays one coin
// and a GOOD none, hence 2 for P, P, G.
TEST(Scorekeeper, RunsOfGradesMakeScoreComboStatisticsAndCoins) {
    const auto P = Grade::Perfect, G = Grade::Good, M = Grade::Miss, T = Grade::Tick;
    const RunCase cases[] = {
        {"two PERFECT and a GOOD", {P, P, G}, false, false, 250, 3, 3, 2, 1, 2},
        {"a miss ends the combo, not the score", {G, P, M, P}, false, false, 250, 1, 2, 2, 1, 2},
        {"a slide: its head, four ticks (no coin for a head)", {P, T, T, T, T}, true, false, 180, 1, 1, 1, 0, 0},
        {"a replay being watched earns nothing", {P, P}, false, true, 200, 2, 2, 2, 0, 0},
        {"nothing", {}, false, false, 0, 0, 0, 0, 0, 0},
    };
    for (const RunCase& c : cases) {
        int coins = 0, score = 0;
        rules::Scorekeeper keeper;
        // The purse writes to the local coins by reference, so coins is declared before the keeper
        // and outlives it.
        keeper.payCoinsTo([&coins](int amount) { coins += amount; });
        for (Grade g : c.grades) {
            // The score belongs to the caller and is passed in to be raised; miss() does not get
            // it, so a miss cannot cost points.
            if (g == T) keeper.tick(score);
            else if (g == M) keeper.miss();
            else keeper.hit(score, g, rules::earnsCoin(g, c.slideHeads, c.watching));
        }
        EXPECT_EQ(score, c.score) << c.what;
        EXPECT_EQ(keeper.combo(), c.combo) << c.what;
        EXPECT_EQ(keeper.stats().longestRun, c.longestRun) << c.what;
        EXPECT_EQ(keeper.stats().perfect, c.perfect) << c.what;
        EXPECT_EQ(keeper.stats().good, c.good) << c.what;
        EXPECT_EQ(coins, c.coins) << c.what << ": each coin is paid as it is earned";
    }
}

TEST(Scorekeeper, AScoreNeverGoesBelowZeroAndANewRunKeepsTheCombo) {
    EXPECT_EQ(rules::addPoints(30, -50), 0);
    EXPECT_EQ(rules::addPoints(30, 20), 50);
    rules::Scorekeeper keeper;  // no purse: a coin earned goes nowhere, and nothing breaks
    int score = 0;
    keeper.hit(score, Grade::Perfect, true);
    keeper.startRun();
    EXPECT_EQ(keeper.stats().perfect, 0);
    EXPECT_EQ(keeper.combo(), 1) << "the combo runs on until a miss";
}

struct ClockCase {
    const char* what;
    rules::StageClock clock;
    float now, position, note;
    float best;
};

// In the count-down the best time is music start + (note - start position) + audio offset: 5 + (2
// - 0) + 0 = 7. Once the music plays it is now + (note - music position) + audio offset: 6 + (2 -
// 1.1) + 0 = 6.9, so notes follow the music, not the frame clock alone.
TEST(StageClock, BestFireTimesFromTheFrameClockAndTheMusic) {
    const ClockCase cases[] = {
        {"the count-down: due as the music will start", {5, 0, true, 0}, 3, 0, 2, 7},
        {"the music in step with the frame clock", {5, 0, false, 0}, 6, 1, 2, 7},
        {"the music 0.1 s ahead: the note is due earlier", {5, 0, false, 0}, 6, 1.1f, 2, 6.9f},
        {"a continue: the music starts at 10 s", {5, 10, false, 0}, 6, 11, 12, 7},
        {"an audio offset of 50 ms: heard later, due later", {5, 0, false, 0.05f}, 6, 1, 2, 7.05f},
        {"the audio offset in the count-down", {5, 0, true, 0.05f}, 3, 0, 2, 7.05f},
    };
    for (const ClockCase& c : cases)
        EXPECT_NEAR(c.clock.bestFireTime(c.note, c.now, c.position), c.best, 1e-5) << c.what;
    EXPECT_FLOAT_EQ(rules::StageClock::appearTime(7, 1), 6);
    EXPECT_FLOAT_EQ(rules::StageClock::drawTime(6, 0.03f), 6.03f) << "drawn ahead by the visual offset";
}

// A tick falls every 0.3 s, which is 18 frames, counted from the press. The fifth would be due at
// frame 90, the frame that ends the hold.
TEST(HoldTicks, ASlideHeldForOneAndAHalfSecondsTicksFourTimes) {
    // Frames at 60 per second from the head's press; the end is due 1.5 s later and let go on
    // time (its hit ends the hold before that frame's tick).
    const float press = 2.0f, endBest = press + 1.5f, interval = 0.3f;
    bool held = true;
    float next = rules::HoldTicks::firstTick(press, interval);
    std::vector<int> tickFrames;
    for (int frame = 1; frame < 120; ++frame) {
        const float now = press + frame / 60.0f;
        // The hold ends before the tick check; the other way round, frame 90 could add a fifth
        // tick.
        if (frame == 90 || rules::HoldTicks::over(now, endBest)) held = false;
        if (!rules::HoldTicks::due(held, now, next)) continue;
        tickFrames.push_back(frame);
        // The next tick is set from the planned time, not from now, so a late frame does not shift
        // the ticks after it.
        next += interval;
    }
    EXPECT_EQ(tickFrames, (std::vector<int>{18, 36, 54, 72}));
}

}  // namespace
