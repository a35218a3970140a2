// The first-run hint: before the first song's count-down, a card says what to tap, when, and
// how a slide is held. The stage waits until the player dismisses it (GOT IT, Enter, a play
// key or Escape); it shows once, and the settings keep that it was seen ("firstRunHintSeen").
//
// A game in a window shows it to a player who has not seen it; a headless run only with
// --first-run-hint (runs from scripts would otherwise wait on it). Named animations of
// uiTweenerAnimation_root: "open", "close".
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

namespace ui {
class Label;
}
class UITweenerAnimation;

class FirstRunHintController : public engine::Behaviour {
public:
    // Whether this run shows the hint at all: a window's game does, a headless run only with
    // --first-run-hint (the program's start sets it).
    static inline bool Shows = false;

    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Label> uiLabel_keys;  // names the player's play keys

    static FirstRunHintController* GetInstance() { return _Instance.get(); }

    // The hint is due before this stage: not seen yet, and this run shows it.
    static bool due();
    // Opens the hint; onDismissed runs once it is dismissed (and stored as seen).
    void openHint(std::function<void()> onDismissed);
    void dismiss();
    bool isOpen() const { return _open; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    bool _open = false;
    std::function<void()> _onDismissed;
    engine::Subscription _backStep;
    static inline Quillon::Utils::InstanceSlot<FirstRunHintController> _Instance;
};

class FirstRunHintButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<FirstRunHintController> controller;
    void onClick() override {
        if (controller) controller->dismiss();
    }
};
