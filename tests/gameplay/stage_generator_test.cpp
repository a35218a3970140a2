// The layout walk: field bounds, free placement of new figures, distances, bounces and the
// acceptance ceiling, the zone fallback, the heading table, reproducibility, cleanNoteData.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "gameplay/StageGenerator.h"

using engine::Vec3;
using Quillon::Data::NoteData;
using Zone = StageGenerator::Zone;

namespace {

NoteData note(float t, float duration = 0, int lane = 0, int key = 60) {
    NoteData n;
    n.timeAppear = t;
    n.duration = duration;
    n.stringIndex = lane;
    n.nodeID = key;
    return n;
}

class StageGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        gen.initParamsForSize(10);
        engine::Random::initState(7);
    }
    StageGenerator gen;
};

TEST_F(StageGeneratorTest, FieldOfCameraSizeTen) {
    EXPECT_FLOAT_EQ(gen.maxTargetXDelta(), 3.5f);
    EXPECT_FLOAT_EQ(gen.maxTargetYDelta(), 5.5f);
    EXPECT_FLOAT_EQ(gen.lowerYBound(), -4.5f);
    EXPECT_FLOAT_EQ(gen.upperYBound(), 6.5f);
}

TEST_F(StageGeneratorTest, FirstNoteIsPlacedFreelyInsideTheField) {
    for (int i = 0; i < 200; ++i) {
        bool sep = false, stacked = false;
        const Vec3 p = gen.genEnemyPosition(note(0), nullptr, false, sep, stacked);
        EXPECT_LE(std::fabs(p.x), 3.5f);
        EXPECT_GE(p.y, -4.5f);
        EXPECT_LE(p.y, 6.5f);
        EXPECT_EQ(p.z, 1);
        EXPECT_FALSE(sep);
    }
}

TEST_F(StageGeneratorTest, FirstNoteDrawsExactlyLikeGetRandomPos) {
    engine::Random::initState(3);
    const Vec3 expected = gen.getRandomPos();
    engine::Random::initState(3);
    bool sep = false, stacked = false;
    EXPECT_EQ(gen.genEnemyPosition(note(0), nullptr, false, sep, stacked), expected);
}

TEST_F(StageGeneratorTest, SeparatedNoteStartsFigureFarEnoughAway) {
    const StageGenerator::PreviousTarget prev{0, {0.2f, 1.0f, 1}, false};
    for (int i = 0; i < 200; ++i) {
        bool sep = false, stacked = false;
        const Vec3 p = gen.genEnemyPosition(note(1.5f), &prev, false, sep, stacked);
        EXPECT_TRUE(sep);
        EXPECT_GE(Vec3::distance(p, prev.position), 0.3f);
    }
}

TEST_F(StageGeneratorTest, SlideEndIsNeverASeparateFigure) {
    // 3 s apart but linked by a slide: a walk step of min(7, 12) + 3 = 10 units before bouncing.
    const StageGenerator::PreviousTarget prev{0, {0, 1, 1}, true};
    gen.setWalkState(0, 0, 0);
    bool sep = false, stacked = false;
    const Vec3 p = gen.genEnemyPosition(note(3), &prev, true, sep, stacked);
    EXPECT_FALSE(sep);
    // Heading +x by 10 from x = 0 passes the wall at 3.5: mirrored to -10, which also fails, so
    // the walk retries; wherever it ends up it is inside the accepted field.
    EXPECT_FALSE(gen.exceedBounds(p));
}

struct WalkCase {
    const char* name;
    float dt;
    bool slidingEnd;
    float expectedDist;
};

TEST_F(StageGeneratorTest, WalkStepLengthFollowsNoteTime) {
    const WalkCase cases[] = {
        {"half a second", 0.5f, false, 2.0f},
        {"slide end", 0.9f, true, 6.6f},   // 3.6 + 3 for a slide's end
        {"a quarter", 0.25f, false, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Heading straight up from the centre, no turn: the step lands inside the field.
        gen.setWalkState(StageGenerator::kHalfPi, 0, 0);
        const StageGenerator::PreviousTarget prev{0, {0, -2, 1}, false};
        bool sep = false, stacked = false;
        const Vec3 p = gen.genEnemyPosition(note(c.dt), &prev, c.slidingEnd, sep, stacked);
        EXPECT_NEAR(Vec3::distance(p, prev.position), c.expectedDist, 1e-4);
        EXPECT_NEAR(p.x, 0, 1e-4);
    }
}

TEST_F(StageGeneratorTest, DistanceCappedAtMaxNoteDelta) {
    // 1.0 s is not separated (the threshold is exclusive): min(1.5, 4) with a lowered cap.
    gen.maxNoteDelta = 1.5f;
    gen.setWalkState(StageGenerator::kHalfPi, 0, 0);
    const StageGenerator::PreviousTarget prev{0, {0, -4, 1}, false};
    bool sep = false, stacked = false;
    const Vec3 p = gen.genEnemyPosition(note(1.0f), &prev, false, sep, stacked);
    EXPECT_FALSE(sep);
    EXPECT_NEAR(p.y, -2.5f, 1e-4);
}

TEST_F(StageGeneratorTest, BounceOffSideWallMirrorsTheStepAndTurns) {
    // From x = 3, heading +x by 2: 5 > 3.5, so the step goes to x = 1 and the turn speeds up by π/2.
    gen.setWalkState(0, 0, 0);
    const StageGenerator::PreviousTarget prev{0, {3, 1, 1}, false};
    bool sep = false, stacked = false;
    const Vec3 p = gen.genEnemyPosition(note(0.5f), &prev, false, sep, stacked);
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 1, 1e-4);
    EXPECT_NEAR(gen.trendAngleSpeed(), StageGenerator::kHalfPi, 1e-6);
}

TEST_F(StageGeneratorTest, BounceOffFloorMirrorsTheStep) {
    gen.setWalkState(-StageGenerator::kHalfPi, 0, 0);
    const StageGenerator::PreviousTarget prev{0, {0, -4, 1}, false};
    bool sep = false, stacked = false;
    const Vec3 p = gen.genEnemyPosition(note(0.5f), &prev, false, sep, stacked);
    EXPECT_NEAR(p.y, -2, 1e-4);
    EXPECT_NEAR(gen.trendAngleSpeed(), StageGenerator::kHalfPi, 1e-6);
}

TEST_F(StageGeneratorTest, PositionAboveAcceptanceCeilingIsRejectedAndRetried) {
    // From y = 4, straight up by 2: 6 is under the bounce ceiling (6.5) but above the accepted 5.5.
    gen.setWalkState(StageGenerator::kHalfPi, 0, 0);
    EXPECT_TRUE(gen.exceedBounds({0, 6, 1}));
    EXPECT_FALSE(gen.exceedBounds({0, 5.5f, 1}));
    const StageGenerator::PreviousTarget prev{0, {0, 4, 1}, false};
    bool sep = false, stacked = false;
    const Vec3 p = gen.genEnemyPosition(note(0.5f), &prev, false, sep, stacked);
    EXPECT_FALSE(gen.exceedBounds(p));
    EXPECT_GT(std::fabs(p.y - 6), 1e-3);
    // The rejection drew a new turning speed.
    EXPECT_NE(gen.trendAngleSpeed(), 0);
}

TEST_F(StageGeneratorTest, ImpossibleStepFallsBackToZoneAndLogs) {
    // A step of 45 units lands outside the field in every direction, bounced or not.
    gen.maxNoteDelta = 50;
    gen.noteTimeDistRatio = 50;
    const StageGenerator::PreviousTarget prevPlain{0, {3, 5, 1}, false};
    const StageGenerator::PreviousTarget prevSlide{0, {3, 5, 1}, true};
    engine::LogCapture log;
    bool sep = false, stacked = false;
    gen.setWalkState(0, 0, 0);
    const Vec3 plain = gen.genEnemyPosition(note(0.9f, 0, 0, 72), &prevPlain, false, sep, stacked);
    EXPECT_TRUE(log.contains("! trails>10: 72"));
    EXPECT_TRUE(log.contains("TopRight"));
    // The predecessor's quadrant: x from 1.75 to 3.5, y from 3.25 to 6.5.
    EXPECT_GE(plain.x, 1.75f);
    EXPECT_GE(plain.y, 3.25f);
    EXPECT_EQ(plain.z, 1);
    // After a slide's head: the opposite quadrant.
    const Vec3 slide = gen.genEnemyPosition(note(0.9f), &prevSlide, true, sep, stacked);
    EXPECT_LE(slide.x, -1.75f);
    EXPECT_LE(slide.y, -2.25f);
}

TEST_F(StageGeneratorTest, FallbackRetriesElevenTimes) {
    // Count the turning-speed draws: each rejection draws two numbers.
    gen.maxNoteDelta = 50;
    gen.noteTimeDistRatio = 50;
    const StageGenerator::PreviousTarget prev{0, {0, 1, 1}, false};
    engine::Random::initState(11);
    gen.setWalkState(0, 0, 0);
    bool sep = false, stacked = false;
    gen.genEnemyPosition(note(0.9f), &prev, false, sep, stacked);
    const auto after = engine::Random::state();
    engine::Random::initState(11);
    for (int i = 0; i < 11 * 2 + 2; ++i) engine::Random::value();
    const auto expected = engine::Random::state();
    EXPECT_EQ(after.s3, expected.s3);
}

TEST_F(StageGeneratorTest, StackingOnlyWhenSwitchedOn) {
    const StageGenerator::PreviousTarget prev{0, {1, 2, 1}, false};
    bool sep = false, stacked = false;
    gen.setWalkState(StageGenerator::kHalfPi, 0, 0);
    gen.genEnemyPosition(note(0.1f), &prev, false, sep, stacked);
    EXPECT_FALSE(stacked);
    gen.stackOverlappedTargets = true;
    const Vec3 p = gen.genEnemyPosition(note(0.1f), &prev, false, sep, stacked);
    EXPECT_TRUE(stacked);
    EXPECT_EQ(p, prev.position);
}

TEST_F(StageGeneratorTest, PointZonesAroundTheField) {
    struct Case {
        Vec3 p;
        Zone zone;
    } cases[] = {
        {{0, 0, 0}, Zone::Center},   {{0, 5.5f, 0}, Zone::Top},     {{0, -3.5f, 0}, Zone::Bottom},
        {{-2.5f, 1, 0}, Zone::Left}, {{2.5f, 1, 0}, Zone::Right},   {{-3, 6, 0}, Zone::TopLeft},
        {{3, 6, 0}, Zone::TopRight}, {{-3, -4, 0}, Zone::BottomLeft}, {{3, -4, 0}, Zone::BottomRight},
    };
    for (const auto& c : cases) EXPECT_EQ(gen.getPointZone(c.p), c.zone) << StageGenerator::zoneName(c.zone);
    // With the field's half-ranges as thresholds the zones are the quadrants around (0, 1).
    EXPECT_EQ(gen.getPointZone({0.1f, 1.1f, 0}, 3.5f, 5.5f), Zone::TopRight);
    EXPECT_EQ(gen.getPointZone({-0.1f, 0.9f, 0}, 3.5f, 5.5f), Zone::BottomLeft);
}

TEST_F(StageGeneratorTest, HeadingPointsBackIntoTheField) {
    struct Case {
        Vec3 p;
        float low, high;
    } cases[] = {
        {{0, 6, 0}, StageGenerator::kPiF, StageGenerator::kTwoPi},
        {{0, -4, 0}, 0, StageGenerator::kPiF},
        {{-3, 1, 0}, StageGenerator::kThreeHalfPi, StageGenerator::kFiveHalfPi},
        {{3, -4, 0}, StageGenerator::kHalfPi, StageGenerator::kPiF},
    };
    for (const auto& c : cases)
        for (int i = 0; i < 50; ++i) {
            gen.ranTrendAngleChanger(c.p);
            EXPECT_GE(gen.trendAngle(), c.low);
            EXPECT_LE(gen.trendAngle(), c.high);
            EXPECT_GE(gen.trendAngleSpeed() * gen.trendAngleAcc(), 0);
            EXPECT_LE(std::fabs(gen.trendAngleSpeed()), 0.314f);
        }
}

TEST_F(StageGeneratorTest, ZonePointsStayInTheirQuadrant) {
    for (int i = 0; i < 100; ++i) {
        const Vec3 bl = gen.getRandomPointInZone(Zone::BottomLeft);
        EXPECT_LE(bl.x, -1.75f);
        EXPECT_GE(bl.x, -3.5f);
        EXPECT_LE(bl.y, -2.25f);
        EXPECT_GE(bl.y, -4.5f);
        const Vec3 top = gen.getRandomPointInZone(Zone::Top);
        EXPECT_GE(top.y, 3.25f);
        EXPECT_LE(top.y, 6.5f);
    }
}

TEST_F(StageGeneratorTest, SameSeedSameWalk) {
    auto run = [&] {
        StageGenerator g;
        g.initParamsForSize(10);
        engine::Random::initState(4);
        g.ranTrendAngleChanger();
        std::vector<Vec3> out;
        StageGenerator::PreviousTarget prev{};
        for (int i = 0; i < 300; ++i) {
            bool sep = false, stacked = false;
            const float t = i * 0.37f;
            const Vec3 p = g.genEnemyPosition(note(t), i ? &prev : nullptr, i % 5 == 1, sep, stacked);
            prev = {t, p, i % 5 == 0};
            out.push_back(p);
        }
        return out;
    };
    engine::Log::setEchoToStderr(false);
    const auto a = run();
    const auto b = run();
    engine::Log::setEchoToStderr(true);
    EXPECT_EQ(a, b);
    for (const Vec3& p : a) {
        EXPECT_LE(std::fabs(p.x), 3.5f);
        EXPECT_GE(p.y, -4.5f);
        EXPECT_LE(p.y, 6.5f);
    }
}

TEST(CleanNoteData, KeepsLaneZeroAndShortensLongNotesRunningIntoTheNext) {
    std::vector<NoteData> notes = {
        note(0.0f, 1.0f),         // ends 0.02 s before the next (on another lane): 0.2 s slide
        note(1.02f, 0, 1),        // lane 1: dropped, yet it counts as "the next note"
        note(2.0f, 0.15f),        // ends 0.02 before the next: -0.05, a tap
        note(2.17f, 0.5f),        // ends 0.33 s before the next: kept long
        note(3.0f, 2.0f),         // the last note: never shortened
    };
    const auto kept = StageGenerator::cleanNoteData(notes);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_FLOAT_EQ(kept[0].duration, 0.2f);
    EXPECT_NEAR(kept[1].duration, -0.05f, 1e-6);
    EXPECT_FLOAT_EQ(kept[2].duration, 0.5f);
    EXPECT_FLOAT_EQ(kept[3].duration, 2.0f);
    // The records are changed in the input too.
    EXPECT_FLOAT_EQ(notes[0].duration, 0.2f);
}

TEST(CleanNoteData, OverlappingLongNoteIsShortened) {
    std::vector<NoteData> notes = {note(0, 3.0f), note(1.0f)};
    const auto kept = StageGenerator::cleanNoteData(notes);
    EXPECT_FLOAT_EQ(kept[0].duration, 0.2f);
}

}  // namespace
