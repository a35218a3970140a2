// The settings page through the pointer: the sound switch goes through the audio controller
// (its flag and its stored key change at once), the offset buttons move the offset in steps
// and show it, and a calibration opens from its row; the page shows what is stored when it
// opens.
#include "audio/AudioController.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "progress/PlayerSettings.h"
#include "screens/CalibrationController.h"
#include "screens/SettingsPageController.h"
#include "tests/engine/store_fixtures.h"
#include "tests/screens/screens_fixture.h"
#include "ui/Label.h"
#include "ui/Sprite.h"

namespace {

// Builds the settings page and the calibration under one UI root and drives them with pointer
// input. Settings go through static objects backed by a store in a temporary folder, so SetUp
// points the store there and reloads before any page is built. The tests then compare three places
// that must agree: the label or sprite on the page, the value in memory and, for sound, the stored
// key.
class SettingsPageTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        engine::Paths::setDataDir(_dir.path());
        engine::SettingsStore::resetShared();
        // Has to follow the change of folder and the store reset, or values from an earlier test
        // could still be held.
        PlayerSettings::reload();
        // A static flag keeps its value from test to test, and the first tap below expects to turn
        // sound off.
        AudioController::IsSoundOn = true;
        build([&] {
            engine::GameObject* root = scenes::screens::buildUiRoot("UI");
            page = scenes::screens::buildSettingsPage(root);
            calibration = scenes::screens::buildCalibration(root);
            return 0;
        });
        frames(1);
    }
    void TearDown() override {
        ScreensTest::TearDown();
        engine::SettingsStore::resetShared();
    }
    static engine::GameObject& named(const std::string& name) {
        engine::GameObject* o = engine::GameObject::find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    bktest::TempDir _dir;
    SettingsPageController* page = nullptr;
    CalibrationController* calibration = nullptr;
};

TEST_F(SettingsPageTest, SwitchesOffsetsAndCalibrationThroughThePointer) {
    // Set before the page opens, because the page takes its labels from the stored values at that
    // point.
    PlayerSettings::setVisualOffset_ms(-15);
    page->openSettings();
    seconds(0.5);
    EXPECT_EQ(page->uiLabel_visualOffset->text(), "-15 ms") << "shows what is stored";
    EXPECT_EQ(page->uis_sound->spriteName(), "switch_on");

    tap(named("SOUNDSwitch"));
    EXPECT_FALSE(AudioController::IsSoundOn);
    // The default passed here is 1, so reading 0 proves the key was written. A missing key would
    // read as on.
    EXPECT_EQ(engine::SettingsStore::shared().getInt("isSoundOn", 1), 0);
    EXPECT_EQ(page->uis_sound->spriteName(), "switch_off");

    tap(named("AUDIO OFFSETUp"));
    tap(named("AUDIO OFFSETUp"));
    tap(named("VISUAL OFFSETDown"));
    // The audio offset starts at 0, so two steps up give the "+10 ms" shown below, at 5 ms a step.
    // One step down takes the visual offset from -15 to -20.
    EXPECT_EQ(PlayerSettings::audioOffset_ms(), 2 * SettingsPageController::kOffsetStep_ms);
    EXPECT_EQ(PlayerSettings::visualOffset_ms(), -15 - SettingsPageController::kOffsetStep_ms);
    EXPECT_EQ(page->uiLabel_audioOffset->text(), "+10 ms");

    tap(named("VISUAL OFFSETCalibrate"));
    EXPECT_TRUE(calibration->isOpen());
    EXPECT_EQ(calibration->mode(), CalibrationMode::Visual);
    EXPECT_TRUE(calibration->running());
}

}  // namespace

namespace {

// Taps kFrames frames after every beat of the visual calibration, then reads the result.
TEST_F(SettingsPageTest, AVisualCalibrationSavesTheMedianOfItsTapsOrKeepsTheOldOffset) {
    // The first pass taps on every beat and must save a new offset. The second taps on half of
    // them and must be refused.
    for (const int everyOther : {0, 1}) {
        SCOPED_TRACE(everyOther ? "every other beat: too few" : "every beat");
        // Set again for each pass, since the first pass leaves 33 behind and the second has to
        // show that 7 survives.
        PlayerSettings::setVisualOffset_ms(7);
        calibration->openCalibration(CalibrationMode::Visual);
        constexpr int kFrames = 2;  // 33 ms
        for (int k = 0; k < Calibration::kBeats; ++k) {
            // For k = 3 this is the first beat plus three intervals plus two frames. The wait
            // stops one frame early because inputFrame runs a frame itself, so the press is
            // handled in the frame that reaches the due time.
            const double due = calibration->firstBeat_sec() + k * Calibration::kBeatInterval_sec + kFrames * kFrame;
            while (engine::Time::unscaledTimeAsDouble() + kFrame < due - 1e-6) frames(1);
            // Skips after the wait, so the odd beats pass in real time without a tap.
            if (everyOther && k % 2) continue;
            inputFrame([] { engine::Input::press(engine::PointerSource::Mouse); });
            inputFrame([] { engine::Input::release(engine::PointerSource::Mouse); });
        }
        // Gives the calibration time to end by itself after the last beat.
        seconds(1.5);
        ASSERT_FALSE(calibration->running());
        if (everyOther) {
            EXPECT_FALSE(calibration->result().ok);
            EXPECT_EQ(PlayerSettings::visualOffset_ms(), 7) << "the old offset stays";
            EXPECT_NE(calibration->uiLabel_result->text().find("stays +7 ms"), std::string::npos)
                << calibration->uiLabel_result->text();
        } else {
            EXPECT_TRUE(calibration->result().ok) << calibration->result().problem;
            // Two frames at 60 per second are 33.3 ms, which is saved as 33.
            EXPECT_EQ(calibration->result().offset_ms, 33);
            EXPECT_EQ(PlayerSettings::visualOffset_ms(), 33);
        }
        // Closed and given time to go away, so the next pass opens it afresh.
        calibration->closeCalibration();
        seconds(0.5);
    }
}

}  // namespace
