// Ranges, the weighted pick and the shuffle on the shared generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>

#include "utils_fixture.h"
#include "engine/core/Random.h"
#include "utils/MathUtils.h"
#include "utils/Range.h"

namespace {

// Tests random draws by fixed seeds and many repetitions: a seed makes a run repeatable, and the
// number of draws makes a missed value practically impossible. Ranges, weighted picks and unseeded
// shuffles all draw from one shared generator, so a test that needs a certain sequence seeds it
// immediately before drawing. Cases that must hold for whatever is drawn go without a seed.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

TEST(RangeInt, RandomizeCoversBothEndsAndNothingElse) {
    engine::Random::initState(11);
    Range_Int range(2, 4);
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
        const int v = range.Randomize();
        // Randomize also stores its draw in current.
        EXPECT_EQ(v, range.current);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
}

TEST(RangeInt, RandomizeAtTheEdgesOfInt) {
    struct Case { int from, to; };
    // The edges where plain int arithmetic overflows: one past kIntMax for an inclusive upper end,
    // and the width of kIntMin..kIntMax, which needs more than 31 bits.
    for (const Case c : {Case{5, 5}, Case{kIntMax - 1, kIntMax}, Case{kIntMax, kIntMax}, Case{kIntMin, kIntMin + 1},
                         Case{kIntMin, kIntMax}}) {
        Range_Int range(c.from, c.to);
        for (int i = 0; i < 50; ++i) {
            const int v = range.Randomize();
            EXPECT_TRUE(range.IsBetween(v)) << c.from << ".." << c.to << " gave " << v;
        }
    }
    Range_Int top(kIntMax - 1, kIntMax);
    std::set<int> seen;
    // A hundred draws from two values miss one of them with a chance of about 2 in 2^100.
    for (int i = 0; i < 100; ++i) seen.insert(top.Randomize());
    EXPECT_EQ(seen.size(), 2u) << "the top of int is drawn too";
}

TEST(RangeInt, ClampAndIsBetweenIncludeBothEnds) {
    const Range_Int range(-1, 3);
    struct Case { int value, clamped; bool between; };
    for (const Case c : {Case{-5, -1, false}, Case{-1, -1, true}, Case{0, 0, true}, Case{3, 3, true}, Case{4, 3, false}}) {
        EXPECT_EQ(range.Clamp(c.value), c.clamped) << c.value;
        EXPECT_EQ(range.IsBetween(c.value), c.between) << c.value;
    }
    EXPECT_EQ(Range_Int().Clamp(9), 0) << "an empty range is 0..0";
}

TEST(RangeFloat, RandomizeStaysInsideAndClampLimits) {
    engine::Random::initState(3);
    Range_Float range(0.5f, 1.5f);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(range.IsBetween(range.Randomize()));
    EXPECT_FLOAT_EQ(range.Clamp(2.0f), 1.5f);
    EXPECT_FLOAT_EQ(range.Clamp(-2.0f), 0.5f);
    EXPECT_FLOAT_EQ(range.Clamp(1.0f), 1.0f);
    EXPECT_TRUE(range.IsBetween(1.5f));
    EXPECT_FALSE(range.IsBetween(1.5001f));
}

TEST(RandomSelectWithWeight, PicksOnlyIndexesWithWeight) {
    engine::Random::initState(5);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Tessaly::MathUtils::RandomSelectWithWeight({0, 0, 5}), 2);
    std::set<int> seen;
    // Zero weights between and after the others check that the walk through the weights does not
    // stop on an empty entry.
    for (int i = 0; i < 200; ++i) seen.insert(Tessaly::MathUtils::RandomSelectWithWeight({1, 0, 1, 0}));
    EXPECT_EQ(seen, (std::set<int>{0, 2}));
}

TEST(RandomSelectWithWeight, FollowsTheWeights) {
    engine::Random::initState(9);
    int counts[2] = {0, 0};
    for (int i = 0; i < 4000; ++i) ++counts[Tessaly::MathUtils::RandomSelectWithWeight({1, 3})];
    // Weight 3 of a total of 4 gives 0.75, about 3000 of 4000 draws. The tolerance allows 2880 to
    // 3120, more than four standard deviations.
    EXPECT_NEAR(counts[1] / 4000.0, 0.75, 0.03);
}

TEST(RandomSelectWithWeight, NothingToPickLogsAndGivesZero) {
    // A zero total and an empty list end alike. For the empty list the 0 is no valid index, so
    // callers must not use it unchecked.
    for (const std::vector<int>& weights : {std::vector<int>{0, 0, 0}, std::vector<int>{}}) {
        LevelCapture log;
        EXPECT_EQ(Tessaly::MathUtils::RandomSelectWithWeight(weights), 0);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].second, "Should not be happening");
    }
}

TEST(Shuffle, IsAPermutationAndTheSameSeedGivesTheSameOrder) {
    std::vector<int> a(20), b(20);
    std::iota(a.begin(), a.end(), 0);
    std::iota(b.begin(), b.end(), 0);
    GenericUtils::Shuffle(a, 77);
    GenericUtils::Shuffle(b, 77);
    EXPECT_EQ(a, b);
    // Without this a shuffle that leaves the order alone would pass the other checks.
    EXPECT_FALSE(std::is_sorted(a.begin(), a.end()));
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sorted, expected);
}

TEST(Shuffle, UnseededDrawsOnFromTheSharedGenerator) {
    // Without a seed the shuffle continues the shared sequence: seeding first and shuffling
    // unseeded gives the seeded shuffle's order.
    std::vector<std::string> a{"a", "b", "c", "d", "e", "f"}, b = a;
    GenericUtils::Shuffle(a, 4);
    engine::Random::initState(4);
    GenericUtils::Shuffle(b);
    EXPECT_EQ(a, b);

    // One element and none have nothing to swap and must come back unchanged.
    std::vector<int> one{7}, none;
    GenericUtils::Shuffle(one);
    GenericUtils::Shuffle(none);
    EXPECT_EQ(one, std::vector<int>{7});
}

}  // namespace
