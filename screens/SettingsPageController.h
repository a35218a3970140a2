// The settings page, opened from the title and from the pause overlay:
//   music and sound   the audio controller's two switches, through its own operations
//   hit sounds        a sound on every hit
//   precise taps      judge each press at the time it happened, not at the frame that read it
//   audio / visual    offsets in milliseconds (- and + move them by kOffsetStep_ms), each
//                     with a calibration
//   fullscreen        the window on the whole screen (also F11)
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
};

class SettingsPageController : public engine::Behaviour {
public:
    static constexpr int kOffsetStep_ms = 5;

    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Sprite> uis_music, uis_sound, uis_hitSounds, uis_pressTimestamps, uis_fullscreen;
    engine::Handle<ui::Label> uiLabel_audioOffset, uiLabel_visualOffset;

    static SettingsPageController* GetInstance() { return _Instance.get(); }

    void openSettings();
    void closeSettings();
    void clicked(SettingsPageButtonType type);
    // Shows the stored values.
    void refresh();
    bool isOpen() const { return _open; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    bool _open = false;
    engine::Subscription _backStep;
    engine::Subscriptions _changes;
    static inline Quillon::Utils::InstanceSlot<SettingsPageController> _Instance;
};

class SettingsPageButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<SettingsPageController> controller;
    SettingsPageButtonType type = SettingsPageButtonType::Back;
    void onClick() override {
        if (controller) controller->clicked(type);
    }
};
