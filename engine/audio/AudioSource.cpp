// AudioSource: a component that turns its settings into mixer voices.
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Drives the shared mixer through one main voice and a ring of recent one-shot voices. Setters
// store a value for voices started later, then pass it to those already playing; the helper here
// skips one-shots that have ended. Both play calls go through startVoice, which replaces the main
// voice. While no main voice is active, setTime leaves its position in _startFrame, which the next
// successful start uses up.
template <class F>
void AudioSource::forEachOneShot(F f) {
    Mixer& m = Mixer::get();
    for (OneShot& s : _oneShots) {
        if (m.isActive(s.voice)) f(s);
    }
}

void AudioSource::setClip(std::shared_ptr<const AudioClip> clip) {
    if (clip == _clip) return;
    Mixer::get().stop(_voice);
    _voice = {};
    _clip = std::move(clip);
    // A start frame chosen for the old clip has no meaning in the new one.
    _startFrame = 0;
}

void AudioSource::setVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    Mixer& m = Mixer::get();
    m.setVolume(_voice, _volume);
    // The stored scale lets the product be rebuilt: a volume of 0.5 and a scale of 0.4 give 0.2.
    forEachOneShot([&](OneShot& s) { m.setVolume(s.voice, _volume * s.scale); });
}

void AudioSource::setMute(bool mute) {
    _mute = mute;
    Mixer& m = Mixer::get();
    m.setMute(_voice, mute);
    forEachOneShot([&](OneShot& s) { m.setMute(s.voice, mute); });
}

void AudioSource::setLoop(bool loop) {
    _loop = loop;
    Mixer::get().setLoop(_voice, loop);
}

void AudioSource::startVoice(int64_t start_dsp_frame) {
    Mixer& m = Mixer::get();
    m.stop(_voice);
    _voice = {};
    _paused = false;
    if (!_clip) return;
    VoiceStart start;
    start.volume = _volume;
    start.mute = _mute;
    start.loop = _loop;
    start.offset_frames = _startFrame;
    start.start_dsp_frame = start_dsp_frame;
    start.bus = _bus;
    _voice = m.play(_clip, start);
    _startFrame = 0;
}

// -1 lies before any buffer, so the voice starts with the next one mixed.
void AudioSource::play() { startVoice(-1); }

void AudioSource::playScheduled(double dsp_time) {
    startVoice(static_cast<int64_t>(std::llround(dsp_time * Mixer::kSampleRate)));
}

void AudioSource::stop() {
    Mixer& m = Mixer::get();
    m.stop(_voice);
    _voice = {};
    _paused = false;
    _startFrame = 0;
    forEachOneShot([&](OneShot& s) { m.stop(s.voice); });
}

void AudioSource::pause() {
    _paused = true;
    Mixer::get().setPaused(_voice, true);
}

void AudioSource::unPause() {
    _paused = false;
    Mixer::get().setPaused(_voice, false);
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volume_scale) {
    if (!clip) return;
    VoiceStart start;
    start.volume = _volume * std::clamp(volume_scale, 0.0f, 1.0f);
    start.mute = _mute;
    start.bus = _bus;
    VoiceHandle v = Mixer::get().play(std::move(clip), start);
    // A refused voice leaves the ring as it was, so no entry is lost to an empty handle.
    if (!v) return;
    _oneShots[_nextOneShot] = {v, std::clamp(volume_scale, 0.0f, 1.0f)};
    _nextOneShot = (_nextOneShot + 1) % _oneShots.size();
}

bool AudioSource::isPlaying() const {
    Mixer& m = Mixer::get();
    if (m.isActive(_voice) && !_paused) return true;
    return std::any_of(_oneShots.begin(), _oneShots.end(), [&](const OneShot& s) { return m.isActive(s.voice); });
}

double AudioSource::time() const {
    Mixer& m = Mixer::get();
    if (m.isActive(_voice)) return m.positionSeconds(_voice);
    return _clip ? static_cast<double>(_startFrame) / _clip->sampleRate() : 0.0;
}

void AudioSource::setTime(double seconds) {
    if (!_clip) return;
    // Half a second of a 44100 Hz clip becomes frame 22050.
    const auto frame = static_cast<int64_t>(std::max(0.0, seconds) * _clip->sampleRate());
    if (Mixer::get().isActive(_voice)) Mixer::get().seek(_voice, frame);
    else _startFrame = std::min(frame, _clip->frames());
}

}  // namespace engine
