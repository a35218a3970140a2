// The mixer's implementation. Sections: slot and voice state · main-thread voice calls ·
// the audio thread (sync, mix, publish) · positions · modes and the device · loads.
#include "engine/audio/Mixer.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Mixes a fixed set of voices into stereo float, with atomics rather than locks between the main
// thread and the audio thread. play() fills a free slot and publishes a new generation; the next
// render() adopts it in syncSlot, adds its sound in mixVoice and publishes a position segment.
// When the voice ends, retiredGen lets reclaimEnded free the clip. SDL's callback drives render()
// in Device mode, advanceFrame in the Headless and NoDevice modes. A worker thread loads clips
// under _loadMutex, and advanceFrame hands the results to their callbacks.
constexpr int64_t kTicksPerFrame = Mixer::kSampleRate;  // a position tick is 1/48000 source frame
constexpr int64_t kOpenEnd = std::numeric_limits<int64_t>::max();
// A seek packs a 24-bit sequence number above a 40-bit source frame in one atomic word, so the
// audio thread can't see a new number with an old frame.
constexpr int kSeekSeqBits = 24;
constexpr uint64_t kSeekFrameMask = (uint64_t{1} << 40) - 1;
constexpr float kSampleScale = 1.0f / 32768.0f;

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t seekSeqOf(uint64_t request) { return static_cast<uint32_t>(request >> 40); }
// Wraps within 24 bits: 16777215 is followed by 0. Numbers are compared for inequality, not order,
// so the wrap needs no special case.
uint32_t nextSeekSeq(uint32_t seq) { return (seq + 1) & ((1u << kSeekSeqBits) - 1); }

}  // namespace

// ---------------------------------------------------------------- slot and voice state

// Shared between the main thread and the audio thread; see the header's Threading notes.
struct Mixer::Slot {
    // main → audio: start parameters, made visible by the release store of startGen
    std::atomic<const AudioClip*> clip{nullptr};
    std::atomic<int64_t> offsetFrames{0};
    std::atomic<int64_t> startDsp{-1};
    // The slot's seek number at the start. A request left by the slot's previous voice carries
    // this same number, so the new voice ignores it.
    std::atomic<uint32_t> startSeekSeq{0};
    std::atomic<uint32_t> startGen{0};
    // Names the voice by generation, so a stop left from an earlier voice can't end the slot's
    // next one.
    std::atomic<uint32_t> stopGen{0};
    // main → audio: live controls, latest value wins
    std::atomic<float> volume{1.0f};
    std::atomic<bool> mute{false};
    std::atomic<bool> loop{false};
    std::atomic<bool> paused{false};
    std::atomic<uint8_t> bus{0};
    std::atomic<uint64_t> seekRequest{0};  // sequence << 40 | source frame
    // audio → main
    std::atomic<uint32_t> retiredGen{0};
    // Odd while the audio thread writes, even when the fields below belong together.
    std::atomic<uint32_t> snapSeq{0};  // seqlock over the snap* fields
    std::atomic<uint32_t> snapGen{0};
    std::atomic<uint32_t> snapSeekSeq{0};
    std::atomic<int64_t> snapSegStartDsp{0};
    std::atomic<int64_t> snapSegStartTicks{0};
    std::atomic<int64_t> snapSegEndDsp{kOpenEnd};
    // main thread only
    std::shared_ptr<const AudioClip> owner;
    // Stays set after the voice ends; owner is what tells whether the slot is taken.
    uint32_t gen = 0;
    uint32_t seekSeq = 0;
    int64_t seekFrame = 0;
    int64_t startFrame = 0;
    int rate = kSampleRate;
    int64_t lengthFrames = 0;
    bool looping = false;
    bool stopRequested = false;
};

// The audio thread's own state of a voice.
struct Mixer::Voice {
    const AudioClip* clip = nullptr;
    uint32_t gen = 0;  // last adopted generation
    bool active = false;
    bool started = false;
    // True while each mixed frame moves the position; false before the start, during a pause and
    // after retirement.
    bool advancing = false;
    bool touched = false;  // publish after this buffer
    int64_t startDsp = -1;
    int64_t idx = 0;   // source frame
    int64_t frac = 0;  // ticks past idx, 0 .. kTicksPerFrame-1
    float gain = 0.0f;
    uint32_t seekSeq = 0;
    // A segment is a stretch of steady playback: at clock frame d, up to segEndDsp, the position
    // in ticks is segStartTicks + (d - segStartDsp) × clip rate. The main thread can work out a
    // position from this without an update per buffer.
    int64_t segStartDsp = 0;
    int64_t segStartTicks = 0;
    int64_t segEndDsp = kOpenEnd;

    int64_t ticks() const { return idx * kTicksPerFrame + frac; }
    // Needed wherever the clock and the position stop following the old segment: a start, a seek,
    // a loop's wrap, a resume. idx and frac must already hold the new position, since ticks()
    // reads them.
    void beginSegment(int64_t dsp) {
        segStartDsp = dsp;
        segStartTicks = ticks();
        segEndDsp = kOpenEnd;
        touched = true;
    }
};

Mixer& Mixer::get() {
    static Mixer mixer;
    return mixer;
}

Mixer::~Mixer() {
    // Process exit: no logging here, the log may already be gone.
    if (_device) SDL_CloseAudioDevice(_device);
    _device = 0;
    // Destroying a std::thread that is still joinable terminates the process, so the worker is
    // joined before the members go.
    stopWorker();
}

// ---------------------------------------------------------------- main-thread voice calls

Mixer::Slot* Mixer::live(VoiceHandle v) {
    if (!_slots || !v || v.slot >= kMaxVoices) return nullptr;
    Slot& s = (*_slots)[v.slot];
    // A handle to a reused slot fails the generation check. An ended voice still passes until
    // reclaimEnded drops its owner, so its last position stays readable until then.
    return (s.gen == v.generation && s.owner) ? &s : nullptr;
}

const Mixer::Slot* Mixer::live(VoiceHandle v) const { return const_cast<Mixer*>(this)->live(v); }

VoiceHandle Mixer::play(std::shared_ptr<const AudioClip> clip, const VoiceStart& start) {
    if (_mode == MixerMode::Closed || !_slots) {
        Log::warning("Mixer: audio is not open; " + (clip ? clip->name() : std::string("a clip")) + " not played");
        return {};
    }
    // Wrapping and the modulo in positionFrames need a length of at least one frame.
    if (!clip || clip->frames() == 0) {
        Log::warning("Mixer: play without a clip");
        return {};
    }
    // Voices that have ended give up their slots first, so they don't count towards the limit.
    reclaimEnded();
    int index = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!(*_slots)[i].owner) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        Log::warning("Mixer: all " + std::to_string(kMaxVoices) + " voices are busy; " + clip->name() + " not played");
        return {};
    }
    Slot& s = (*_slots)[index];
    // Generations are unique for the process, so a handle kept across a close and reopen
    // can never reach a newer voice.
    if (++_nextGeneration == 0) ++_nextGeneration;
    s.gen = _nextGeneration;
    s.owner = clip;
    s.rate = clip->sampleRate();
    s.lengthFrames = clip->frames();
    s.looping = start.loop;
    s.stopRequested = false;
    // An offset equal to the length is allowed: a looping voice wraps to frame 0, any other ends
    // without sounding.
    s.startFrame = std::clamp<int64_t>(start.offset_frames, 0, clip->frames());
    // Relaxed order is enough for these stores because the release store of startGen publishes
    // them together. That store must stay last, or the audio thread could adopt the voice with its
    // predecessor's clip or offset.
    s.clip.store(clip.get(), std::memory_order_relaxed);
    s.offsetFrames.store(s.startFrame, std::memory_order_relaxed);
    s.startDsp.store(start.start_dsp_frame, std::memory_order_relaxed);
    s.startSeekSeq.store(s.seekSeq, std::memory_order_relaxed);
    s.volume.store(std::clamp(start.volume, 0.0f, 1.0f), std::memory_order_relaxed);
    s.mute.store(start.mute, std::memory_order_relaxed);
    s.loop.store(start.loop, std::memory_order_relaxed);
    s.paused.store(start.paused, std::memory_order_relaxed);
    s.bus.store(static_cast<uint8_t>(start.bus), std::memory_order_relaxed);
    s.startGen.store(s.gen, std::memory_order_release);
    return {static_cast<uint32_t>(index), s.gen};
}

void Mixer::stop(VoiceHandle v) {
    if (Slot* s = live(v); s && !s->stopRequested) {
        // isActive turns false at once, but the slot stays taken until the audio thread retires
        // the voice, since it may be reading the samples at this moment.
        s->stopRequested = true;
        s->stopGen.store(v.generation, std::memory_order_release);
    }
}

void Mixer::setVolume(VoiceHandle v, float volume) {
    if (Slot* s = live(v)) s->volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

void Mixer::setMute(VoiceHandle v, bool mute) {
    if (Slot* s = live(v)) s->mute.store(mute, std::memory_order_relaxed);
}

void Mixer::setLoop(VoiceHandle v, bool loop) {
    if (Slot* s = live(v)) {
        // The main thread's own copy, by which positionFrames decides between wrapping and
        // stopping at the end.
        s->looping = loop;
        s->loop.store(loop, std::memory_order_relaxed);
    }
}

void Mixer::setPaused(VoiceHandle v, bool paused) {
    if (Slot* s = live(v)) s->paused.store(paused, std::memory_order_relaxed);
}

void Mixer::seek(VoiceHandle v, int64_t source_frame) {
    Slot* s = live(v);
    if (!s) return;
    s->seekFrame = std::clamp<int64_t>(source_frame, 0, s->lengthFrames);
    // Of two seeks made between buffers, the audio thread sees the later one. Number 2 with frame
    // 100 is stored as (2 << 40) + 100.
    s->seekSeq = nextSeekSeq(s->seekSeq);
    s->seekRequest.store((uint64_t{s->seekSeq} << 40) | (static_cast<uint64_t>(s->seekFrame) & kSeekFrameMask),
                         std::memory_order_release);
}

void Mixer::setBusVolume(AudioBus bus, float volume) {
    _buses[static_cast<int>(bus)].volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
}

float Mixer::busVolume(AudioBus bus) const {
    return _buses[static_cast<int>(bus)].volume.load(std::memory_order_relaxed);
}

void Mixer::setBusHeld(AudioBus bus, bool held) {
    _buses[static_cast<int>(bus)].held.store(held, std::memory_order_relaxed);
}

bool Mixer::busHeld(AudioBus bus) const { return _buses[static_cast<int>(bus)].held.load(std::memory_order_relaxed); }

float Mixer::busGain(uint8_t bus) const {
    // An unknown bus number falls back to bus 0. A held bus has a gain of 0, but its voices keep
    // advancing and its volume is remembered.
    const Bus& b = _buses[bus < kAudioBuses ? bus : 0];
    return b.held.load(std::memory_order_relaxed) ? 0.0f : b.volume.load(std::memory_order_relaxed);
}

bool Mixer::isActive(VoiceHandle v) const {
    const Slot* s = live(v);
    // Voices that are paused, scheduled or not yet picked up by the audio thread count as active
    // too.
    return s && !s->stopRequested && s->retiredGen.load(std::memory_order_acquire) != v.generation;
}

std::shared_ptr<const AudioClip> Mixer::clipOf(VoiceHandle v) const {
    const Slot* s = live(v);
    return s ? s->owner : nullptr;
}

int Mixer::activeVoices() const {
    if (!_slots) return 0;
    int n = 0;
    for (int i = 0; i < kMaxVoices; ++i) {
        const Slot& s = (*_slots)[i];
        if (isActive({static_cast<uint32_t>(i), s.gen})) ++n;
    }
    return n;
}

// Frees the clips of voices the audio thread has retired. Main thread.
void Mixer::reclaimEnded() {
    if (!_slots) return;
    for (Slot& s : *_slots) {
        // Waiting for the matching generation keeps the samples alive while they may still be
        // mixed, and resetting here keeps the slot's release of the clip off the audio thread.
        if (s.owner && s.retiredGen.load(std::memory_order_acquire) == s.gen) s.owner.reset();
    }
}

// ---------------------------------------------------------------- the audio thread

// Applies what the main thread asked of slot `index` since the last buffer.
void Mixer::syncSlot(int index, int64_t dsp_start) {
    Slot& s = (*_slots)[index];
    Voice& v = (*_voices)[index];
    // The acquire pairs with the release in play(), so the parameters read below are the ones
    // written for this generation.
    const uint32_t gen = s.startGen.load(std::memory_order_acquire);
    if (gen != v.gen) {
        v = Voice{};
        v.gen = gen;
        v.active = true;
        v.clip = s.clip.load(std::memory_order_relaxed);
        v.idx = s.offsetFrames.load(std::memory_order_relaxed);
        v.startDsp = s.startDsp.load(std::memory_order_relaxed);
        v.seekSeq = s.startSeekSeq.load(std::memory_order_relaxed);
        // Beginning at the target gain means the ramp in mixVoice adds no fade-in to a new voice.
        v.gain = s.mute.load(std::memory_order_relaxed)
                     ? 0.0f
                     : s.volume.load(std::memory_order_relaxed) * busGain(s.bus.load(std::memory_order_relaxed));
        // An immediate start (-1) begins its segment with this buffer. A scheduled one begins it
        // at its later time and reads as its start position until then.
        v.segStartDsp = std::max(v.startDsp, dsp_start);
        v.segStartTicks = v.ticks();
        v.touched = true;
    }
    if (!v.active) return;
    const uint64_t request = s.seekRequest.load(std::memory_order_acquire);
    if (seekSeqOf(request) != v.seekSeq) {
        // Remembering the number makes a request apply once, although it stays in the slot.
        v.seekSeq = seekSeqOf(request);
        v.idx = std::min<int64_t>(static_cast<int64_t>(request & kSeekFrameMask), v.clip->frames());
        v.frac = 0;
        if (v.started) v.beginSegment(dsp_start);
        else v.segStartTicks = v.ticks();
        v.touched = true;
    }
    // Tested after the start, so a voice both started and stopped between two buffers is adopted
    // and retired here unheard, and its slot becomes free.
    if (s.stopGen.load(std::memory_order_acquire) == v.gen) {
        if (v.advancing) v.segEndDsp = dsp_start;
        retire(index);
    }
}

// Marks the voice finished and tells the main thread it may free the clip.
void Mixer::retire(int index) {
    Voice& v = (*_voices)[index];
    v.active = false;
    v.advancing = false;
    // The last segment is published before retiredGen. After that store the main thread may free
    // the clip, so the voice must not touch it again.
    publishSlot(index);
    (*_slots)[index].retiredGen.store(v.gen, std::memory_order_release);
}

// Adds one voice into `out`. Never allocates, never waits.
void Mixer::mixVoice(int index, float* out, int frames, int64_t dsp_start) {
    Slot& s = (*_slots)[index];
    Voice& v = (*_voices)[index];
    if (!v.active) return;
    if (s.paused.load(std::memory_order_relaxed)) {
        if (v.advancing) {
            // Ending the segment at this buffer's first frame stops the computed position there.
            v.segEndDsp = dsp_start;
            v.advancing = false;
            v.touched = true;
        } else if (!v.started && v.segEndDsp == kOpenEnd) {
            // Paused before its first buffer: it stands at its start until it plays.
            v.segEndDsp = v.segStartDsp;
            v.touched = true;
        }
        return;
    }
    int first = 0;
    if (!v.started) {
        if (v.startDsp >= dsp_start + frames) return;  // scheduled for a later buffer
        // With a buffer starting at 4800 and a start at 5000, the first 200 frames stay silent. A
        // start time already past gives 0, and the clip plays from its start position without
        // skipping.
        first = static_cast<int>(std::max<int64_t>(0, v.startDsp - dsp_start));
        v.started = true;
        v.advancing = true;
        v.beginSegment(dsp_start + first);
        v.touched = true;
    } else if (!v.advancing) {  // resumed after a pause
        v.advancing = true;
        v.beginSegment(dsp_start);
        v.touched = true;
    }

    const AudioClip& clip = *v.clip;
    const int16_t* pcm = clip.samples();
    const int64_t length = clip.frames();
    // Each output frame advances the position by the clip's rate in ticks. Whole numbers keep this
    // from drifting: at 44100 Hz, 48000 output frames move exactly 44100 source frames.
    const int64_t step = clip.sampleRate();
    const bool loop = s.loop.load(std::memory_order_relaxed);
    const float target = s.mute.load(std::memory_order_relaxed)
                             ? 0.0f
                             : s.volume.load(std::memory_order_relaxed) * busGain(s.bus.load(std::memory_order_relaxed));
    const int span = frames - first;
    if (!pcm && !loop) {
        // A length-only clip: the same steps as the loop below, without the sound. Output
        // frame k of this buffer (counted from `first`) starts at ticks + k·step; the voice
        // ends at the first k whose start lies at or past the clip's end.
        const int64_t ticks = v.ticks(), endTicks = length * kTicksPerFrame;
        // Rounds up to the first output frame at or past the end. 100 source frames at 44100 Hz
        // are 4800000 ticks, or 108.84 steps, so toEnd is 109.
        const int64_t toEnd = ticks >= endTicks ? 0 : (endTicks - ticks + step - 1) / step;
        const int64_t advanced = std::min<int64_t>(toEnd, span);
        const int64_t now = ticks + advanced * step;
        v.idx = now / kTicksPerFrame;
        v.frac = now % kTicksPerFrame;
        v.gain = target;
        // Equality counts as an end, so a clip finishing exactly with the buffer retires now, as
        // it does in the sounding path.
        if (toEnd <= span) {
            v.segEndDsp = dsp_start + first + toEnd;
            retire(index);
        }
        return;
    }
    if (!pcm) {  // a looping length-only clip: the loop below, silent
        for (int i = first; i < frames; ++i) {
            if (v.idx >= length) {
                v.idx = 0;
                v.frac = 0;
                v.beginSegment(dsp_start + i);
            }
            v.frac += step;
            while (v.frac >= kTicksPerFrame) {
                v.frac -= kTicksPerFrame;
                ++v.idx;
            }
        }
        v.gain = target;
        return;
    }
    // A change of volume ramps over the buffer instead of clicking.
    const float gainStep = (target - v.gain) / static_cast<float>(std::max(span, 1));
    float gain = v.gain;
    bool ended = false;

    for (int i = first; i < frames; ++i) {
        if (v.idx >= length) {
            if (!loop) {
                v.segEndDsp = dsp_start + i;
                ended = true;
                break;
            }
            v.idx = 0;
            v.frac = 0;
            // A clip shorter than the buffer can wrap several times; each wrap replaces the
            // segment, and the last one is published.
            v.beginSegment(dsp_start + i);
        }
        gain += gainStep;
        // Samples are interleaved left and right, so source frame idx starts at element idx × 2.
        const int16_t* a = pcm + v.idx * 2;
        float left = a[0], right = a[1];
        if (v.frac != 0) {  // between two source frames: interpolate linearly
            // The last source frame blends into the first when looping, and otherwise into itself,
            // so nothing past the end is read.
            const int64_t nextIdx = v.idx + 1 < length ? v.idx + 1 : (loop ? 0 : v.idx);
            const int16_t* b = pcm + nextIdx * 2;
            const float t = static_cast<float>(v.frac) / kTicksPerFrame;
            left += (b[0] - left) * t;
            right += (b[1] - right) * t;
        }
        // Adds to what earlier voices left; a sum may pass 1 here and is clamped in render() after
        // all voices are in.
        out[i * 2] += left * kSampleScale * gain;
        out[i * 2 + 1] += right * kSampleScale * gain;
        v.frac += step;
        // A loop, because a clip rate above 48000 can cross several source frames at once: 96000
        // crosses two per output frame.
        while (v.frac >= kTicksPerFrame) {
            v.frac -= kTicksPerFrame;
            ++v.idx;
        }
    }
    // Catches a clip that ran out on the buffer's last output frame, so it doesn't hold its slot
    // for another buffer.
    if (!ended && v.idx >= length && !loop) {
        v.segEndDsp = dsp_start + frames;
        ended = true;
    }
    v.gain = target;
    if (ended) retire(index);
}

// Seqlock write of the voice's position segment: the audio thread is the only writer.
void Mixer::publishSlot(int index) {
    Slot& s = (*_slots)[index];
    Voice& v = (*_voices)[index];
    // The odd number goes out before the fields and the even one after them, so a reader that
    // overlaps the write sees an odd or changed number and retries. The fence keeps the fields
    // from becoming visible ahead of the odd number.
    const uint32_t seq = s.snapSeq.load(std::memory_order_relaxed);
    s.snapSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    s.snapGen.store(v.gen, std::memory_order_relaxed);
    s.snapSeekSeq.store(v.seekSeq, std::memory_order_relaxed);
    s.snapSegStartDsp.store(v.segStartDsp, std::memory_order_relaxed);
    s.snapSegStartTicks.store(v.segStartTicks, std::memory_order_relaxed);
    s.snapSegEndDsp.store(v.segEndDsp, std::memory_order_relaxed);
    s.snapSeq.store(seq + 2, std::memory_order_release);
    v.touched = false;
}

void Mixer::render(float* out, int frames) {
    std::fill(out, out + static_cast<std::size_t>(frames) * kChannels, 0.0f);
    if (!_slots) return;
    const int64_t dspStart = _dspFrames;
    // Starts, seeks and stops are applied to all slots before mixing, against the same clock
    // frame.
    for (int i = 0; i < kMaxVoices; ++i) syncSlot(i, dspStart);
    bool sounding = false;  // silence (length-only clips, pauses) needs no clamping
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = (*_voices)[i];
        sounding = sounding || (v.active && v.clip->samples() != nullptr);
        mixVoice(i, out, frames, dspStart);
    }
    if (sounding)
        for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // Ended voices were already published by retire(). A voice whose segment is unchanged needs
    // nothing, since its position follows from the clock.
    for (int i = 0; i < kMaxVoices; ++i) {
        if ((*_voices)[i].touched && (*_voices)[i].active) publishSlot(i);
    }
    _dspFrames += frames;
    const uint32_t seq = _published.seq.load(std::memory_order_relaxed);
    _published.seq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    // The time stamp and the clock's end must be read as a pair: an old stamp with a new end would
    // make the heard time jump ahead.
    _published.bufferTimeNs.store(steadyNowNs(), std::memory_order_relaxed);
    _published.dspEnd.store(_dspFrames, std::memory_order_relaxed);
    _published.seq.store(seq + 2, std::memory_order_release);
}

void Mixer::deviceCallback(void* self, uint8_t* stream, int len) {
    // SDL passes a length in bytes: 4096 bytes are 512 stereo frames of 8 bytes.
    static_cast<Mixer*>(self)->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * kChannels));
}

// ---------------------------------------------------------------- positions

double Mixer::heardDspFrame() const {
    int64_t dspEnd = 0, timeNs = 0;
    for (;;) {
        const uint32_t before = _published.seq.load(std::memory_order_acquire);
        dspEnd = _published.dspEnd.load(std::memory_order_relaxed);
        timeNs = _published.bufferTimeNs.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!(before & 1) && _published.seq.load(std::memory_order_relaxed) == before) break;
    }
    // With no device latency to subtract, a frame counts as heard once it is mixed.
    if (_mode != MixerMode::Device) return static_cast<double>(dspEnd);
    const double elapsed = static_cast<double>(steadyNowNs() - timeNs) * kSampleRate / 1e9;
    // The newest buffer is taken to be one latency away from being heard. With an end of 9600, a
    // latency of 512 and 5 ms elapsed, the result is 9088 + 240 = 9328. The clamp stops the clock
    // at the mixed end when buffers come late.
    double heard = static_cast<double>(dspEnd - _latencyFrames) + std::clamp(elapsed, 0.0, double(_latencyFrames));
    // Buffers don't arrive evenly, so an estimate may fall below the previous one; _lastHeard
    // keeps the device clock from running backwards.
    heard = std::max({heard, _lastHeard, 0.0});
    _lastHeard = heard;
    return heard;
}

double Mixer::positionFrames(VoiceHandle v) const {
    const Slot* s = live(v);
    if (!s) return 0.0;
    uint32_t gen = 0, seekSeq = 0;
    int64_t segStartDsp = 0, segStartTicks = 0, segEndDsp = 0;
    for (;;) {
        const uint32_t before = s->snapSeq.load(std::memory_order_acquire);
        gen = s->snapGen.load(std::memory_order_relaxed);
        seekSeq = s->snapSeekSeq.load(std::memory_order_relaxed);
        segStartDsp = s->snapSegStartDsp.load(std::memory_order_relaxed);
        segStartTicks = s->snapSegStartTicks.load(std::memory_order_relaxed);
        segEndDsp = s->snapSegEndDsp.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!(before & 1) && s->snapSeq.load(std::memory_order_relaxed) == before) break;
    }
    // Not yet seen by the audio thread: the position is the one just asked for.
    if (gen != v.generation) return static_cast<double>(s->seekSeq != s->startSeekSeq.load(std::memory_order_relaxed) ? s->seekFrame : s->startFrame);
    // The audio thread hasn't applied the newest seek yet, so its target is returned instead of
    // the old position.
    if (seekSeq != s->seekSeq) return static_cast<double>(s->seekFrame);
    const double heard = std::min(heardDspFrame(), static_cast<double>(segEndDsp));
    // Frames mixed or scheduled but not yet heard would give a negative time; they read as the
    // segment's start.
    const double played = std::max(0.0, heard - static_cast<double>(segStartDsp));
    // A segment from tick 0 with 24000 clock frames played at 44100 Hz gives source frame 22050.
    double frames = (static_cast<double>(segStartTicks) + played * s->rate) / kTicksPerFrame;
    const double length = static_cast<double>(s->lengthFrames);
    // For a length of 100, a result of 110 becomes 10 when looping and 100 otherwise.
    if (frames > length) frames = s->looping ? std::fmod(frames, length) : length;
    return frames;
}

double Mixer::positionSeconds(VoiceHandle v) const {
    const Slot* s = live(v);
    return s ? positionFrames(v) / s->rate : 0.0;
}

// ---------------------------------------------------------------- modes and the device

void Mixer::resetVoices() {
    // New slots have generation 0 and no owner, so older handles fail in live(). Bus settings and
    // _nextGeneration are kept.
    _slots = std::make_unique<std::array<Slot, kMaxVoices>>();
    _voices = std::make_unique<std::array<Voice, kMaxVoices>>();
    _dspFrames = 0;
    _published.dspEnd.store(0);
    _published.bufferTimeNs.store(steadyNowNs());
    _carryFrames = 0.0;
    _lastHeard = 0.0;
    _scratch.assign(static_cast<std::size_t>(kMaxBufferFrames) * kChannels, 0.0f);
}

void Mixer::openHeadless(HeadlessAudio audio) {
    // The callback has to be finished before the arrays it reads are replaced.
    close();
    resetVoices();
    _mode = MixerMode::Headless;
    _clipLoading = audio == HeadlessAudio::LengthOnly ? AudioLoad::LengthOnly : AudioLoad::Decode;
    _bufferFrames = kMaxBufferFrames;
    _latencyFrames = 0;
}

bool Mixer::openDevice(const std::string& deviceName) {
    close();
    resetVoices();
    _clipLoading = AudioLoad::Decode;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("Mixer: no audio (") + SDL_GetError() + "); playing silently");
        // Voices still advance in this mode through advanceFrame, so playing and positions go on
        // without output.
        _mode = MixerMode::NoDevice;
        return false;
    }
    return startDevice(deviceName);
}

bool Mixer::switchDevice(const std::string& deviceName) {
    if (_mode != MixerMode::Device && _mode != MixerMode::NoDevice) return false;
    if (_device) {
        SDL_CloseAudioDevice(_device);  // returns once the callback has finished
        _device = 0;
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {  // a device keeps a hold on audio
        Log::warning(std::string("Mixer: no audio (") + SDL_GetError() + "); playing silently");
        return false;
    }
    // From here the frame loop mixes (NoDevice) until the new device takes over: the clock
    // and every voice carry on from where the last buffer left them.
    _mode = MixerMode::NoDevice;
    return startDevice(deviceName);
}

// Opens the output (the audio subsystem is up) and starts it; else NoDevice mode.
bool Mixer::startDevice(const std::string& deviceName) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kMaxBufferFrames;
    want.callback = &Mixer::deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts for the hardware and keeps our buffer size.
    _deviceName = deviceName;
    _device = SDL_OpenAudioDevice(deviceName.empty() ? nullptr : deviceName.c_str(), 0, &want, &have, 0);
    if (_device == 0 && !deviceName.empty()) {
        Log::warning("Mixer: the audio output \"" + deviceName + "\" did not open (" + SDL_GetError() +
                     "); using the system default");
        _deviceName.clear();
        _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (_device == 0) {
        Log::warning(std::string("Mixer: the audio device did not open (") + SDL_GetError() + "); playing silently");
        // Gives back the caller's hold on the audio subsystem. close() and switchDevice() take an
        // open device as the sign that a hold exists.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _deviceName.clear();
        _mode = MixerMode::NoDevice;
        return false;
    }
    _bufferFrames = have.samples;
    _latencyFrames = have.samples;
    _mode = MixerMode::Device;
    Log::info(std::string("Mixer: audio device open (") + SDL_GetCurrentAudioDriver() + ", " +
              (_deviceName.empty() ? std::string("system default") : "\"" + _deviceName + "\"") + ", " +
              std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) + "-frame buffer)");
    // SDL opens a device paused. Latency and mode are set first, so advanceFrame has already given
    // up mixing when the callback begins.
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

std::vector<std::string> Mixer::outputDeviceNames() const {
    std::vector<std::string> names;
    if ((_mode != MixerMode::Device && _mode != MixerMode::NoDevice) || !SDL_WasInit(SDL_INIT_AUDIO)) return names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 0); name && *name) names.emplace_back(name);
    }
    return names;
}

double Mixer::outputLatency_ms() const {
    return _mode == MixerMode::Device ? 1000.0 * _latencyFrames / kSampleRate : 0.0;
}

void Mixer::close() {
    if (_device) {
        SDL_CloseAudioDevice(_device);  // returns once the callback has finished
        _device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the hold an open device keeps on audio
    }
    _deviceName.clear();
    // Joined before _done is emptied, or a load just finishing could still add a result. Callbacks
    // of dropped loads are not called.
    stopWorker();
    {
        std::lock_guard lock(_loadMutex);
        if (!_done.empty()) Log::info("Mixer: closed with " + std::to_string(_done.size()) + " load result(s) undelivered");
        _done.clear();
    }
    _mode = MixerMode::Closed;
    _slots.reset();
    _voices.reset();
}

void Mixer::mixFor(double dt_sec) {
    // A negative step counts as 0. The fraction carries over: 0.01001 s is 480.48 frames, so 480
    // are mixed and 0.48 is kept.
    _carryFrames += std::max(0.0, dt_sec) * kSampleRate;
    // The epsilon absorbs binary rounding: 1/60 s is 800 frames, not 799.
    auto frames = static_cast<int64_t>(std::floor(_carryFrames + 1e-6));
    _carryFrames = std::max(0.0, _carryFrames - static_cast<double>(frames));
    while (frames > 0) {
        // _scratch holds kMaxBufferFrames, so a long step is mixed in several pieces.
        const int chunk = static_cast<int>(std::min<int64_t>(frames, kMaxBufferFrames));
        render(_scratch.data(), chunk);
        frames -= chunk;
    }
}

void Mixer::advanceFrame(double dt_sec) {
    if (_mode == MixerMode::Headless) {
        mixFor(dt_sec);
        // Loads queued so far finish here, so their callbacks run in this same frame however slow
        // the worker is.
        waitForLoads();
    } else if (_mode == MixerMode::NoDevice) {
        mixFor(dt_sec);
    }
    dispatchCompletions();
    reclaimEnded();
}

// ---------------------------------------------------------------- loads

void Mixer::startWorker() {
    if (_worker.joinable()) return;
    _stopWorker = false;
    _worker = std::thread([this] { workerLoop(); });
}

void Mixer::stopWorker() {
    {
        std::lock_guard lock(_loadMutex);
        _stopWorker = true;
        // Queued jobs are dropped, but a load already running finishes, since the worker tests the
        // flag between jobs.
        _jobs.clear();
    }
    _loadWake.notify_all();
    // The lock is released by now; the worker needs it to hand in its last result and see the
    // flag.
    if (_worker.joinable()) _worker.join();
}

void Mixer::workerLoop() {
    std::unique_lock lock(_loadMutex);
    for (;;) {
        // The condition is tested before sleeping, so a job queued before the worker got here is
        // not missed.
        _loadWake.wait(lock, [&] { return _stopWorker || !_jobs.empty(); });
        if (_stopWorker) return;
        LoadJob job = std::move(_jobs.front());
        _jobs.pop_front();
        // Counts the job that has left the queue but has no result yet, so waitForLoads doesn't
        // take an empty queue for finished work.
        ++_busy;
        lock.unlock();
        ClipResult result = AudioClip::loadFile(job.path, job.how);
        lock.lock();
        // The result is stored before _busy drops, under the same lock, so whoever waitForLoads
        // wakes finds it in _done.
        _done.push_back({std::move(job.done), std::move(result)});
        --_busy;
        if (_jobs.empty() && _busy == 0) _loadIdle.notify_all();
    }
}

void Mixer::loadClipAsync(const std::filesystem::path& path, ClipCallback done) {
    {
        std::lock_guard lock(_loadMutex);
        _jobs.push_back({path, _clipLoading, std::move(done)});
    }
    startWorker();
    _loadWake.notify_one();
}

// Queues a ready result without the worker; its callback runs at a later dispatch, not inside this
// call.
void Mixer::postResult(ClipCallback done, ClipResult result) {
    std::lock_guard lock(_loadMutex);
    _done.push_back({std::move(done), std::move(result)});
}

void Mixer::waitForLoads() {
    std::unique_lock lock(_loadMutex);
    // Without a worker nothing would empty the queue, so waiting jobs don't block then.
    _loadIdle.wait(lock, [&] { return (_jobs.empty() || !_worker.joinable()) && _busy == 0; });
}

void Mixer::dispatchCompletions() {
    std::vector<Completion> ready;
    {
        std::lock_guard lock(_loadMutex);
        // Taking the whole list lets callbacks run unlocked, so they can request further loads
        // without deadlock; results added meanwhile wait for the next dispatch.
        ready.swap(_done);
    }
    for (Completion& c : ready) {
        // A callback hears of success and failure alike; without one, a failure is logged and a
        // loaded clip is dropped.
        if (c.done) c.done(c.result.clip, c.result.error);
        else if (!c.result) Log::error("Audio load failed: " + c.result.error);
    }
}

}  // namespace engine
