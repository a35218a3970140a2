// The settings page through the pointer: the level sliders go through the audio controller
// (its switch, its level and their stored keys change at once, and the mixer's bus follows),
// the offset buttons move the offset in steps and show it, and a calibration opens from its
// row; the page shows what is stored when it opens.
#include "audio/AudioController.h"
#include "engine/audio/Mixer.h"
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

class SettingsPageTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        engine::Paths::setDataDir(_dir.path());
        engine::SettingsStore::resetShared();
        PlayerSettings::reload();
        AudioController::ApplyLevels();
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
        engine::Mixer::get().close();
        engine::Mixer::get().setBusVolume(engine::AudioBus::Music, 1);
        engine::Mixer::get().setBusVolume(engine::AudioBus::Effects, 1);
        engine::SettingsStore::resetShared();
    }
    static engine::GameObject& named(const std::string& name) {
        engine::GameObject* o = engine::GameObject::find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }

    // Drags a slider's bar from its left end to a point along it, as a finger does.
    static void dragAlong(engine::GameObject& slider, float share) {
        const auto corners = slider.getComponent<ui::Sprite>()->worldCorners();
        const float left = corners[0].x, right = corners[2].x, y = corners[0].y + 20;
        inputFrame([&] { engine::Input::move(ui::uiToScreen({left + 5, y})); });
        inputFrame([] { engine::Input::press(engine::PointerSource::Mouse); });
        for (int step = 1; step <= 4; ++step) {
            const float x = left + (right - left) * share * static_cast<float>(step) / 4.0f;
            inputFrame([&] { engine::Input::move(ui::uiToScreen({x, y})); });
        }
        inputFrame([] { engine::Input::release(engine::PointerSource::Mouse); });
    }

    bktest::TempDir _dir;
    SettingsPageController* page = nullptr;
    CalibrationController* calibration = nullptr;
};

TEST_F(SettingsPageTest, SwitchesOffsetsAndCalibrationThroughThePointer) {
    PlayerSettings::setVisualOffset_ms(-15);
    page->openSettings();
    seconds(0.5);
    EXPECT_EQ(page->uiLabel_visualOffset->text(), "-15 ms") << "shows what is stored";
    EXPECT_EQ(page->uiLabel_soundLevel->text(), "100 %");

    // Steps of 1 and 10 ms, and a reset to 0 (not 38 clicks to undo +191 ms).
    tap(named("AUDIO OFFSETUp"));
    tap(named("AUDIO OFFSETUp"));
    tap(named("AUDIO OFFSETUp10"));
    tap(named("VISUAL OFFSETDown"));
    tap(named("VISUAL OFFSETDown10"));
    EXPECT_EQ(PlayerSettings::audioOffset_ms(), 12);
    EXPECT_EQ(PlayerSettings::visualOffset_ms(), -26);
    EXPECT_EQ(page->uiLabel_audioOffset->text(), "+12 ms");
    PlayerSettings::setAudioOffset_ms(191);
    tap(named("AUDIO OFFSETReset"));
    tap(named("VISUAL OFFSETReset"));
    EXPECT_EQ(PlayerSettings::audioOffset_ms(), 0);
    EXPECT_EQ(PlayerSettings::visualOffset_ms(), 0);
    EXPECT_EQ(page->uiLabel_audioOffset->text(), "0 ms");

    tap(named("VISUAL OFFSETCalibrate"));
    EXPECT_TRUE(calibration->isOpen());
    EXPECT_EQ(calibration->mode(), CalibrationMode::Visual);
    EXPECT_TRUE(calibration->running());
}

// The sliders keep the switches' keys and meaning (a level of 0 is the switch off, stored as
// 0; above 0 stores 1) and their levels under keys of their own; the bus plays what is shown,
// at once while dragged, and the level is kept when let go.
TEST_F(SettingsPageTest, LevelSlidersStoreTheSwitchAndTheLevelAndSetTheBus) {
    engine::Mixer::get().openHeadless();
    page->openSettings();
    seconds(0.5);
    auto& store = engine::SettingsStore::shared();

    dragAlong(named("MUSICSlider"), 0.6f);
    EXPECT_NEAR(AudioController::MusicLevel(), 60, 2);
    const int music = AudioController::MusicLevel();
    EXPECT_EQ(store.getInt(AudioController::kMusicLevelKey, -1), music);
    EXPECT_EQ(store.getInt("isMusicOn", -1), 1);
    EXPECT_FLOAT_EQ(engine::Mixer::get().busVolume(engine::AudioBus::Music), AudioController::levelGain(music));
    EXPECT_EQ(page->uiLabel_musicLevel->text(), std::to_string(music) + " %");

    dragAlong(named("SOUNDSlider"), 0.0f);
    EXPECT_EQ(AudioController::SoundLevel(), 0);
    EXPECT_FALSE(AudioController::IsSoundOn);
    EXPECT_EQ(store.getInt("isSoundOn", -1), 0) << "a slider at 0 % is the switch off";
    EXPECT_EQ(engine::Mixer::get().busVolume(engine::AudioBus::Effects), 0.0f);

    for (int i = 0; i < 3; ++i) tap(named("SOUNDUp"));
    EXPECT_EQ(AudioController::SoundLevel(), 3 * SettingsPageController::kLevelStep);
    EXPECT_EQ(store.getInt("isSoundOn", -1), 1);
    tap(named("MUSICDown"));
    EXPECT_EQ(AudioController::MusicLevel(), music - SettingsPageController::kLevelStep);

    // Another start reads them back: the page shows what is kept.
    page->closeSettings();
    seconds(0.5);
    engine::SettingsStore::resetShared();
    AudioController::ApplyLevels();
    page->openSettings();
    seconds(0.5);
    EXPECT_EQ(page->uiLabel_soundLevel->text(), std::to_string(3 * SettingsPageController::kLevelStep) + " %");
    EXPECT_EQ(page->uiLabel_musicLevel->text(), std::to_string(music - SettingsPageController::kLevelStep) + " %");
    EXPECT_EQ(page->uiLabel_outputLatency->text(), "no audio output") << "headless: no device";
    EXPECT_EQ(page->uiLabel_outputDevice->text(), "System default");

    // A chosen output is kept and shown (a long name shortened); with no device open (headless)
    // CHANGE has only the system default to offer.
    PlayerSettings::setAudioDevice("Headphones \u00e9 USB Audio Device with a very long name");
    // The store read at the start went with the restart: ask for the one now shared.
    EXPECT_EQ(engine::SettingsStore::shared().getString(PlayerSettings::kAudioDevice), "Headphones \u00e9 USB Audio Device with a very long name");
    EXPECT_EQ(page->uiLabel_outputDevice->text(), "Headphones \u00e9 USB Audio Device\u2026");
    tap(named("OutputNext"));
    EXPECT_EQ(PlayerSettings::audioDevice(), "");
    EXPECT_EQ(page->uiLabel_outputDevice->text(), "System default");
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
