// AudioAssets: sound effects from the assets folder and the audio controllers' templates.
#include "audio/AudioAssets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "audio/AppAudioController.h"
#include "audio/AudioController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Paths.h"

namespace {

namespace fs = std::filesystem;

// The effects the game plays by name.
constexpr const char* kGameEffects[] = {"random", "gotNewItem", "hit", "miss"};

// An effect file is a WAV (found by its extension): read as one, so a damaged file is
// described as the WAV it should be, with the OS's cause when it cannot be read at all.
engine::ClipResult loadWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {nullptr, file.string() + ": " + std::strerror(errno)};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {nullptr, file.string() + ": " + std::strerror(errno)};
    if (bytes.empty()) return {nullptr, file.string() + ": the file is empty"};
    engine::ClipResult clip = engine::decodeWav(bytes, file.filename().string());
    if (!clip) clip.error = file.parent_path().string() + "/" + clip.error;
    return clip;
}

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
    controller->audioSource_music_head->setBus(engine::AudioBus::Music);
    controller->audioSource_music->setBus(engine::AudioBus::Music);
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
        engine::ClipResult clip = loadWav(file);
        if (clip) it->second.push_back({file.stem().string(), clip.clip});
        else engine::Log::error("Sound effect left out: " + clip.error);
    }
    // The game plays these by name: one that is not there would only be silence.
    for (const char* name : kGameEffects) {
        const bool present = std::any_of(it->second.begin(), it->second.end(),
                                         [name](const AudioClass& c) { return c.name == name; });
        const fs::path expected = folder / (std::string(name) + ".wav");
        if (!present && !fs::exists(expected, ec))
            engine::Log::error("Sound effect missing: " + expected.string() + ": " + std::strerror(ENOENT));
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
