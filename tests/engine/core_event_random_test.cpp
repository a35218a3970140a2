// Static events and the shared random generator.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Random.h"

using namespace engine;

// Exercises event subscription lifetimes, then the seeded random generator. The event tests
// register lambdas through Subscription objects and check which of them a raise reaches once those
// objects are reset, replaced or destroyed. The generator is shared static state, so each random
// test seeds it with initState before drawing, and its results depend on the order of the draws.
TEST(EventTest, SubscribersHearRaisesUntilTheirSubscriptionEnds) {
    Event<int> event;
    event.raise(1);  // nobody listens: nothing happens
    std::vector<int> heard;
    {
        Subscription s = event.subscribe([&](int v) { heard.push_back(v); });
        event.raise(2);
    }
    event.raise(3);
    EXPECT_EQ(heard, (std::vector<int>{2}));
    EXPECT_EQ(event.listenerCount(), 0u);
}

TEST(EventTest, UnsubscribingWhileRaisingIsSafe) {
    Event<> event;
    int a = 0, b = 0, c = 0;
    Subscription sa, sb, sc;
    // This listener runs first, so resetting sb takes effect within the same raise: b stays 0
    // although it was subscribed when the raise began.
    sa = event.subscribe([&] { ++a; sb.reset(); sa.reset(); });  // removes itself and the next one
    sb = event.subscribe([&] { ++b; });
    // Assigning to sc also ends the running listener's own subscription. The first raise leaves c
    // at 1 because the newcomer is not called yet; the second calls only the newcomer, giving 2.
    sc = event.subscribe([&] { ++c; sc = event.subscribe([&] { ++c; }); });  // adds during the raise
    event.raise();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    event.raise();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 2);
}

TEST(EventTest, ASubscriptionMayOutliveItsEvent) {
    Subscription s;
    {
        Event<> event;
        s = event.subscribe([] {});
    }
    s.reset();  // must not touch the dead event
    SUCCEED();
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    auto draw = [] {
        std::vector<float> v;
        for (int i = 0; i < 50; ++i) {
            v.push_back(Random::range(-3.0f, 3.0f));
            v.push_back(static_cast<float>(Random::range(0, 7)));
            v.push_back(Random::value());
        }
        return v;
    };
    Random::initState(42);
    const auto first = draw();
    Random::initState(42);
    EXPECT_EQ(draw(), first);
    Random::initState(43);
    EXPECT_NE(draw(), first);
}

TEST(RandomTest, KnownSequenceForSeedOne) {
    // Pinned values: a change of generator or seeding would move every stage layout.
    Random::initState(1);
    EXPECT_EQ(Random::next(), 3690984874u);
    EXPECT_EQ(Random::next(), 2346916618u);
    EXPECT_EQ(Random::next(), 2899782266u);
    // Seeding again rewinds to the first draw. The expected 18 below equals the second raw value
    // above, 2346916618, modulo 100.
    Random::initState(1);
    EXPECT_FLOAT_EQ(Random::value(), 0.99968469f);
    EXPECT_EQ(Random::range(0, 100), 18);
}

TEST(RandomTest, RangesHonourTheirEnds) {
    Random::initState(7);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::range(2, 5);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 5);  // the top is excluded
        sawMin |= v == 2;
        const float f = Random::range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty range gives back its bound.
    EXPECT_EQ(Random::range(4, 4), 4);
}
