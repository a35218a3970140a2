// AudioController: the player of background music and sound effects, obeying the player's
// two switches (music on/off, sound on/off) kept in the settings store under "isMusicOn"
// and "isSoundOn" (1 on, 0 off, a missing key reads as 1, any other value counts as off).
// Beside the switches the player sets two levels, 0-100 %, under "musicLevel" and
// "soundLevel": the music level is the mixer's music bus (the stage's song, the song list's
// previews and the music here), the sound level its effects bus. A level of 0 is the switch
// off (a slider at 0 stores 0 under the switch key, above 0 stores 1); a switch that is on
// with no usable level plays at 100 %.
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

    // ---- the player's levels (the settings page's sliders) ----
    static constexpr const char* kMusicLevelKey = "musicLevel";
    static constexpr const char* kSoundLevelKey = "soundLevel";
    // 0-100: the stored level, 0 while the switch is off.
    static int MusicLevel();
    static int SoundLevel();
    // Store the level (clamped to 0-100) and the switch it implies, apply them, and raise
    // OnToggleMusic / OnToggleSFX.
    static void SetMusicLevel(int percent);
    static void SetSoundLevel(int percent);
    // Reads the switches and levels from the store and sets the mixer's buses: at start
    // (the boot scene) and whenever the controller starts.
    static void ApplyLevels();
    // The share of full volume a level plays at: the square of the level, which the ear
    // hears as an even step from one level to the next.
    static float levelGain(int percent);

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
