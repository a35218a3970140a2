// Tessaly::Utils: time texts, number sequences, name and digit checks, the transform and layer
// helpers, finding a component up the tree, and copying tuning between components.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "utils_fixture.h"
#include "utils/Utils.h"

namespace {

using namespace std::chrono_literals;
using namespace Tessaly::Utils;

// Checks the utility functions mostly through tables of inputs and expected results, with the
// failing input streamed into the message. The time, sequence and text helpers are plain functions
// and need no world. The transform, layer and component helpers work on game objects, so their
// tests share a fixture that resets the world around each one. Small component types defined here
// stand in for real ones in the lookup and copying tests.
TEST(TimeStrings, MinutesSecondsAndHundredths) {
    struct Case { TimeSpan span; const char* min; const char* sec; };
    // Each row gives one span and both renderings. 2 min + 5370 ms is 125.37 s, shown as 02:05:37
    // or, without hundredths, 02:05. Hundredths are cut and not rounded: 59.999 s ends in 99 and
    // does not roll over into the next minute.
    const Case cases[] = {
        {2min + 5370ms, "02:05:37", "02:05"},
        {1h + 2min + 3s, "02:03:00", "02:03"},          // hours are not shown
        {24h + 3s, "1.00:03:00", "1.00:03"},            // whole days lead
        {-(2min + 5370ms), "02:05:37", "02:05"},         // signs dropped
        {TimeSpan(0), "00:00:00", "00:00"},
        {59min + 59s + 999ms, "59:59:99", "59:59"},
        {TimeSpan(5), "00:00:00", "00:00"},              // half a microsecond
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeSpanToMinString(c.span), c.min) << c.span.count();
        EXPECT_EQ(TimeSpanToSecString(c.span), c.sec) << c.span.count();
    }
}

// Rounding to milliseconds before cutting to hundredths matters for floats. 0.29f lies just under
// 0.29, so cutting directly would print 28, while rounding first gives 290 ms and prints 29. NaN
// and infinity have no time to show and come out as zero.
TEST(TimeStrings, SecondsAreTakenToTheNearestMillisecond) {
    EXPECT_EQ(SecondsToString(125.37f), "02:05:37");
    EXPECT_EQ(SecondsToString(0.29f), "00:00:29") << "0.29f is 0.28999… as a float";
    EXPECT_EQ(SecondsToString(-61.5), "01:01:50");
    EXPECT_EQ(SecondsToString(86400.0 * 3 + 1), "3.00:01:00");
    EXPECT_EQ(SecondsToString(std::numeric_limits<double>::quiet_NaN()), "00:00:00");
    EXPECT_EQ(SecondsToString(std::numeric_limits<float>::infinity()), "00:00:00");
}

// The factor is a rank in the factorial number system. For three numbers, 5 = 2*2! + 1*1!, so
// index 2 of {0,1,2} is picked, then index 1 of {0,1}, then what is left: 2, 1, 0. Rank 6 equals
// 3! and wraps to rank 0. A count of zero or less yields an empty sequence.
TEST(GetNumberSequence, KnownRanks) {
    struct Case { int count, factor; std::vector<int> expected; };
    const Case cases[] = {
        {3, 0, {0, 1, 2}}, {3, 5, {2, 1, 0}}, {3, 6, {0, 1, 2}}, {3, 1, {0, 2, 1}}, {3, 3, {1, 2, 0}},
        {1, 7, {0}},       {0, 3, {}},        {-2, 3, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(GetNumberSequence(c.count, c.factor), c.expected) << c.count << "/" << c.factor;
}

// Starts from ascending order and lets next_permutation step through all count! arrangements, 720
// of them for six numbers, while rank counts along. It must start sorted, or the walk would begin
// partway through and the ranks would not line up.
TEST(GetNumberSequence, EveryRankOfSmallCountsIsTheLexicographicPermutation) {
    for (int count = 1; count <= 6; ++count) {
        std::vector<int> expected(static_cast<size_t>(count));
        std::iota(expected.begin(), expected.end(), 0);
        int rank = 0;
        do {
            EXPECT_EQ(GetNumberSequence(count, rank), expected) << count << "/" << rank;
            ++rank;
        } while (std::next_permutation(expected.begin(), expected.end()));
    }
}

TEST(GetNumberSequence, LargeRanksAndNegativeFactorsStayPermutations) {
    // Near 12! the float quotient rounds up to 1 and would pick past the pool's end.
    std::vector<int> all(12);
    std::iota(all.begin(), all.end(), 0);
    // The list surrounds 12! = 479001600 and adds the extremes of int. The smallest int is written
    // as a subtraction because 2147483648 does not fit an int literal.
    for (int factor : {479001599, 479001598, 479001000, 400000000, 2147483647, -1, -479001599, -2147483647 - 1}) {
        std::vector<int> got = GetNumberSequence(12, factor);
        // Sorting leaves only the question of whether each number appears exactly once. Which
        // permutation a negative or wrapped factor selects is not fixed by this test.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, all) << factor;
    }
    std::vector<int> last = all;
    std::reverse(last.begin(), last.end());
    // 12! - 1 is the last rank, so the result must be in fully descending order.
    EXPECT_EQ(GetNumberSequence(12, 479001599), last);
}

// 12! is the largest factorial that fits a 32-bit int; 13! is 6227020800.
TEST(GetNumberSequence, TooManyNumbersIsAnError) {
    LevelCapture log;
    EXPECT_TRUE(GetNumberSequence(13, 5).empty());
    // Must stop the test on failure, since the next line indexes the first log entry.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].first, engine::LogLevel::Error);
}

// The limit counts characters and not bytes: the two kana fit a limit of 2 although they take six
// bytes in UTF-8. Underscore, dot and space are refused only in first place, while a line break is
// refused in the middle too. An empty name fails, and so does any name under a limit of zero or
// less.
TEST(NameValidation, LengthAndFirstCharacter) {
    struct Case { const char* name; int limit; bool ok; };
    const Case cases[] = {
        {"ab", 1, false},   {"a", 1, true},      {"chef", 4, true},    {"chef!", 4, false},
        {"_chef", 10, false}, {".chef", 10, false}, {" chef", 10, false}, {"\tchef", 10, false},
        {"chef_", 10, true},  {"chef.", 10, true},  {"chef ", 10, true},  {"ch ef", 10, true},
        {"", 10, false},      {"a", 0, false},      {"a", -3, false},     {"line\nbreak", 20, false},
        {"すし", 2, true},    {"すしや", 2, false},  {"chef", 2147483647, true},
    };
    for (const Case& c : cases) EXPECT_EQ(NameValidation(c.name, c.limit), c.ok) << '"' << c.name << "\" " << c.limit;
}

// Only ASCII 0 to 9 count, so a sign, a space or Arabic-Indic digits make the text fail. Empty
// text passes, because it contains no character that is not a digit; callers that need a number
// must check for that themselves.
TEST(IsDigitsOnly, Table) {
    struct Case { const char* text; bool digits; };
    for (const Case c : {Case{"", true}, Case{"0123456789", true}, Case{"12a", false}, Case{"-1", false},
                         Case{" 1", false}, Case{"١٢", false}}) {
        EXPECT_EQ(IsDigitsOnly(c.text), c.digits) << c.text;
    }
}

class TransformHelpers : public WorldTest {};

TEST_F(TransformHelpers, SetParentAndResetLocalTransform) {
    auto* parent = engine::GameObject::create("parent");
    parent->transform().setLocalPosition({10, 0, 0});
    parent->transform().setLocalScale({2, 2, 2});
    // Gives each case a fresh child with nothing at its default, so every reset, or lack of one,
    // is visible.
    auto makeChild = [] {
        auto* c = engine::GameObject::create("child");
        c->transform().setLocalPosition({1, 2, 3});
        c->transform().setLocalEulerAngles({0, 0, 45});
        c->transform().setLocalScale({3, 3, 3});
        return c;
    };
    auto* full = makeChild();
    SetParentAndResetLocalTransform(&parent->transform(), full->transform());
    EXPECT_EQ(full->parent(), parent);
    EXPECT_EQ(full->transform().localPosition(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(full->transform().localEulerAngles(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(full->transform().localScale(), engine::Vec3(1, 1, 1));
    // A zero local position puts the child at the parent's own world position.
    EXPECT_EQ(full->transform().position(), engine::Vec3(10, 0, 0));

    // Without the rotation and scale resets the child keeps its world rotation and size.
    auto* kept = makeChild();
    SetParentAndResetLocalTransform(&parent->transform(), kept->transform(), false, false);
    EXPECT_EQ(kept->transform().localPosition(), engine::Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(kept->transform().localEulerAngles().z, 45);
    // The child keeps its world scale of 3 under a parent scaled by 2, hence 3 / 2 = 1.5 locally.
    // The parent is not rotated, so the kept angle stays 45.
    EXPECT_FLOAT_EQ(kept->transform().localScale().x, 1.5f);
}

TEST_F(TransformHelpers, SetLayerRecursivelyReachesInactiveDescendants) {
    auto* root = engine::GameObject::create("root");
    auto* hidden = engine::GameObject::create("hidden", root);
    auto* deep = engine::GameObject::create("deep", hidden);
    // Deactivated before the call, so both the inactive object and the one below it have to be
    // reached.
    hidden->setActive(false);
    SetLayerRecursively(*root, 5);
    for (auto* o : {root, hidden, deep}) EXPECT_EQ(o->layer(), 5) << o->name();
}

struct Panel : engine::Behaviour {};

// The nearest match wins. At first only top has a Panel; once middle gets one, it hides the upper
// one from leaf, and a search from middle itself finds its own.
TEST_F(TransformHelpers, FindInParentsLooksAtSelfThenUpward) {
    auto* top = engine::GameObject::create("top");
    auto* upper = top->addComponent<Panel>();
    auto* middle = engine::GameObject::create("middle", top);
    auto* leaf = engine::GameObject::create("leaf", middle);
    EXPECT_EQ(FindInParents<Panel>(leaf->transform()), upper);
    auto* nearer = middle->addComponent<Panel>();
    middle->setActive(false);  // inactive ones count
    EXPECT_EQ(FindInParents<Panel>(leaf->transform()), nearer);
    EXPECT_EQ(FindInParents<Panel>(middle->transform()), nearer);
    EXPECT_EQ(FindInParents<Panel>(engine::GameObject::create("alone")->transform()), nullptr);
}

// A component whose tuning is a plain settings struct.
class Spinner : public engine::Behaviour {
public:
    // Everything to be carried over lives in this struct, and it is assigned whole. A field added
    // here is copied too, while state kept outside it is not.
    struct Tuning {
        float speed_deg_per_sec = 90;
        int turns = 1;
    };
    Tuning tuning;
    // Holds -1 until awake runs, then the speed in force at that moment. This separates a copy
    // made before awake from one made after.
    float speedSeenInAwake = -1;
    int spins = 0;  // run-time state, never copied
    void copyTuningFrom(const Spinner& other) { tuning = other.tuning; }
protected:
    void awake() override { speedSeenInAwake = tuning.speed_deg_per_sec; }
};
// Adds nothing to its base; it only provides a different concrete type behind a Spinner pointer.
class FastSpinner : public Spinner {};

TEST_F(TransformHelpers, GetCopyOfCopiesTuningOnly) {
    auto* source = engine::GameObject::create("a")->addComponent<Spinner>();
    auto* target = engine::GameObject::create("b")->addComponent<Spinner>();
    source->tuning = {360, 4};
    source->spins = 9;
    // The reference form returns the target itself, which is why its address is compared.
    EXPECT_EQ(&GetCopyOf(*target, *source), target);
    EXPECT_EQ(target->tuning.speed_deg_per_sec, 360);
    EXPECT_EQ(target->tuning.turns, 4);
    EXPECT_EQ(target->spins, 0);

    // Held as a Spinner pointer so the call compiles; the mismatch can only be noticed from the
    // object's run-time type. The pointer form answers a mismatch or a null source with nullptr.
    Spinner* fast = engine::GameObject::create("c")->addComponent<FastSpinner>();
    EXPECT_EQ(GetCopyOf<Spinner>(fast, source), nullptr) << "different concrete types";
    EXPECT_EQ(GetCopyOf<Spinner>(target, nullptr), nullptr);
    EXPECT_EQ(GetCopyOf<Spinner>(target, source), target);
}

// The template's 180 differs from the default of 90, so a copy made only after awake would leave
// 90 in speedSeenInAwake.
TEST_F(TransformHelpers, AddComponentCopiesBeforeAwake) {
    auto* source = engine::GameObject::create("template")->addComponent<Spinner>();
    source->tuning.speed_deg_per_sec = 180;
    auto* host = engine::GameObject::create("host");
    Spinner* added = AddComponent(*host, *source);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(host->getComponent<Spinner>(), added);
    EXPECT_EQ(added->tuning.speed_deg_per_sec, 180);
    EXPECT_EQ(added->speedSeenInAwake, 180) << "awake sees the copied tuning";
}

}  // namespace
