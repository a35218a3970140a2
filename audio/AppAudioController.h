// AppAudioController: the app-level front of AudioController. It knows the clips by name
// (effects and music, each a list of AudioClass) and offers name-based calls, plus the
// temporary mute for the time an advert plays. It survives scene loads; the last one
// created is the instance. A name that is not in the lists is logged as an error and plays
// nothing. Main thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audio/AudioProfile.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

class AppAudioController : public engine::Behaviour {
public:
    std::vector<AudioClass> audioClass;     // effects
    std::vector<AudioClass> bgmAudioClass;  // music
    std::map<std::string, AudioClipRef> audioMaps;
    std::map<std::string, AudioClipRef> bgmAudioMaps;

    static inline engine::Handle<AppAudioController> _Instance;
    // The registered instance, or none.
    static AppAudioController* Instance() { return _Instance.get(); }

    void playBGM(const std::string& name, const std::string& name2);
    void playBGM(const std::string& name);
    void stopBGM();
    void playSFX(const std::string& name, engine::AudioSource* audioSource = nullptr);
    void FadeInLoopSFX(const std::string& name);
    void FadeInLoopSFX(engine::AudioSource* audioS, const std::string& name);
    void FadeOutLoopSFX();
    void FadeOutLoopSFX(engine::AudioSource* audioS);

    static void MuteAudioSetting();
    static void ReturnAudioSetting();
    // For the start and the end of an advert.
    void onAdsAudioStart() { MuteAudioSetting(); }
    void onAdsAudioFinish() { ReturnAudioSetting(); }

    // Kept for callers of the old interface; they do nothing.
    void addListener() {}
    void removeListener() {}
    void Destory() {}

protected:
    void awake() override;

private:
    static void buildMap(const std::vector<AudioClass>& from, std::map<std::string, AudioClipRef>& to);
    // The clip under name, or none with an error naming what was asked for.
    static AudioClipRef lookup(const std::map<std::string, AudioClipRef>& map, const std::string& name, const char* what);
};
