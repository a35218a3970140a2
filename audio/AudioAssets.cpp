// AudioAssets: sound effects from the assets folder and the audio controllers' templates.
#include "audio/AudioAssets.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "audio/AppAudioController.h"
#include "audio/AudioController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Paths.h"

namespace {

namespace fs = std::filesystem;

engine::AudioSource* addSource(engine::GameObject* parent, const std::string& name, bool loop, float volume) {
    auto* source = engine::GameObject::create(name, parent)->addComponent<engine::AudioSource>();
    source->setLoop(loop);
    source->setVolume(volume);
    return source;
}

engine::GameObject* buildAudioController() {
    engine::GameObject* root = engine::GameObject::create("AudioController");
    auto* controller = root->addComponent<AudioController>();
    controller->audioSource_music_head = addSource(root, "music_head", false, AudioController::kMusicVolume);
    controller->audioSource_music = addSource(root, "music", true, AudioController::kMusicVolume);
    controller->audioSource_SFX = addSource(root, "SFX", false, AudioController::kSFXVolume);
    controller->audioSource_SFX_loop = addSource(root, "SFX_loop", true, AudioController::kSFXVolume);
    for (const AudioClass& c : AudioAssets::soundEffects()) controller->SFXs.push_back({c.name, c.audioClip});
    return root;
}

}  // namespace

const std::vector<AudioClass>& AudioAssets::soundEffects() {
    // Keyed by folder, so tests pointing the assets elsewhere get their own set.
    static std::map<fs::path, std::vector<AudioClass>> cache;
    const fs::path folder = engine::Paths::asset("sounds");
    auto [it, fresh] = cache.try_emplace(folder);
    if (!fresh) return it->second;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".wav") files.push_back(entry.path());
    if (ec) engine::Log::error("Sound effects folder unreadable: " + folder.string() + " (" + ec.message() + ")");
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        engine::ClipResult clip = engine::AudioClip::loadFile(file);
        if (clip) it->second.push_back({file.stem().string(), clip.clip});
        else engine::Log::error("Sound effect left out: " + clip.error);
    }
    return it->second;
}

void AudioAssets::registerTemplates() { engine::Resources::registerTemplate(AudioController::audioPrefabPath, buildAudioController); }

engine::GameObject* AudioAssets::createAppAudioController(engine::GameObject* parent) {
    // Woken only once its lists are set (at the end of the outermost construction).
    engine::ConstructionScope scope;
    engine::GameObject* object = engine::GameObject::create("AppAudioController", parent);
    object->addComponent<AppAudioController>()->audioClass = soundEffects();
    return object;
}
