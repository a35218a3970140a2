// Frame pacing on a virtual clock: frames of uneven cost and late wake-ups still give exactly
// 60 frames each second (a sleep that returns late does not push the frames after it), a
// stall starts the grid again without a burst of frames, and the first window fits its screen.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "engine/platform/FramePacer.h"
#include "engine/render/Renderer.h"

namespace {

using Clock = engine::FramePacer::Clock;
using std::chrono::microseconds;

// Runs the windowed loop's pacing for `seconds` of virtual time: each frame costs 1-12 ms, each
// sleep wakes up to 1.5 ms late. Returns the frames begun.
long framesIn(double seconds, unsigned seed, Clock::duration stallAt = Clock::duration::max()) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> work_us(1000, 12000), late_us(0, 1500);
    engine::FramePacer pacer(60);
    Clock::time_point now{};
    const Clock::time_point end = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point stall = stallAt == Clock::duration::max() ? Clock::time_point::max() : now + stallAt;
    long frames = 0;
    while (now < end) {
        ++frames;
        now += microseconds(work_us(random));
        if (now >= stall) {
            now += std::chrono::milliseconds(400);  // a dragged window
            stall = Clock::time_point::max();
        }
        const Clock::time_point due = pacer.next(now);
        if (due > now) now = due + microseconds(late_us(random));
    }
    return frames;
}

TEST(FramePacer, UnevenFramesAndLateWakeUpsStillMakeSixtyASecond) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const long frames = framesIn(600, seed);  // ten minutes
        EXPECT_NEAR(frames, 36000, 1) << "seed " << seed;
    }
}

TEST(FramePacer, AStallStartsTheGridAgainInsteadOfRushing) {
    // The 400 ms lost are not made up by frames in a burst: about 24 frames fewer.
    const long frames = framesIn(60, 7, std::chrono::seconds(10));
    EXPECT_GE(frames, 3600 - 26);
    EXPECT_LE(frames, 3600 - 22);
}

TEST(FirstWindow, FitsTheUsableHeightKeptPortraitInTheMiddle) {
    const struct {
        engine::WindowPlacement usable, expected;
    } cases[] = {
        {{0, 0, 1920, 1080}, {690, 60, 540, 960}},      // a 1080p screen: 960 is under 90 % (972)
        {{0, 27, 1366, 741}, {496, 64, 374, 666}},      // a small laptop under a top panel: 90 % of 741
        {{1920, 0, 2560, 1440}, {2930, 240, 540, 960}}, // the second screen: the wanted size
        {{0, 0, 600, 1024}, {41, 51, 518, 921}},        // a portrait screen
        {{0, 0, 400, 1200}, {20, 280, 360, 640}},       // narrow: 90 % of its width
    };
    for (const auto& c : cases) {
        const engine::WindowPlacement got = engine::Renderer::firstWindow(540, 960, c.usable);
        EXPECT_EQ(got, c.expected) << c.usable.width << " x " << c.usable.height << " -> " << got.x << "," << got.y
                                   << " " << got.width << " x " << got.height;
        EXPECT_LE(got.height, c.usable.height * 0.9);
        EXPECT_GT(got.height, got.width);
    }
}

}  // namespace
