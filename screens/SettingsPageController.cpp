// The settings page; see SettingsPageController.h.
#include "screens/SettingsPageController.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioController.h"
#include "engine/audio/Mixer.h"
#include "engine/input/Keys.h"
#include "progress/PlayerSettings.h"
#include "screens/BackStack.h"
#include "screens/CalibrationController.h"
#include "screens/MessageToast.h"
#include "ui/Label.h"
#include "ui/Sprite.h"
#include "uikit/UITweenerAnimation.h"

namespace {

void showSwitch(ui::Sprite* s, bool on) {
    if (s) s->setSpriteName(on ? "switch_on" : "switch_off");
}

// Only a positive value needs a sign added, since to_string writes the minus itself: 5 gives "+5
// ms", 0 gives "0 ms", -5 gives "-5 ms".
std::string offsetText(int ms) { return (ms > 0 ? "+" : "") + std::to_string(ms) + " ms"; }

void showLevel(ui::Sprite* bar, ui::Label* value, int percent) {
    if (bar) bar->setFillAmount(static_cast<float>(percent) / 100.0f);
    if (value) value->setText(std::to_string(percent) + " %");
}

void setLevel(SettingsLevel which, int percent) {
    if (which == SettingsLevel::Music) AudioController::SetMusicLevel(percent);
    else AudioController::SetSoundLevel(percent);
}

int level(SettingsLevel which) {
    return which == SettingsLevel::Music ? AudioController::MusicLevel() : AudioController::SoundLevel();
}

// A long name keeps its start and ends in an ellipsis (by characters, not bytes).
std::string shortName(const std::string& name) {
    // The limit leaves out the ellipsis, so a shortened name can show 31 characters.
    constexpr std::size_t kMaxChars = 30;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // In UTF-8 the bytes after a character's first have 10 as their top bits. Skipping them
        // counts a two-byte "é" once and means a cut can fall only where a character starts.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        // True at the first byte of character 31, so the bytes before i are exactly 30 whole
        // characters. A name of exactly 30 never gets here and is returned unchanged.
        if (++chars > kMaxChars) {
            std::string start = name.substr(0, i);
            while (!start.empty() && start.back() == ' ') start.pop_back();
            return start + "…";
        }
    }
    return name;
}

std::string latencyText() {
    const engine::Mixer& mixer = engine::Mixer::get();
    // Only the Device mode has an output whose latency can be shown; every other mode gets the
    // plain text.
    if (mixer.mode() != engine::MixerMode::Device) return "no audio output";
    return "output latency " + std::to_string(static_cast<int>(std::lround(mixer.outputLatency_ms()))) + " ms";
}

}  // namespace

void SettingsPageController::awake() { _Instance.claim(this); }

void SettingsPageController::onDestroy() {
    // The capture's callback holds this object, so a capture still waiting must be cancelled
    // before the object goes.
    stopChangingPlayKey();
    _Instance.release(this);
}

// Shows the page and ties it to its sources: until closeSettings drops the subscriptions, a change
// of a setting or an audio switch runs refresh, wherever the change was made.
void SettingsPageController::openSettings() {
    // The audio controller reads its switches from the store when it starts.
    AudioController::GetInstance();
    _open = true;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    refresh();
    _backStep = BackStack::push([this] { closeSettings(); });
    // Nothing here stops a second open without a close between. Emptying the set first keeps each
    // change from running refresh twice.
    _changes.reset();
    _changes += PlayerSettings::OnChanged.subscribe([this] { refresh(); });
    _changes += AudioController::OnToggleMusic.subscribe([this] { refresh(); });
    _changes += AudioController::OnToggleSFX.subscribe([this] { refresh(); });
}

void SettingsPageController::closeSettings() {
    if (!_open) return;
    // Cleared before the animation starts, so clicked and dragLevel ignore input while the page is
    // still visibly closing.
    _open = false;
    // Otherwise the next key pressed after the page has closed would still be taken as a play key.
    stopChangingPlayKey();
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _backStep.reset();
    _changes.reset();
}

// Rereads everything from AudioController and PlayerSettings, as the page keeps no copy of the
// values. It can therefore be called after any change, and it also undoes what dragLevel showed
// but did not store.
void SettingsPageController::refresh() {
    showLevel(uis_musicLevel.get(), uiLabel_musicLevel.get(), AudioController::MusicLevel());
    showLevel(uis_soundLevel.get(), uiLabel_soundLevel.get(), AudioController::SoundLevel());
    const std::string device = PlayerSettings::audioDevice();
    if (uiLabel_outputDevice) uiLabel_outputDevice->setText(device.empty() ? "System default" : shortName(device));
    if (uiLabel_outputLatency) uiLabel_outputLatency->setText(latencyText());
    showSwitch(uis_hitSounds.get(), PlayerSettings::hitSounds());
    showSwitch(uis_pressTimestamps.get(), PlayerSettings::pressTimestamps());
    showSwitch(uis_fullscreen.get(), PlayerSettings::fullscreen());
    if (uiLabel_audioOffset) uiLabel_audioOffset->setText(offsetText(PlayerSettings::audioOffset_ms()));
    if (uiLabel_visualOffset) uiLabel_visualOffset->setText(offsetText(PlayerSettings::visualOffset_ms()));
    const engine::Keys::PlayKeys keys = PlayerSettings::playKeys();
    // The slot waiting for a press shows "?" in place of its key. At -1 no slot matches, so all of
    // them show their names.
    for (int i = 0; i < engine::Keys::kPlayKeyCount; ++i)
        if (ui::Label* l = uiLabel_playKeys[i].get()) l->setText(i == _changingKey ? "?" : engine::Keys::name(keys[i]));
}

void SettingsPageController::changePlayKey(int slot) {
    _changingKey = slot;
    engine::Keys::captureNext([this](engine::Scancode key) {
        // Read when the press arrives, not captured at the tap: if another slot was tapped
        // meanwhile, the key goes to the later one.
        const int slot = _changingKey;
        // Cleared before the key is stored, because storing can lead to a refresh through
        // OnChanged, which would still draw "?" for this slot.
        _changingKey = -1;
        std::string refusal;
        // Key 0 means no key was chosen, and the stored one stays. A refused key also changes
        // nothing; its reason goes to the toast.
        if (key != 0 && slot >= 0 && !PlayerSettings::setPlayKey(slot, key, refusal))
            if (auto* toast = MessageToast::GetInstance()) toast->show(refusal);
        // Needed even when nothing was stored, to put the old key's name back in place of "?".
        refresh();
    });
    refresh();
}

// Does nothing when no slot is waiting, so closeSettings and onDestroy can call it
// unconditionally.
void SettingsPageController::stopChangingPlayKey() {
    if (_changingKey < 0) return;
    // Cleared before cancelling: should the callback still run, it finds slot -1 and stores
    // nothing.
    _changingKey = -1;
    engine::Keys::cancelCapture();
    refresh();
}

// Cases that break end in the refresh at the bottom. Back returns because the page is closing, the
// play keys because changePlayKey refreshes by itself.
void SettingsPageController::clicked(SettingsPageButtonType type) {
    if (!_open) return;
    using T = SettingsPageButtonType;
    switch (type) {
        case T::Back: closeSettings(); return;
        case T::Music: AudioController::ToggleMusic(); break;
        case T::Sound: AudioController::ToggleSFX(); break;
        case T::MusicDown: setLevel(SettingsLevel::Music, AudioController::MusicLevel() - kLevelStep); break;
        case T::MusicUp: setLevel(SettingsLevel::Music, AudioController::MusicLevel() + kLevelStep); break;
        case T::SoundDown: setLevel(SettingsLevel::Sound, AudioController::SoundLevel() - kLevelStep); break;
        case T::SoundUp: setLevel(SettingsLevel::Sound, AudioController::SoundLevel() + kLevelStep); break;
        case T::OutputDevice: PlayerSettings::setAudioDevice(nextOutputDevice()); break;
        case T::HitSounds: PlayerSettings::setHitSounds(!PlayerSettings::hitSounds()); break;
        case T::PressTimestamps: PlayerSettings::setPressTimestamps(!PlayerSettings::pressTimestamps()); break;
        case T::Fullscreen: PlayerSettings::toggleFullscreen(); break;
        case T::AudioOffsetDown: PlayerSettings::setAudioOffset_ms(PlayerSettings::audioOffset_ms() - kOffsetStep_ms); break;
        case T::AudioOffsetUp: PlayerSettings::setAudioOffset_ms(PlayerSettings::audioOffset_ms() + kOffsetStep_ms); break;
        case T::VisualOffsetDown:
            PlayerSettings::setVisualOffset_ms(PlayerSettings::visualOffset_ms() - kOffsetStep_ms);
            break;
        case T::VisualOffsetUp: PlayerSettings::setVisualOffset_ms(PlayerSettings::visualOffset_ms() + kOffsetStep_ms); break;
        case T::AudioOffsetDown10:
            PlayerSettings::setAudioOffset_ms(PlayerSettings::audioOffset_ms() - kOffsetBigStep_ms);
            break;
        case T::AudioOffsetUp10: PlayerSettings::setAudioOffset_ms(PlayerSettings::audioOffset_ms() + kOffsetBigStep_ms); break;
        case T::AudioOffsetReset: PlayerSettings::setAudioOffset_ms(0); break;
        case T::VisualOffsetDown10:
            PlayerSettings::setVisualOffset_ms(PlayerSettings::visualOffset_ms() - kOffsetBigStep_ms);
            break;
        case T::VisualOffsetUp10:
            PlayerSettings::setVisualOffset_ms(PlayerSettings::visualOffset_ms() + kOffsetBigStep_ms);
            break;
        case T::VisualOffsetReset: PlayerSettings::setVisualOffset_ms(0); break;
        case T::PlayKey1:
        case T::PlayKey2:
        case T::PlayKey3:
            // Relies on the three PlayKey values being consecutive in the enum: PlayKey3 is 19 and
            // PlayKey1 is 17, which gives slot 2.
            changePlayKey(static_cast<int>(type) - static_cast<int>(T::PlayKey1));
            return;
        case T::CalibrateAudio:
        case T::CalibrateVisual:
            if (auto* c = CalibrationController::GetInstance())
                c->openCalibration(type == T::CalibrateAudio ? CalibrationMode::Audio : CalibrationMode::Visual);
            break;
    }
    refresh();
}

// Works in two phases: while dragging, only the mixer bus and the bar change; on release the level
// goes through setLevel, which stores it.
void SettingsPageController::dragLevel(SettingsLevel which, int percent, bool done) {
    if (!_open) return;
    percent = std::clamp(percent, 0, 100);
    if (done) {
        // Letting go at the stored level writes nothing, but the bar may still show a dragged
        // value, so it is redrawn.
        if (percent != level(which)) setLevel(which, percent);  // stores, and shows through the events
        else refresh();
        return;
    }
    // Heard at once; stored when let go (each store is a write to the disk).
    const engine::AudioBus bus = which == SettingsLevel::Music ? engine::AudioBus::Music : engine::AudioBus::Effects;
    engine::Mixer::get().setBusVolume(bus, AudioController::levelGain(percent));
    // Drawn from percent directly, as refresh would read the stored level and make the bar jump
    // back under the pointer.
    if (which == SettingsLevel::Music) showLevel(uis_musicLevel.get(), uiLabel_musicLevel.get(), percent);
    else showLevel(uis_soundLevel.get(), uiLabel_soundLevel.get(), percent);
}

// Steps round a ring in which the empty name stands for the system default: with devices A and B
// it goes from default to A, to B, and back to default.
std::string SettingsPageController::nextOutputDevice() {
    const std::vector<std::string> devices = engine::Mixer::get().outputDeviceNames();
    const std::string current = PlayerSettings::audioDevice();
    const auto at = std::find(devices.begin(), devices.end(), current);
    // A stored device that is no longer listed starts the ring again at the first one. With no
    // devices at all the default remains.
    if (current.empty() || at == devices.end()) return devices.empty() ? std::string() : devices.front();
    return std::next(at) == devices.end() ? std::string() : *std::next(at);
}

// ---------------------------------------------------------------- the sliders

void SettingsLevelSlider::onPress(bool pressed) {
    _held = pressed;
    // A press previews the level under the pointer at once, without a drag; the release sends the
    // final one with done set.
    follow(!pressed);
}

// The movement passed in is not used: follow reads the pointer's position, so the bar stays under
// it and no rounding adds up.
void SettingsLevelSlider::onDrag(engine::Vec2) {
    if (_held) follow(false);
}

void SettingsLevelSlider::follow(bool done) {
    const ui::Touch* touch = ui::Camera::currentTouch();
    ui::Sprite* bar = track.get();
    if (!controller || !bar) return;
    const auto corners = bar->worldCorners();
    const float left = corners[0].x, right = corners[2].x;
    // The stored level stands in when there is no current touch or the bar has no width, which
    // also avoids a division by zero.
    float share = static_cast<float>(level(which)) / 100.0f;
    // With the bar from 100 to 300 and the pointer at 250, the share is 0.75 and the level 75.
    // Beyond either end it stays at 0 or 1.
    if (touch && right > left) share = std::clamp((touch->position.x - left) / (right - left), 0.0f, 1.0f);
    controller->dragLevel(which, static_cast<int>(std::lround(share * 100.0f)), done);
}
