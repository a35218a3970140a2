// The player's timing settings on a real stage: the audio offset moves every best fire time
// (and so the judgment) by exactly its value, the visual offset draws a target as it would be
// drawn that much later and leaves the judgment alone, and press timestamps judge a press that
// came between two frames at its own time.
#include "tests/gameplay/play_fixture.h"

namespace play_test {
namespace {

TEST_F(PlayTest, TheAudioOffsetMovesEveryBestFireTimeByItsValue) {
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    frames(5);
    const Enemy* later = gc()->enemies[2].get();
    const double before = best(later);
    for (const int ms : {50, -30, 500}) {
        SCOPED_TRACE(ms);
        PlayerSettings::setAudioOffset_ms(ms);
        EXPECT_NEAR(best(later) - before, ms / 1000.0, 2e-6);
    }
}

TEST_F(PlayTest, TheAudioOffsetMovesTheJudgment) {
    struct Case {
        int offset_ms;
        double press_sec;  // after the target's best fire time with no offset
        const char* grade;
    };
    for (const Case& c : {Case{0, 0.06, "GOOD"}, Case{60, 0.06, "PERFECT"}, Case{-60, -0.06, "PERFECT"},
                          Case{-100, 0.0, "GOOD"}, Case{-150, 0.0, "MISS"}}) {
        SCOPED_TRACE(c.offset_ms);
        TearDown();
        SetUp();
        open(kTaps);
        ASSERT_TRUE(untilPlaying());
        const double plain = best();
        PlayerSettings::setAudioOffset_ms(c.offset_ms);
        pressAt(plain + c.press_sec);
        ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
        EXPECT_STREQ(judgments[0].gradeText(), c.grade);
        EXPECT_NEAR(judgments[0].best - plain, c.offset_ms / 1000.0, 2e-6);
    }
}

// How a target's rings look at this frame.
struct Look {
    float outScale, innerAlpha;
};
Look lookOf(const Enemy& e) { return {e.target_out->localScale().x, e.sr_target_in->color().a}; }

TEST_F(PlayTest, TheVisualOffsetDrawsTargetsAheadAndLeavesTheJudgmentAlone) {
    constexpr int kAheadFrames = 6;  // 100 ms
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    const int64_t startFrame = engine::Time::frameCount();
    frames(20 + kAheadFrames);
    const Look plain = lookOf(*gc()->enemies[0]);
    const double plainBest = best();

    TearDown();
    SetUp();
    PlayerSettings::setVisualOffset_ms(kAheadFrames * 1000 / 60);
    open(kTaps);
    ASSERT_TRUE(untilPlaying());
    ASSERT_EQ(engine::Time::frameCount(), startFrame) << "both runs start their stage on the same frame";
    frames(20);
    const Look ahead = lookOf(*gc()->enemies[0]);
    EXPECT_NEAR(ahead.outScale, plain.outScale, 1e-4);
    EXPECT_NEAR(ahead.innerAlpha, plain.innerAlpha, 1e-4);
    frames(kAheadFrames);
    EXPECT_NEAR(best(), plainBest, 1e-6) << "the judgment's times do not move";
}

TEST_F(PlayTest, PressTimestampsJudgeAPressBetweenFramesAtItsOwnTime) {
    for (const bool stamps : {true, false}) {
        SCOPED_TRACE(stamps ? "press timestamps" : "frame time");
        TearDown();
        SetUp();
        PlayerSettings::setPressTimestamps(stamps);
        open(kTaps);
        ASSERT_TRUE(untilPlaying());
        // A third of a frame after a frame's time, 5 ms before the target's time.
        const double b = best();
        const double at = b - 0.005;
        engine::ScriptedInput::load({{at, true, {}}, {at + 0.05, false, {}}});
        ASSERT_TRUE(runUntil([&] { return !judgments.empty(); }, 5));
        EXPECT_STREQ(judgments[0].gradeText(), "PERFECT");
        if (stamps) {
            EXPECT_NEAR(judgments[0].t, at, 1e-5);
        } else {
            EXPECT_GE(judgments[0].t, at - 1e-5);
            EXPECT_LT(judgments[0].t, at + kFrame);
        }
    }
}

}  // namespace
}  // namespace play_test
