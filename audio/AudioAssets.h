// The audio controllers' scene data: the game's sound effects (assets/sounds/*.wav, named
// by file stem: "random", "gotNewItem", "hit", "miss", …), the template
// "prefab/audioController" (the controller with its four sources at their resting volumes),
// and a builder for the app-level controller. The scene code calls these.
#pragma once

#include <vector>

#include "audio/AudioProfile.h"
#include "engine/core/Object.h"

class AudioAssets {
public:
    // Every WAV of assets/sounds, decoded once per process, in name order. A file that will
    // not decode is logged and left out; one of the game's own effects that is not there is
    // logged by its path.
    static const std::vector<AudioClass>& soundEffects();
    // Registers "prefab/audioController" (AudioController::audioPrefabPath).
    static void registerTemplates();
    // An AppAudioController that knows every sound effect; woken when the enclosing
    // construction (scene build) ends.
    static engine::GameObject* createAppAudioController(engine::GameObject* parent = nullptr);
};
