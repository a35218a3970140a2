// The settings page, opened from the title and from the pause overlay:
//   music and sound   the player's two levels, 0-100 % (the audio controller's, which keep
//                     its switches too): dragged on a slider, or stepped by kLevelStep
//   output            the audio output, the system's default first, then each device the
//                     system lists; its latency shows under the audio offset
//   hit sounds        a sound on every hit
//   precise taps      judge each press at the time it happened, not at the frame that read it
//   audio / visual    offsets in milliseconds (-1 and +1 move them by kOffsetStep_ms, -10 and
//                     +10 by kOffsetBigStep_ms, RESET sets 0), each with a calibration
//   fullscreen        the window on the whole screen (also F11)
//   play keys         the three keys that play: tap one, then press the key it should be
//                     (Escape leaves it as it was); a key the menus need is refused with a
//                     message
// The page shows the stored values whenever it opens or one changes. The back key (and the
// back choice) closes it. Named animations of uiTweenerAnimation_root: "open", "close".
#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

namespace ui {
class Label;
class Sprite;
}
class UITweenerAnimation;

enum class SettingsPageButtonType : int32_t {
    Back = 0,
    Music = 1,
    Sound = 2,
    HitSounds = 3,
    PressTimestamps = 4,
    Fullscreen = 5,
    AudioOffsetDown = 6,
    AudioOffsetUp = 7,
    VisualOffsetDown = 8,
    VisualOffsetUp = 9,
    CalibrateAudio = 10,
    CalibrateVisual = 11,
    MusicDown = 12,
    MusicUp = 13,
    SoundDown = 14,
    SoundUp = 15,
    OutputDevice = 16,
    PlayKey1 = 17,
    PlayKey2 = 18,
    PlayKey3 = 19,
    AudioOffsetDown10 = 20,
    AudioOffsetUp10 = 21,
    AudioOffsetReset = 22,
    VisualOffsetDown10 = 23,
    VisualOffsetUp10 = 24,
    VisualOffsetReset = 25,
};

enum class SettingsLevel { Music, Sound };

class SettingsPageController : public engine::Behaviour {
public:
    static constexpr int kOffsetStep_ms = 1;
    static constexpr int kOffsetBigStep_ms = 10;
    static constexpr int kLevelStep = 10;

    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Sprite> uis_hitSounds, uis_pressTimestamps, uis_fullscreen;
    engine::Handle<ui::Sprite> uis_musicLevel, uis_soundLevel;  // filled bars
    engine::Handle<ui::Label> uiLabel_musicLevel, uiLabel_soundLevel;
    engine::Handle<ui::Label> uiLabel_audioOffset, uiLabel_visualOffset;
    engine::Handle<ui::Label> uiLabel_outputDevice, uiLabel_outputLatency;
    engine::Handle<ui::Label> uiLabel_playKeys[3];

    static SettingsPageController* GetInstance() { return _Instance.get(); }

    void openSettings();
    void closeSettings();
    void clicked(SettingsPageButtonType type);
    // A slider moved (done: let go). While dragged the level is heard at once; it is kept
    // when let go.
    void dragLevel(SettingsLevel which, int percent, bool done);
    // The output after the one in use, the system default after the last.
    static std::string nextOutputDevice();
    // Shows the stored values.
    void refresh();
    bool isOpen() const { return _open; }
    // The play key slot waiting for a key press, or -1.
    int changingPlayKey() const { return _changingKey; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void changePlayKey(int slot);
    void stopChangingPlayKey();

    bool _open = false;
    int _changingKey = -1;
    engine::Subscription _backStep;
    engine::Subscriptions _changes;
    static inline Quillon::Utils::InstanceSlot<SettingsPageController> _Instance;
};

// A level slider's track: a press or a drag along it sets the level under the pointer.
class SettingsLevelSlider : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<SettingsPageController> controller;
    engine::Handle<ui::Sprite> track;
    SettingsLevel which = SettingsLevel::Music;
    void onPress(bool pressed) override;
    void onDrag(engine::Vec2) override;

private:
    void follow(bool done);
    bool _held = false;
};

class SettingsPageButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<SettingsPageController> controller;
    SettingsPageButtonType type = SettingsPageButtonType::Back;
    void onClick() override {
        if (controller) controller->clicked(type);
    }
};
