// The player's settings: the defaults, values read back after a restart, and stored values
// that are damaged or out of range reading as the default with one warning naming the key.
#include "progress/PlayerSettings.h"
#include "tests/progress/progress_fixture.h"

#include "engine/core/Log.h"

namespace {

TEST_F(ProgressTest, SettingsDefaultsAndValuesKeptAcrossARestart) {
    PlayerSettings::reload();
    EXPECT_TRUE(PlayerSettings::hitSounds());
    EXPECT_FALSE(PlayerSettings::pressTimestamps());
    EXPECT_EQ(PlayerSettings::audioOffset_ms(), 0);
    EXPECT_EQ(PlayerSettings::visualOffset_ms(), 0);
    EXPECT_FALSE(PlayerSettings::fullscreen());
    EXPECT_FALSE(PlayerSettings::windowPlacement().has_value());

    PlayerSettings::setHitSounds(false);
    PlayerSettings::setPressTimestamps(true);
    PlayerSettings::setAudioOffset_ms(35);
    // The setter pulls the value to the nearest limit, unlike a stored value out of range, which
    // reads as the default.
    PlayerSettings::setVisualOffset_ms(-800);  // clamped
    PlayerSettings::setWindowPlacement({-20, 40, 600, 1000});
    // The shared store is dropped before the settings reload, so the values checked below have to
    // come from what was stored.
    engine::SettingsStore::resetShared();
    PlayerSettings::reload();
    EXPECT_FALSE(PlayerSettings::hitSounds());
    EXPECT_TRUE(PlayerSettings::pressTimestamps());
    EXPECT_EQ(PlayerSettings::audioOffset_ms(), 35);
    EXPECT_EQ(PlayerSettings::visualOffset_ms(), -PlayerSettings::kMaxOffset_ms);
    // An empty optional compares unequal to a value, so a lost placement fails here without being
    // dereferenced.
    EXPECT_EQ(PlayerSettings::windowPlacement(), (engine::WindowPlacement{-20, 40, 600, 1000}));
}

TEST_F(ProgressTest, DamagedOrOutOfRangeSettingsReadAsTheDefaultWithOneWarning) {
    // Written straight to the store, past the setters and their clamping. Each value is bad in its
    // own way: a number beyond the limit, text for a switch, a switch that is neither 0 nor 1, a
    // fraction for whole milliseconds, and a placement that does not parse.
    store().setInt(PlayerSettings::kAudioOffset, 900);
    store().setString(PlayerSettings::kHitSounds, "yes");
    store().setInt(PlayerSettings::kPressTimestamps, 2);
    store().setFloat(PlayerSettings::kVisualOffset, 12.5f);
    store().setString(PlayerSettings::kWindowPlacement, "10,20,nope");
    engine::LogCapture log;
    PlayerSettings::reload();
    EXPECT_EQ(PlayerSettings::audioOffset_ms(), 0);
    // The default is on as well, so it is the warning count below that shows "yes" was rejected.
    EXPECT_TRUE(PlayerSettings::hitSounds());
    EXPECT_FALSE(PlayerSettings::pressTimestamps());
    EXPECT_EQ(PlayerSettings::visualOffset_ms(), 0);
    EXPECT_FALSE(PlayerSettings::windowPlacement().has_value());
    // The key is searched for with its quotes, so a key that is part of a longer one is not
    // counted for it.
    for (const char* key : {PlayerSettings::kAudioOffset, PlayerSettings::kHitSounds, PlayerSettings::kPressTimestamps,
                            PlayerSettings::kVisualOffset, PlayerSettings::kWindowPlacement})
        EXPECT_EQ(log.count(std::string("\"") + key + "\""), 1) << key;
    PlayerSettings::audioOffset_ms();  // read again: no more warnings
    // Five damaged keys with one line each; a warning repeated by the second read would make it
    // six.
    EXPECT_EQ(log.count("Settings:"), 5);
}

TEST(PlayerSettingsText, Placements) {
    EXPECT_EQ(PlayerSettings::parsePlacement("-5,10,540,960"), (engine::WindowPlacement{-5, 10, 540, 960}));
    EXPECT_EQ(PlayerSettings::placementText({1, 2, 300, 400}), "1,2,300,400");
    // In order: empty, too few numbers, too many, a letter, a third number that is too small, and
    // spaces after the commas.
    for (const char* bad : {"", "1,2,3", "1,2,540,960,5", "a,2,540,960", "1,2,10,960", "1, 2, 540, 960"})
        EXPECT_FALSE(PlayerSettings::parsePlacement(bad).has_value()) << bad;
}

}  // namespace
