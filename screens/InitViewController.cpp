// The boot screen; see InitViewController.h.
#include "screens/InitViewController.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

void InitViewController::awake() { _Instance.claim(this); }

void InitViewController::onDestroy() { _Instance.release(this); }

void InitViewController::start() {
    invoke(&InitViewController::load, _Inited ? waitTime : firstWaitTime);
    _Inited = true;
}

void InitViewController::load() {
    engine::SceneManager::loadScene(sceneToLoad, engine::LoadSceneMode::Additive);
}

void InitViewController::fadeOutInit() {
    if (!ta_root) {
        engine::Log::warning("InitViewController: no fade tween on the boot screen; hiding it at once");
        gameObject().setActive(false);
        return;
    }
    // Forward from where it stands: a second call (the game calls it again once a stage's music
    // has loaded) leaves a faded screen faded instead of flashing it back.
    ta_root->playForward();
}
