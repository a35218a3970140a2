// AppAudioController: clips by name in front of AudioController.
#include "audio/AppAudioController.h"

#include "audio/AudioController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

// Turns clip names into clips and hands them to AudioController, which does the playing. Waking
// copies both lists into maps, so the lists must be filled before then; later changes to them are
// not seen. Each name-based call looks its clip up and passes it on only if one was found. The
// newest instance to wake replaces the one in _Instance.
void AppAudioController::awake() {
    engine::SceneManager::dontDestroyOnLoad(&gameObject());
    buildMap(audioClass, audioMaps);
    buildMap(bgmAudioClass, bgmAudioMaps);
    _Instance = this;
}

void AppAudioController::buildMap(const std::vector<AudioClass>& from, std::map<std::string, AudioClipRef>& to) {
    for (const AudioClass& c : from) {
        // emplace keeps the entry already there, so of two clips named "hit" the first in the list
        // is played and the second is only logged.
        if (!to.emplace(c.name, c.audioClip).second) engine::Log::warning("Duplicated audio name: " + c.name);
    }
}

AudioClipRef AppAudioController::lookup(const std::map<std::string, AudioClipRef>& map, const std::string& name,
                                        const char* what) {
    auto it = map.find(name);
    if (it == map.end()) {
        engine::Log::error(std::string("AppAudioController: no ") + what + " named \"" + name + "\"");
        return nullptr;
    }
    return it->second;
}

void AppAudioController::playBGM(const std::string& name, const std::string& name2) {
    // Both names are looked up before the test, so two missing names give two errors. With either
    // missing, the current music plays on.
    AudioClipRef intro = lookup(bgmAudioMaps, name, "music");
    AudioClipRef main = lookup(bgmAudioMaps, name2, "music");
    if (intro && main) AudioController::PlayMusic(intro, main);
}

void AppAudioController::playBGM(const std::string& name) {
    if (AudioClipRef clip = lookup(bgmAudioMaps, name, "music")) AudioController::PlayMusic(clip);
}

void AppAudioController::stopBGM() { AudioController::StopMusic(); }

void AppAudioController::playSFX(const std::string& name, engine::AudioSource* audioSource) {
    if (AudioClipRef clip = lookup(audioMaps, name, "sound")) AudioController::PlayOneShot(clip, audioSource);
}

void AppAudioController::FadeInLoopSFX(const std::string& name) {
    if (AudioClipRef clip = lookup(audioMaps, name, "sound")) AudioController::FadeInLoopSFX(clip);
}

void AppAudioController::FadeInLoopSFX(engine::AudioSource* audioS, const std::string& name) {
    if (AudioClipRef clip = lookup(audioMaps, name, "sound")) AudioController::FadeInLoopSFX(audioS, clip);
}

void AppAudioController::FadeOutLoopSFX() { AudioController::FadeOutLoopSFX(); }

void AppAudioController::FadeOutLoopSFX(engine::AudioSource* audioS) { AudioController::FadeOutLoopSFX(audioS); }

// Works through volumes and leaves the player's switches alone, so ReturnAudioSetting does not
// turn on music the player had switched off.
void AppAudioController::MuteAudioSetting() {
    AudioController::TempMuteBGM(true);
    AudioController::TempMuteSFX(true);
}

void AppAudioController::ReturnAudioSetting() {
    AudioController::TempMuteBGM(false);
    AudioController::TempMuteSFX(false);
}
