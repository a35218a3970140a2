// The boot screen: the first thing the player sees. It waits a moment (longer on the first
// start of the process), loads the main scene on top of the boot scene, and fades out when the
// game says the main scene is ready (fadeOutInit).
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "ui/Tweeners.h"
#include "utils/Singleton.h"

class InitViewController : public engine::Behaviour {
public:
    engine::Handle<ui::TweenAlpha> ta_root;  // fades the boot screen's root out
    float waitTime = 1;                      // seconds before loading, every boot after the first
    float firstWaitTime = 3;                 // seconds before loading, first boot of the process
    // The scene loaded on top of the boot scene ("main"; a demo scene may name its own).
    std::string sceneToLoad = "main";

    static InitViewController* GetInstance() { return _Instance.get(); }
    // Set once the first boot has scheduled its load; lasts as long as the process.
    static bool Inited() { return _Inited; }
    // Tests: a fresh process.
    static void ResetInited() { _Inited = false; }

    // Loads the main scene additively.
    void load();
    // Fades the boot screen out.
    void fadeOutInit();

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    static inline Quillon::Utils::InstanceSlot<InitViewController> _Instance;
    static inline bool _Inited = false;
};
