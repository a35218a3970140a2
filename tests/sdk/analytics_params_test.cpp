// Parameter values as text, the way traces, text parameters and user properties show them,
// and the ordered parameter map.
#include <gtest/gtest.h>

#include <limits>

#include "sdk/analytics/Params.h"

using sdk::analytics::numberText;
using sdk::analytics::Params;
using sdk::analytics::textOf;
using sdk::analytics::Value;

TEST(AnalyticsParams, NumbersReadAsTheirShortestText) {
    const struct {
        double value;
        const char* text;
    } doubles[] = {
        {2.0, "2"},         {0.1, "0.1"},       {-0.5, "-0.5"},        {123.456, "123.456"},
        {100000, "100000"}, {1e14, "100000000000000"}, {1e15, "1E+15"}, {1e20, "1E+20"},
        {1.5e-5, "1.5E-05"}, {0.0001, "0.0001"}, {2.5e-7, "2.5E-07"},  {0.0, "0"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& c : doubles) EXPECT_EQ(numberText(c.value), c.text) << c.value;
    // A float keeps its own shortest form, not that of the double it widens to.
    EXPECT_EQ(numberText(0.1f), "0.1");
    EXPECT_EQ(numberText(1.983f), "1.983");
}

TEST(AnalyticsParams, EveryKindOfValueHasAText) {
    EXPECT_EQ(textOf(Value()), "");
    EXPECT_EQ(textOf(true), "True");
    EXPECT_EQ(textOf(false), "False");
    EXPECT_EQ(textOf(int32_t{5}), "5");
    EXPECT_EQ(textOf(int64_t{-9000000000}), "-9000000000");
    EXPECT_EQ(textOf(2.5f), "2.5");
    EXPECT_EQ(textOf(2.0), "2");
    EXPECT_EQ(textOf(std::string("Intertitial")), "Intertitial");
}

TEST(AnalyticsParams, MapKeepsInsertionOrderAndReplacesInPlace) {
    Params p;
    p.Set("reward", "Ruby");
    p.Set("ClickType", "RewardAds");
    p.Set("reward", "Continue");
    ASSERT_EQ(p.Count(), 2u);
    auto it = p.begin();
    EXPECT_EQ(it->first, "reward");
    EXPECT_EQ(textOf(it->second), "Continue");
    EXPECT_EQ((++it)->first, "ClickType");
    // A text literal is a text, never a truth value.
    p.Set("x", "1");
    EXPECT_TRUE(std::holds_alternative<std::string>(*p.Find("x")));
    p.Set("n", 3);
    EXPECT_TRUE(std::holds_alternative<int32_t>(*p.Find("n")));
    p.Clear();
    EXPECT_TRUE(p.Empty());
}
