// AudioController: the player of background music and sound effects, obeying the player's
// two switches (music on/off, sound on/off) kept in the settings store under "isMusicOn"
// and "isSoundOn" (1 on, 0 off, a missing key reads as 1, any other value counts as off).
// One instance survives scene loads; it owns four audio sources (an optional intro source
// for music, the music, one-shot effects, and a default looping-effect source), plays music
// with a gapless intro on the audio clock, plays one-shots, fades looping effects in and out
// and mutes for adverts. Static operations act on the registered instance; GetInstance()
// builds it from the template "prefab/audioController" when there is none. Main thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audio/AudioProfile.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

class AudioController : public engine::Behaviour {
public:
    static inline engine::Event<> OnToggleMusic;
    static inline engine::Event<> OnToggleSFX;
    static inline bool IsMusicOn = true;
    static inline bool IsSoundOn = true;
    static inline std::string audioPrefabPath = "prefab/audioController";

    // The music and effect sources rest at these volumes; the advert mute returns to them.
    static constexpr float kMusicVolume = 0.5f;
    static constexpr float kSFXVolume = 1.0f;

    engine::Handle<engine::AudioSource> audioSource_music_head;  // optional: a music's intro
    engine::Handle<engine::AudioSource> audioSource_music;
    engine::Handle<engine::AudioSource> audioSource_SFX;
    engine::Handle<engine::AudioSource> audioSource_SFX_loop;
    std::vector<AudioProfile> musics;
    std::vector<AudioProfile> SFXs;

    static inline std::map<std::string, AudioClipRef> _dict_bgm;
    static inline std::map<std::string, AudioClipRef> _dict_sfx;
    static inline engine::Handle<AudioController> _Instance;
    static inline std::vector<engine::Handle<engine::AudioSource>> list_fadingInAudioSource;
    static inline std::vector<engine::Handle<engine::AudioSource>> list_fadingOutAudioSource;

    // The registered instance, built from the template when none is alive (none when the
    // template is missing; that is logged).
    static AudioController* GetInstance();

    static void PlayMusic(AudioClipRef ac, AudioClipRef ac2);
    void playMusic(AudioClipRef ac, AudioClipRef ac2);
    static void PlayMusic(AudioClipRef ac);
    void playMusic(AudioClipRef ac);
    static void StopMusic();
    void stopMusic();

    static void ToggleMusic();
    static void MuteMusic(bool f);
    static void ToggleSFX();
    // Settings writes only: they take effect at the next start.
    static void TurnSoundOn();
    static void TurnSoundOff();

    static void PlayOneShot(AudioClipRef ac, engine::AudioSource* audioSource = nullptr);
    void playOneShot(AudioClipRef ac, engine::AudioSource* audioSource = nullptr);

    static void FadeInLoopSFX(AudioClipRef ac);
    static void FadeInLoopSFX(engine::AudioSource* audioS, AudioClipRef ac);
    void fadeInLoopSFX(engine::AudioSource* audioS, AudioClipRef ac);
    static void FadeOutLoopSFX();
    static void FadeOutLoopSFX(engine::AudioSource* audioS);
    void fadeOutLoopSFX(engine::AudioSource* audioS);

    static void TempMuteBGM(bool b);
    static void TempMuteSFX(bool b);

    void updateMusicAudioSource();
    void updateSFXAudioSource();

protected:
    void awake() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void initialise();
    static void addByName(const std::vector<AudioProfile>& from, std::map<std::string, AudioClipRef>& to,
                          const char* what);
    static void stepFades(std::vector<engine::Handle<engine::AudioSource>>& list, float target);
};
