// The settings page; see SettingsPageController.h.
#include "screens/SettingsPageController.h"

#include "audio/AudioController.h"
#include "progress/PlayerSettings.h"
#include "screens/BackStack.h"
#include "screens/CalibrationController.h"
#include "ui/Label.h"
#include "ui/Sprite.h"
#include "uikit/UITweenerAnimation.h"

namespace {

// A sprite the scene has not wired is skipped, so a page may leave out a switch.
void showSwitch(ui::Sprite* s, bool on) {
    if (s) s->setSpriteName(on ? "switch_on" : "switch_off");
}

// Only a positive offset needs its sign added, since std::to_string already writes the minus: 5
// gives "+5 ms", 0 gives "0 ms", -5 gives "-5 ms".
std::string offsetText(int ms) { return (ms > 0 ? "+" : "") + std::to_string(ms) + " ms"; }

}  // namespace

void SettingsPageController::awake() { _Instance.claim(this); }

void SettingsPageController::onDestroy() { _Instance.release(this); }

void SettingsPageController::openSettings() {
    // The audio controller reads its switches from the store when it starts.
    AudioController::GetInstance();
    _open = true;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    // While the page is closed it follows no changes, so the sprites and labels may be stale and
    // are read afresh here.
    refresh();
    _backStep = BackStack::push([this] { closeSettings(); });
    // Drops the subscriptions of an earlier open, so opening twice without closing does not make
    // one change refresh the page twice.
    _changes.reset();
    _changes += PlayerSettings::OnChanged.subscribe([this] { refresh(); });
    _changes += AudioController::OnToggleMusic.subscribe([this] { refresh(); });
    _changes += AudioController::OnToggleSFX.subscribe([this] { refresh(); });
}

void SettingsPageController::closeSettings() {
    // The back key and the Back button both end here; a second call must not play the closing
    // animation again.
    if (!_open) return;
    _open = false;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _backStep.reset();
    _changes.reset();
}

void SettingsPageController::refresh() {
    showSwitch(uis_music.get(), AudioController::IsMusicOn);
    showSwitch(uis_sound.get(), AudioController::IsSoundOn);
    showSwitch(uis_hitSounds.get(), PlayerSettings::hitSounds());
    showSwitch(uis_pressTimestamps.get(), PlayerSettings::pressTimestamps());
    showSwitch(uis_fullscreen.get(), PlayerSettings::fullscreen());
    if (uiLabel_audioOffset) uiLabel_audioOffset->setText(offsetText(PlayerSettings::audioOffset_ms()));
    if (uiLabel_visualOffset) uiLabel_visualOffset->setText(offsetText(PlayerSettings::visualOffset_ms()));
}

void SettingsPageController::clicked(SettingsPageButtonType type) {
    // _open turns false before the closing animation starts, so a click on a page that is still
    // fading changes nothing.
    if (!_open) return;
    using T = SettingsPageButtonType;
    switch (type) {
        // Returns instead of breaking, as a page just closed needs no refresh.
        case T::Back: closeSettings(); return;
        case T::Music: AudioController::ToggleMusic(); break;
        case T::Sound: AudioController::ToggleSFX(); break;
        case T::HitSounds: PlayerSettings::setHitSounds(!PlayerSettings::hitSounds()); break;
        case T::PressTimestamps: PlayerSettings::setPressTimestamps(!PlayerSettings::pressTimestamps()); break;
        case T::Fullscreen: PlayerSettings::toggleFullscreen(); break;
        // Each click steps from the stored value, not from the label's text: with a step of 5, a
        // stored 0 becomes -5, then -10.
        case T::AudioOffsetDown: PlayerSettings::setAudioOffset_ms(PlayerSettings::audioOffset_ms() - kOffsetStep_ms); break;
        case T::AudioOffsetUp: PlayerSettings::setAudioOffset_ms(PlayerSettings::audioOffset_ms() + kOffsetStep_ms); break;
        case T::VisualOffsetDown:
            PlayerSettings::setVisualOffset_ms(PlayerSettings::visualOffset_ms() - kOffsetStep_ms);
            break;
        case T::VisualOffsetUp: PlayerSettings::setVisualOffset_ms(PlayerSettings::visualOffset_ms() + kOffsetStep_ms); break;
        // Both choices share one call and differ only in the mode. The settings page stays open
        // beneath, and without a calibration controller the click does nothing.
        case T::CalibrateAudio:
        case T::CalibrateVisual:
            if (auto* c = CalibrationController::GetInstance())
                c->openCalibration(type == T::CalibrateAudio ? CalibrationMode::Audio : CalibrationMode::Visual);
            break;
    }
    // Reads the values back from their stores, so the page shows what the setters kept rather than
    // what the click asked for.
    refresh();
}
