// AudioController: switches, music with an intro on the audio clock, one-shots, looping
// effect fades and the advert mute.
#include "audio/AudioController.h"

#include <algorithm>

#include "engine/audio/Mixer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/store/SettingsStore.h"

namespace {

using engine::AudioSource;
using SourceList = std::vector<engine::Handle<AudioSource>>;

// Volumes in the fades run between 0 and 1, so a step of 1.0 covers the whole range: a fade
// reaches its target in the first lateUpdate after it is queued. A smaller step would spread it
// over more frames, counted in frames and not in seconds.
constexpr float kFadeStepPerFrame = 1.0f;

engine::SettingsStore& settings() { return engine::SettingsStore::shared(); }

// Both callers in the fade methods rule out a null source first, since null would match an entry
// whose source is gone.
bool contains(const SourceList& list, const AudioSource* s) {
    return std::any_of(list.begin(), list.end(), [s](const auto& h) { return h.get() == s; });
}

void remove(SourceList& list, const AudioSource* s) {
    std::erase_if(list, [s](const auto& h) { return h.get() == s; });
}

// Lands on the target itself once it is within one step, never past it. From 0.3 towards 1.0 with
// a step of 0.25 gives 0.55, then 0.8, then exactly 1.0; stepFades compares volumes with != and
// relies on that exact landing.
float moveTowards(float from, float to, float maxStep) {
    if (std::abs(to - from) <= maxStep) return to;
    return from + (to > from ? maxStep : -maxStep);
}

}  // namespace

// ---------------------------------------------------------------- life

AudioController* AudioController::GetInstance() {
    // The controller is built on first use: awake() of the instantiated template sets _Instance,
    // which is why it is tested again afterwards. The result can still be null, so callers check
    // it.
    if (!_Instance) {
        engine::instantiate(audioPrefabPath);
        if (!_Instance) engine::Log::error("AudioController: the template \"" + audioPrefabPath + "\" gave no audio controller");
    }
    return _Instance.get();
}

void AudioController::awake() {
    // The search counts this object too, so more than one means another controller exists. The
    // newcomer returns before it touches _Instance or the shared tables.
    if (engine::findObjectsOfType<AudioController>().size() > 1) {
        engine::Log::warning("More than 1 audio manager, careless? Destroy.");
        engine::GameObject::destroy(&gameObject());
        return;
    }
    engine::SceneManager::dontDestroyOnLoad(&gameObject());
    _Instance = this;
    initialise();
}

void AudioController::initialise() {
    // The switches must be read before updateMusicAudioSource() below, which sets the mute from
    // IsMusicOn.
    ApplyLevels();
    addByName(musics, _dict_bgm, "bgm");
    addByName(SFXs, _dict_sfx, "sfx");
    updateMusicAudioSource();
}

void AudioController::addByName(const std::vector<AudioProfile>& from, std::map<std::string, AudioClipRef>& to,
                                const char* what) {
    for (std::size_t i = 0; i < from.size(); ++i) {
        // emplace keeps the entry already there, so with a repeated name the first clip wins and
        // the later one is only reported, with its index in the list.
        if (!to.emplace(from[i].name, from[i].clip).second)
            engine::Log::warning(std::string("Duplicated ") + what + ": " + from[i].name + "(" + std::to_string(i) + ")");
    }
}

void AudioController::onDestroy() {
    // Only the registered instance owns the shared tables; a rejected duplicate leaves them.
    if (_Instance.get() != this) return;
    _dict_bgm.clear();
    _dict_sfx.clear();
    list_fadingInAudioSource.clear();
    list_fadingOutAudioSource.clear();
}

void AudioController::update() {
    if (_Instance.get() != this) return;
    AudioSource* head = audioSource_music_head.get();
    AudioSource* music = audioSource_music.get();
    if (head && music) {
        // The intro source copies the main one every frame, so code that mutes or changes the
        // volume of audioSource_music alone also reaches the intro, at the next update.
        head->setMute(music->mute());
        head->setVolume(music->volume());
    }
}

void AudioController::lateUpdate() {
    if (_Instance.get() != this) return;
    stepFades(list_fadingInAudioSource, 1.0f);
    stepFades(list_fadingOutAudioSource, 0.0f);
}

void AudioController::stepFades(SourceList& list, float target) {
    // Walks from the back so that erasing an entry does not shift the ones still to be visited. An
    // entry leaves the list when its source is gone or already at the target, so a finished fade
    // is dropped one call after it lands.
    for (std::size_t i = list.size(); i-- > 0;) {
        AudioSource* s = list[i].get();
        if (s && s->volume() != target) s->setVolume(moveTowards(s->volume(), target, kFadeStepPerFrame));
        else list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---------------------------------------------------------------- music

void AudioController::PlayMusic(AudioClipRef ac, AudioClipRef ac2) {
    if (auto* i = GetInstance()) i->playMusic(std::move(ac), std::move(ac2));
}

void AudioController::playMusic(AudioClipRef ac, AudioClipRef ac2) {
    updateMusicAudioSource();
    // Both parts are scheduled on the audio clock, so the main part starts on the very
    // frame the intro ends.
    const double now = engine::Mixer::get().dspTime();
    if (AudioSource* head = audioSource_music_head.get()) {
        // Copied, not moved: the intro's length is still needed below to time the main part.
        head->setClip(ac);
        head->playScheduled(now);
    }
    if (AudioSource* music = audioSource_music.get()) {
        music->stop();
        music->setClip(std::move(ac2));
        // With now at 10.0 and an intro of 4.0 seconds, the main part is set for 14.0. Without an
        // intro clip it is set for now.
        music->playScheduled(now + (ac ? ac->length() : 0.0));
    }
}

void AudioController::PlayMusic(AudioClipRef ac) {
    if (auto* i = GetInstance()) i->playMusic(std::move(ac));
}

void AudioController::playMusic(AudioClipRef ac) {
    updateMusicAudioSource();
    // Stops an intro left from a two-part call, which would otherwise sound over the new clip.
    if (AudioSource* head = audioSource_music_head.get()) head->stop();
    if (AudioSource* music = audioSource_music.get()) {
        music->setClip(std::move(ac));
        music->play();
    }
}

void AudioController::StopMusic() {
    if (auto* i = GetInstance()) i->stopMusic();
}

void AudioController::stopMusic() {
    if (AudioSource* music = audioSource_music.get()) music->stop();
    if (AudioSource* head = audioSource_music_head.get()) head->stop();
}

// ---------------------------------------------------------------- switches

void AudioController::ToggleMusic() {
    // Passing the current state flips it: music that is on gets muted, music that is off gets
    // unmuted. MuteMusic itself raises no event, so listeners hear of the change from here.
    MuteMusic(IsMusicOn);
    OnToggleMusic.raise();
}

void AudioController::MuteMusic(bool f) {
    settings().setInt("isMusicOn", f ? 0 : 1);
    // Must come before the bus volume is set, because MusicLevel() gives 0 or the stored level
    // according to this flag. The stored level is not touched, so unmuting brings it back.
    IsMusicOn = !f;
    engine::Mixer::get().setBusVolume(engine::AudioBus::Music, levelGain(MusicLevel()));
    if (auto* i = GetInstance()) i->updateMusicAudioSource();
}

void AudioController::ToggleSFX() {
    settings().setInt("isSoundOn", IsSoundOn ? 0 : 1);
    IsSoundOn = !IsSoundOn;
    engine::Mixer::get().setBusVolume(engine::AudioBus::Effects, levelGain(SoundLevel()));
    OnToggleSFX.raise();
}

void AudioController::TurnSoundOn() { settings().setInt("isSoundOn", 1); }
void AudioController::TurnSoundOff() { settings().setInt("isSoundOn", 0); }

// Sets the main source only; update() passes the mute on to the intro.
void AudioController::updateMusicAudioSource() {
    if (AudioSource* music = audioSource_music.get()) music->setMute(!IsMusicOn);
}

void AudioController::updateSFXAudioSource() {
    if (AudioSource* sfx = audioSource_SFX.get()) sfx->setMute(!IsSoundOn);
}

// The advert mute holds the buses silent rather than changing their volumes, so letting go
// gives back the player's own levels, whatever they are.
void AudioController::TempMuteBGM(bool b) {
    engine::Mixer::get().setBusHeld(engine::AudioBus::Music, b);
    auto* i = GetInstance();
    if (AudioSource* music = i ? i->audioSource_music.get() : nullptr) music->setVolume(b ? 0.0f : kMusicVolume);
}

void AudioController::TempMuteSFX(bool b) {
    engine::Mixer::get().setBusHeld(engine::AudioBus::Effects, b);
    auto* i = GetInstance();
    if (AudioSource* sfx = i ? i->audioSource_SFX.get() : nullptr) sfx->setVolume(b ? 0.0f : kSFXVolume);
}

// ---------------------------------------------------------------- levels

namespace {

// A stored level, or full volume when the key is missing or holds something unusable.
int storedLevel(const char* key) {
    const int level = settings().getInt(key, 100);
    // A stored 0 counts as unusable too. After SetMusicLevel(0) the switch is off; switching music
    // back on with ToggleMusic then gives 100, not silence.
    return level >= 1 && level <= 100 ? level : 100;
}

}  // namespace

int AudioController::MusicLevel() { return IsMusicOn ? storedLevel(kMusicLevelKey) : 0; }

int AudioController::SoundLevel() { return IsSoundOn ? storedLevel(kSoundLevelKey) : 0; }

float AudioController::levelGain(int percent) {
    const float share = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    return share * share;
}

void AudioController::SetMusicLevel(int percent) {
    percent = std::clamp(percent, 0, 100);
    settings().setInt(kMusicLevelKey, percent);
    // The level drives the switch as well: 0 turns music off, anything above turns it on.
    settings().setInt("isMusicOn", percent > 0 ? 1 : 0);
    IsMusicOn = percent > 0;
    engine::Mixer::get().setBusVolume(engine::AudioBus::Music, levelGain(percent));
    // Uses _Instance directly, so setting a level does not build a controller. One built later
    // reads the stored values in ApplyLevels().
    if (auto* i = _Instance.get()) i->updateMusicAudioSource();
    OnToggleMusic.raise();
}

void AudioController::SetSoundLevel(int percent) {
    percent = std::clamp(percent, 0, 100);
    settings().setInt(kSoundLevelKey, percent);
    settings().setInt("isSoundOn", percent > 0 ? 1 : 0);
    IsSoundOn = percent > 0;
    engine::Mixer::get().setBusVolume(engine::AudioBus::Effects, levelGain(percent));
    if (auto* i = _Instance.get()) i->updateSFXAudioSource();
    // Raised last, so listeners find the setting, the flag and the bus already updated.
    OnToggleSFX.raise();
}

void AudioController::ApplyLevels() {
    // A missing key means on; a stored value other than 1 means off. Both flags are set before the
    // bus volumes, which depend on them.
    IsMusicOn = settings().getInt("isMusicOn", 1) == 1;
    IsSoundOn = settings().getInt("isSoundOn", 1) == 1;
    engine::Mixer::get().setBusVolume(engine::AudioBus::Music, levelGain(MusicLevel()));
    engine::Mixer::get().setBusVolume(engine::AudioBus::Effects, levelGain(SoundLevel()));
}

// ---------------------------------------------------------------- effects

void AudioController::PlayOneShot(AudioClipRef ac, AudioSource* audioSource) {
    if (auto* i = GetInstance()) i->playOneShot(std::move(ac), audioSource);
}

void AudioController::playOneShot(AudioClipRef ac, AudioSource* audioSource) {
    updateSFXAudioSource();
    AudioSource* sfx = audioSource_SFX.get();
    // The controller's effect source is required even when the caller brings its own, because its
    // mute state is copied to that one.
    if (!ac || !sfx) {
        engine::Log::warning(!ac ? "AudioController: no clip to play" : "AudioController: no effect source");
        return;
    }
    if (audioSource) {
        audioSource->setMute(sfx->mute());
        audioSource->playOneShot(std::move(ac));
    } else {
        sfx->playOneShot(std::move(ac));
    }
}

void AudioController::FadeInLoopSFX(AudioClipRef ac) {
    if (auto* i = GetInstance()) i->fadeInLoopSFX(i->audioSource_SFX_loop.get(), std::move(ac));
}

void AudioController::FadeInLoopSFX(AudioSource* audioS, AudioClipRef ac) {
    if (auto* i = GetInstance()) i->fadeInLoopSFX(audioS, std::move(ac));
}

void AudioController::fadeInLoopSFX(AudioSource* audioS, AudioClipRef ac) {
    updateSFXAudioSource();
    if (!audioS) {
        engine::Log::warning("AudioController: no source to fade in");
        return;
    }
    // A source still fading in keeps its current clip, and the new one is ignored.
    if (contains(list_fadingInAudioSource, audioS)) return;
    // A source may be in one fade list only; in both, lateUpdate() would pull its volume up and
    // down in the same frame.
    remove(list_fadingOutAudioSource, audioS);
    list_fadingInAudioSource.emplace_back(audioS);
    if (AudioSource* sfx = audioSource_SFX.get()) audioS->setMute(sfx->mute());
    audioS->setClip(std::move(ac));
    // Silent before play(), so the loop starts at 0 and stepFades() raises it.
    audioS->setVolume(0.0f);
    audioS->setLoop(true);
    audioS->play();
}

void AudioController::FadeOutLoopSFX() {
    if (auto* i = GetInstance()) i->fadeOutLoopSFX(i->audioSource_SFX_loop.get());
}

void AudioController::FadeOutLoopSFX(AudioSource* audioS) {
    if (auto* i = GetInstance()) i->fadeOutLoopSFX(audioS);
}

void AudioController::fadeOutLoopSFX(AudioSource* audioS) {
    updateSFXAudioSource();
    // A repeated request changes nothing, and a null source is passed over without the warning
    // that fadeInLoopSFX gives.
    if (!audioS || contains(list_fadingOutAudioSource, audioS)) return;
    remove(list_fadingInAudioSource, audioS);
    list_fadingOutAudioSource.emplace_back(audioS);
}
