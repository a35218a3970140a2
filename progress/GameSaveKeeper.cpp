// GameSaveKeeper: retries of saves that failed, and the save at quit.
#include "progress/GameSaveKeeper.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/store/SettingsStore.h"
#include "progress/GameSave.h"

void GameSaveKeeper::ensure() {
    if (!Instance()) engine::GameObject::create("GameSaveKeeper")->addComponent<GameSaveKeeper>();
}

void GameSaveKeeper::awake() {
    if (Instance()) {
        engine::GameObject::destroy(&gameObject());
        return;
    }
    s_instance.reset(this);
    engine::SceneManager::dontDestroyOnLoad(&gameObject());
    _nextRetry_sec = engine::Time::unscaledTimeAsDouble() + kRetryInterval_sec;
}

void GameSaveKeeper::update() {
    // On the frame clock, so a headless run retries on the same frames every time.
    const double now = engine::Time::unscaledTimeAsDouble();
    if (!GameSave::NeedsRetry()) {
        _nextRetry_sec = now + kRetryInterval_sec;
        return;
    }
    if (now < _nextRetry_sec) return;
    _nextRetry_sec = now + kRetryInterval_sec;
    GameSave::RetrySave();
}

void GameSaveKeeper::onApplicationQuit() {
    if (s_instance.get() != this) return;
    GameSave::SaveOnQuit();
    // Settings changed while the disk refused them (the music switch, …) go with it.
    engine::SettingsStore::shared().flushPending();
}
