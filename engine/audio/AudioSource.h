// An audio source: the component a scene object plays sounds through. It holds a clip,
// volume, mute and loop, plays the clip (now, or at a time of the audio clock), pauses,
// stops, seeks, and plays one-shot effects that follow its volume and mute while they
// last. Sound goes through the shared Mixer; a disabled or destroyed source goes quiet.
#pragma once

#include "engine/audio/Mixer.h"
#include "engine/core/Object.h"

#include <array>
#include <memory>

namespace engine {

class AudioSource : public Behaviour {
public:
    const std::shared_ptr<const AudioClip>& clip() const { return _clip; }
    // A new clip stops what the source was playing (its one-shots carry on).
    void setClip(std::shared_ptr<const AudioClip> clip);

    float volume() const { return _volume; }
    void setVolume(float volume);  // clamped to 0..1
    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool loop() const { return _loop; }
    void setLoop(bool loop);
    // The mixer bus the source plays on (effects unless set); takes effect at the next play.
    AudioBus bus() const { return _bus; }
    void setBus(AudioBus bus) { _bus = bus; }

    // Plays the clip from the start (from the set time when one was set while stopped).
    void play();
    // Plays the clip when the audio clock reaches dsp_time seconds (see Mixer::dspTime).
    void playScheduled(double dsp_time);
    // Stops the clip and the one-shots.
    void stop();
    void pause();
    void unPause();
    // Plays `clip` once at volume × volume_scale, beside whatever the source plays.
    void playOneShot(std::shared_ptr<const AudioClip> clip, float volume_scale = 1.0f);

    // The clip or a one-shot is playing (or scheduled) and not paused.
    bool isPlaying() const;
    // Position of the clip in seconds; setting it seeks.
    double time() const;
    void setTime(double seconds);

    VoiceHandle voice() const { return _voice; }

protected:
    void onDisable() override { stop(); }
    void onDestroy() override { stop(); }

private:
    struct OneShot {
        VoiceHandle voice;
        float scale = 1.0f;
    };
    void startVoice(int64_t start_dsp_frame);
    template <class F>
    void forEachOneShot(F f);

    std::shared_ptr<const AudioClip> _clip;
    float _volume = 1.0f;
    bool _mute = false;
    bool _loop = false;
    bool _paused = false;
    AudioBus _bus = AudioBus::Effects;
    int64_t _startFrame = 0;  // where the next play starts (a time set while stopped)
    VoiceHandle _voice;
    // The latest one-shots, which follow the source's volume and mute; older ones play out
    // untouched.
    std::array<OneShot, 8> _oneShots{};
    std::size_t _nextOneShot = 0;
};

}  // namespace engine
