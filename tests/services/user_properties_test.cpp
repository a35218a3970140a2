// The user-property counters: a stored count goes up by one, is mirrored as a cloud user
// property and reaches the settings store soon after (and at once at quit); unknown keys are
// refused; the foreground time grows on pause and at quit; the song play time; a second
// tracker removes itself.
#include "sdk/cloud/CloudAnalytics.h"
#include "tests/services/services_fixture.h"

using namespace Quillon::Utils;

namespace {

class UserProperties : public bktest::ServicesTest {
protected:
    UserPropertiesTracker* make(const char* name = "AnalyticService") {
        engine::ConstructionScope scope;
        return engine::GameObject::create(name)->addComponent<UserPropertiesTracker>();
    }
    // The cloud user-property records: name → last value.
    std::map<std::string, std::string> properties() {
        std::map<std::string, std::string> out;
        for (const auto& r : records("cloud"))
            if (r["kind"] == "user_property") out[r["name"]] = r["params"][0]["string_value"];
        return out;
    }
    static engine::SettingsStore& settings() { return engine::SettingsStore::shared(); }
};

TEST_F(UserProperties, AStoredCountOfFourBecomesFiveEverywhere) {
    settings().setInt("fullads_click", 4);
    sdk::cloud::Analytics::SetAnalyticsCollectionEnabled(true);
    UserPropertiesTracker* tracker = make();
    engine::LogCapture log;
    tracker->AddInterstitialClickCount();
    EXPECT_TRUE(log.contains("UserPropertiesTracker [fullads_click] : 5"));
    EXPECT_EQ(properties()["fullads_click"], "5");
    EXPECT_EQ(tracker->GetCachedInt("fullads_click"), 5);
    // Written behind: in the store by the next frames, not by the call itself.
    ASSERT_TRUE(framesUntil([] { return settings().getInt("fullads_click") == 5; }, 60));
}

TEST_F(UserProperties, WhatIsStillCachedIsStoredAtQuit) {
    UserPropertiesTracker* tracker = make();
    frames(1);
    for (int i = 0; i < 3; ++i) tracker->AddRewardVideoShowCount();
    engine::World::get().applicationQuit();
    EXPECT_EQ(settings().getInt("videoads_show"), 3);
}

TEST_F(UserProperties, PropertiesSetBeforeCollectionIsOnAreSentWhenItIs) {
    UserPropertiesTracker* tracker = make();
    tracker->AddBannerAdsShowCount();
    tracker->AddBannerAdsShowCount();
    EXPECT_TRUE(properties().empty());
    sdk::cloud::Analytics::SetAnalyticsCollectionEnabled(true);
    EXPECT_EQ(properties(), (std::map<std::string, std::string>{{"bannerads_show", "2"}}));
}

TEST_F(UserProperties, AnUnknownKeyIsRefusedAndNotTracked) {
    UserPropertiesTracker* tracker = make("Tracker");
    engine::LogCapture log;
    EXPECT_FALSE(tracker->SetProperty("coins", 3));
    EXPECT_TRUE(log.contains("Tracker you are not init for this key, and it not be tracked!"));
    EXPECT_TRUE(tracker->SetProperty("lvl", 3));
}

TEST_F(UserProperties, ForegroundTimeGrowsOnPauseAndAtQuit) {
    sdk::cloud::Analytics::SetAnalyticsCollectionEnabled(true);
    make();
    frames(1);  // started: the foreground stretch begins
    run(2.0);
    engine::Engine::setPaused(true);
    run(5.0);  // paused time does not count
    engine::Engine::setPaused(false);
    run(1.0);
    engine::World::get().applicationQuit();
    EXPECT_NEAR(settings().getFloat("total_time"), 3.0f, 0.02f);
    EXPECT_EQ(properties()["total_time"], sdk::analytics::numberText(settings().getFloat("total_time")));
}

TEST_F(UserProperties, AnUnsetStretchOnlyStartsAndGivesNothing) {
    UserPropertiesTracker* tracker = make();
    EXPECT_EQ(tracker->GetDiffPlayDateTime(), 0.0) << "unset: only starts";
    run(1.0);
    EXPECT_NEAR(tracker->GetDiffPlayDateTime(), 1.0, 0.02);
}

TEST_F(UserProperties, ASongsPlayTimeIsAddedAtItsEnd) {
    UserPropertiesTracker* tracker = make();
    tracker->AddSongStart();
    tracker->AddPlayTimePass(12.5);
    tracker->AddSongEnd();
    tracker->FlushCache();
    EXPECT_EQ(settings().getInt("song_start"), 1);
    EXPECT_EQ(settings().getInt("song_end"), 1);
    EXPECT_FLOAT_EQ(settings().getFloat("play_time"), 12.5f);
}

TEST_F(UserProperties, ASecondTrackerRemovesItself) {
    UserPropertiesTracker* first = make();
    UserPropertiesTracker* second = make("Another");
    frames(1);
    EXPECT_EQ(UserPropertiesTracker::Instance(), first);
    EXPECT_EQ(engine::findObjectsOfType<UserPropertiesTracker>().size(), 1u);
    (void)second;
}

}  // namespace
