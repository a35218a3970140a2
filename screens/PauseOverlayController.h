// The pause overlay: over a paused stage, it offers resume, retry, home and the settings.
//
// Resume, retry and home are static events that GameController hears (it pauses and resumes
// the stage; retry and home reload as the end pages' do); the settings choice opens the
// settings page over the overlay. The back key resumes. Named animations of
// uiTweenerAnimation_root: "open", "close".
#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

class UITweenerAnimation;

enum class PauseOverlayButtonType : int32_t { Resume = 0, Retry = 1, Home = 2, Settings = 3 };

class PauseOverlayController : public engine::Behaviour {
public:
    static inline engine::Event<> OnClickedResume;
    static inline engine::Event<> OnClickedRetry;
    static inline engine::Event<> OnClickedHome;

    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;

    static PauseOverlayController* GetInstance() { return _Instance.get(); }

    void openPause();
    void closePause();
    void clicked(PauseOverlayButtonType type);
    bool isOpen() const { return !_isClosing; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    bool _isClosing = true;
    engine::Subscription _backStep;
    static inline Quillon::Utils::InstanceSlot<PauseOverlayController> _Instance;
};

class PauseOverlayButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<PauseOverlayController> controller;
    PauseOverlayButtonType type = PauseOverlayButtonType::Resume;
    void onClick() override {
        if (controller) controller->clicked(type);
    }
};
