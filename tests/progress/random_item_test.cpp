// The item roulette: the sequence of highlight steps (rounds of the shuffled slots, the
// reward last), the step delays along the curve, landing on the slot whose step ends last with
// its events, a single slot, an interrupted step, no slots, and the same spin from the same seed.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "progress/RandomItemSystem.h"
#include "ui/Tweeners.h"
#include "uikit/UITweenerAnimation.h"

namespace {

// Every test gets a new world, a reset clock and one roulette of its own; it builds its slots with
// slot(), and time passes only when seconds() runs frames.
class RouletteTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    void SetUp() override {
        engine::World::reset();
        engine::Time::reset();
        engine::ConstructionScope scope;
        system = engine::GameObject::create("roulette")->addComponent<RandomItemSystem>();
        // Equal bounds take the chance out of the duration: each spin lasts 2 s, the factor used
        // for the expected step delays below.
        system->randomDurationMin = system->randomDurationMax = 2;
    }
    void TearDown() override { engine::World::reset(); }

    // A slot whose "randomAnimation" lasts step_sec and "getNew" reveal_sec; the ends are
    // wired to the slot as the scene wires them.
    RandomItem* slot(const std::string& name, float step_sec = 0.05f, float reveal_sec = 0.2f) {
        engine::ConstructionScope scope;
        engine::GameObject* o = engine::GameObject::create(name);
        auto* anim = o->addComponent<UITweenerAnimation>();
        auto* item = o->addComponent<RandomItem>();
        item->uiTweenerAnimation_root.reset(anim);
        // Adds one tween to the slot and lists it in the animation component under the name n. The
        // tween's end calls the given RandomItem method, which is how the slot learns that a
        // highlight or a reveal is over.
        auto set = [&](const char* n, float d, void (RandomItem::*done)()) {
            auto* t = o->addComponent<ui::TweenAlpha>();
            t->duration = d;
            t->setEnabled(false);
            // The subscription is kept by the fixture and outlives the slot, which goes when
            // TearDown resets the world, so the callback holds a handle and checks it before the
            // call.
            engine::Handle<RandomItem> self(item);
            subs += t->onFinished.subscribe([self, done] { if (self) (self.get()->*done)(); });
            UITweenerCollection c;
            c.s_name = n;
            c.twns.emplace_back(t);
            anim->l_animations.push_back(c);
        };
        set("randomAnimation", step_sec, &RandomItem::onFinishedAnimatingRandom);
        set("getNew", reveal_sec, &RandomItem::onFinishedAnimatingGet);
        return item;
    }
    static void seconds(double s) {
        // Adding 0.5 rounds to the nearest whole frame: 0.2 s gives 12 frames even if the division
        // comes out just under 12.
        for (int i = 0; i < static_cast<int>(s / kFrame + 0.5); ++i) engine::Engine::runFrame(kFrame);
    }

    RandomItemSystem* system = nullptr;
    engine::Subscriptions subs;
};

TEST_F(RouletteTest, ThreeSlotsElevenStepsAndARewardLandOnTheRewardAfterTwelveSteps) {
    RandomItem* a = slot("a");
    RandomItem* b = slot("b");
    RandomItem* c = slot("c");
    RandomItem* reward = slot("reward");
    // The upper bound is not drawn, so 11 and 12 always give 11 steps; the reward is added as the
    // twelfth.
    system->randomTimesMin = 11;
    system->randomTimesMax = 12;
    system->randomAnimationCurve = tween::Curve{{0, 0, 0, 0}, {1, 1, 2, 2}};  // slowing down
    std::vector<RandomItem*> slots{a, b, c};
    int started = 0;
    RandomItem* landed = nullptr;
    RandomItem* revealed = nullptr;
    subs += RandomItemSystem::OnStartedRandomItem.subscribe([&] { ++started; });
    subs += RandomItemSystem::OnFinishedRandomItem.subscribe([&](RandomItem* r) { landed = r; });
    subs += RandomItemSystem::OnFinishedGetNewItem.subscribe([&](RandomItem* r) { revealed = r; });

    EXPECT_EQ(system->setRandom(slots, reward), reward);
    EXPECT_EQ(started, 1);
    const std::vector<RandomItem*>& seq = system->lastSequence();
    ASSERT_EQ(seq.size(), 12u);
    // The slots are read after the call, in the order the shuffle left them. Step 3 is slots[0]
    // again, and step 10, the last before the reward, is slots[1].
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(seq[i], slots[i % 3]) << "step " << i << ": the shuffled slots in rounds";
    EXPECT_EQ(seq[11], reward);
    // Step i sits i/12 of the way along the curve, so the reward, step 11, takes the value at
    // about 0.917 and not the one at the curve's end.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(system->stepDelays()[i], 2 * system->randomAnimationCurve.evaluate(i / 12.0f), 1e-5) << i;
    EXPECT_EQ(system->animatingRandom(), 12);

    seconds(1.0);
    EXPECT_EQ(landed, nullptr) << "still running";
    seconds(1.5);
    EXPECT_EQ(landed, reward);
    seconds(0.5);
    EXPECT_EQ(revealed, reward);
    EXPECT_EQ(system->animatingRandom(), 0);
}

TEST_F(RouletteTest, ASingleSlotWithoutARewardStepsOnceAndLands) {
    RandomItem* only = slot("only");
    std::vector<RandomItem*> slots{only};
    RandomItem* landed = nullptr;
    subs += RandomItemSystem::OnFinishedRandomItem.subscribe([&](RandomItem* r) { landed = r; });
    EXPECT_EQ(system->setRandom(slots, nullptr), only);
    EXPECT_EQ(system->lastSequence().size(), 1u);
    // This is far less than the 2 s duration, so the single step has to start almost at once; its
    // highlight takes 0.05 s.
    seconds(0.2);
    EXPECT_EQ(landed, only);
}

TEST_F(RouletteTest, AHighlightStartedAgainBeforeItEndedStillCountsItsStep) {
    // Two slots and quick steps at first: a slot's next highlight begins before its last one
    // has ended. The roulette must land all the same.
    RandomItem* a = slot("a", 0.5f);
    RandomItem* b = slot("b", 0.5f);
    std::vector<RandomItem*> slots{a, b};
    bool landed = false;
    subs += RandomItemSystem::OnFinishedRandomItem.subscribe([&](RandomItem*) { landed = true; });
    system->setRandom(slots, nullptr);
    seconds(3.5);
    EXPECT_TRUE(landed);
    // A highlight cut short by its restart brings no end of its own; if its step were not counted
    // off, this would stay above 0 and the roulette would never land.
    EXPECT_EQ(system->animatingRandom(), 0);
}

TEST_F(RouletteTest, NoSlotsStartsNothing) {
    std::vector<RandomItem*> none;
    int started = 0;
    subs += RandomItemSystem::OnStartedRandomItem.subscribe([&] { ++started; });
    engine::LogCapture log;
    EXPECT_EQ(system->setRandom(none, nullptr), nullptr);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(log.contains("at least one slot"));
}

TEST_F(RouletteTest, TheSameSeedGivesTheSameSpin) {
    std::vector<RandomItem*> first{slot("a"), slot("b"), slot("c"), slot("d")};
    std::map<RandomItem*, std::string> names;
    for (RandomItem* r : first) names[r] = r->gameObject().name();
    // Takes the slots by value, so each spin shuffles the same starting order; with a reference
    // the second spin would start from the order left by the first, and the same seed could give
    // another result.
    auto spin = [&](std::vector<RandomItem*> slots) {
        engine::Random::initState(1234);
        std::vector<std::string> order;
        for (RandomItem* r : system->getRandomListOrder(slots, nullptr)) order.push_back(names[r]);
        return order;
    };
    const auto one = spin(first), two = spin(first);
    EXPECT_EQ(one, two);
    // This test leaves randomTimesMin and randomTimesMax at their defaults, so the range of 10 to
    // 19 steps comes from the component.
    EXPECT_GE(one.size(), 10u);
    EXPECT_LT(one.size(), 20u);
}

TEST_F(RouletteTest, ASecondRouletteDestroysItself) {
    engine::LogCapture log;
    {
        engine::ConstructionScope scope;
        engine::GameObject::create("second")->addComponent<RandomItemSystem>();
    }
    EXPECT_EQ(RandomItemSystem::GetInstance(), system);
    EXPECT_TRUE(log.contains("More than 1 RandomItemSystem. Destroy"));
}

}  // namespace
