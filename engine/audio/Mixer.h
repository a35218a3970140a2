// The audio mixer: one output at 48 kHz stereo float, up to 64 voices that each play a
// clip (a decoded song or a sound effect) with volume, mute, loop, pause, seek and a start
// scheduled on the audio clock. It runs in one of three modes:
//   Device    an SDL audio device pulls buffers of at most 512 frames on its own thread;
//   Headless  no device: the frame loop drives the mix with the virtual frame time, so the
//             clock and every position are exact and repeatable;
//   NoDevice  the fallback when no device opens: driven like Headless, by real frame time.
// A headless mixer that nobody listens to (a headless run of the game) loads MP3s length only
// (see AudioClip): their voices advance, end and report positions exactly as decoded ones
// would, and add nothing to the mix.
//
// Sections: clock and positions · threading · API.
//
// Clock and positions. The audio clock (`dspFrames`, `dspTime`) counts the frames mixed.
// A voice's position is kept in "ticks" (1/48000 of a source frame), so a clip at any rate
// advances by exactly its rate per output frame: no drift, and a position at 48 kHz is an
// integer number of frames. What the player hears lags the mix by the output latency; in
// Device mode a position is the frames the device has taken, minus that latency, plus the
// time since the last buffer (never past what was mixed, never backwards), sample-accurate
// and smooth between buffers. Headless positions are the frames mixed, exactly.
//
// Threading. The audio thread never locks, waits or allocates. Each voice slot is a small
// block of atomics: the main thread writes the voice's clip and start parameters, then
// publishes them with one release store of a generation number; volume, mute, loop and
// pause are single atomics read on every buffer (the latest value wins); a seek is one
// 64-bit atomic holding a sequence number and the target, so it is never torn. The audio
// thread answers through a per-slot seqlock (it is the only writer and never waits; the
// main thread re-reads when it raced a write) and a "retired generation" counter. A clip
// is owned by the main thread and freed there, only after the audio thread has retired
// the voice that used it. Loads decode on one worker thread; their completions are handed
// to the main thread under a mutex the audio thread never touches.
#pragma once

#include "engine/audio/AudioClip.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

enum class MixerMode { Closed, Device, Headless, NoDevice };

// What a headless mixer makes of the MP3s it loads: decoded (tests that inspect the mix), or
// their length only (runs that nobody hears).
enum class HeadlessAudio { Decoded, LengthOnly };

// Each voice plays on a bus. The player sets the volumes of the game's two (the music and
// effects levels of the settings page); a bus can also be held silent (while an advert
// plays) without losing its level. An advert's own sound plays on a bus of its own, which
// the game neither sets nor holds, as an advert network's player would.
enum class AudioBus : uint8_t { Effects = 0, Music = 1, Advert = 2 };
constexpr int kAudioBuses = 3;

// Names one voice; it goes stale (every call on it does nothing) once the voice has ended
// or been stopped and its slot reused.
struct VoiceHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: no voice
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceHandle&) const = default;
};

struct VoiceStart {
    float volume = 1.0f;
    bool mute = false;
    bool loop = false;
    bool paused = false;
    int64_t offset_frames = 0;     // source frame to start from
    int64_t start_dsp_frame = -1;  // a frame of the audio clock; -1: the next buffer
    AudioBus bus = AudioBus::Effects;
};

class Mixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kMaxBufferFrames = 512;
    static constexpr int kMaxVoices = 64;

    static Mixer& get();

    // Opens an SDL audio output by name (empty: the system's default). A named output that
    // is not there (unplugged since) falls back to the default, with a warning; when none
    // opens, logs a warning and runs in NoDevice mode. Returns true when a device is playing.
    bool openDevice(const std::string& deviceName = {});
    // Moves the output to another device (empty: the default) while every voice plays on
    // where it was; the same fallbacks as openDevice. Only in Device or NoDevice mode.
    bool switchDevice(const std::string& deviceName);
    // The output devices the system lists, by name, in its order; none while no device mode
    // is open (headless).
    std::vector<std::string> outputDeviceNames() const;
    // The output open now: its name (empty: the default) and the latency it reports (the
    // buffer it asked for, in ms); 0 without a device.
    const std::string& deviceName() const { return _deviceName; }
    double outputLatency_ms() const;
    void openHeadless(HeadlessAudio audio = HeadlessAudio::Decoded);
    // Stops every voice and the device; loads still running finish, undelivered results are
    // dropped. Safe to call when closed.
    void close();
    MixerMode mode() const { return _mode; }
    // How loads for this mixer read MP3s: LengthOnly in a LengthOnly headless mixer.
    AudioLoad clipLoading() const { return _clipLoading; }

    // The frame loop calls this once per frame on the main thread, in every mode. Headless and
    // NoDevice: mixes dt_sec of audio (fractions of a frame carry over). Headless also waits
    // for loads in flight first, so a load completes at the next frame on every run. Every
    // mode: delivers finished loads' callbacks, then frees the clips of ended voices.
    void advanceFrame(double dt_sec);

    // Mixes `frames` frames into `out` (interleaved stereo). The device callback calls it;
    // tests call it in Headless mode to inspect the output.
    void render(float* out, int frames);

    // ---- loads (main thread) ----
    using ClipCallback = std::function<void(std::shared_ptr<const AudioClip> clip, const std::string& error)>;
    // Decodes a WAV or MP3 file on the worker thread; `done` runs on the main thread inside
    // advanceFrame (or dispatchCompletions) with the clip, or with none and an error text
    // naming the file, which the callback reports (without a callback the mixer logs it).
    void loadClipAsync(const std::filesystem::path& path, ClipCallback done);
    // Hands a ready result to `done` at the next delivery, as if a load had produced it
    // (stand-ins that fail on purpose use it). Any thread.
    void postResult(ClipCallback done, ClipResult result);
    // Delivers the callbacks of finished loads; advanceFrame calls it.
    void dispatchCompletions();
    // Blocks until the loads in flight have finished (their callbacks are not yet delivered).
    void waitForLoads();

    // ---- voices (main thread) ----
    // Returns an empty handle (and logs) when no slot is free or the clip is missing.
    VoiceHandle play(std::shared_ptr<const AudioClip> clip, const VoiceStart& start);
    void stop(VoiceHandle v);
    void setVolume(VoiceHandle v, float volume);
    void setMute(VoiceHandle v, bool mute);
    void setLoop(VoiceHandle v, bool loop);
    void setPaused(VoiceHandle v, bool paused);
    void seek(VoiceHandle v, int64_t source_frame);
    // Started or scheduled, and neither ended nor stopped.
    bool isActive(VoiceHandle v) const;
    // The heard position in source frames (fractional) and in seconds; 0 for a stale handle.
    double positionFrames(VoiceHandle v) const;
    double positionSeconds(VoiceHandle v) const;
    std::shared_ptr<const AudioClip> clipOf(VoiceHandle v) const;
    int activeVoices() const;

    // ---- the buses (main thread; kept across close and reopen) ----
    // A bus's volume 0..1 multiplies every voice on it; held, the bus is silent and keeps its
    // volume for when it is let go.
    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const;
    void setBusHeld(AudioBus bus, bool held);
    bool busHeld(AudioBus bus) const;

    // ---- the audio clock ----
    int64_t dspFrames() const { return _published.dspEnd.load(std::memory_order_acquire); }
    double dspTime() const { return static_cast<double>(dspFrames()) / kSampleRate; }
    int bufferFrames() const { return _bufferFrames; }
    int latencyFrames() const { return _latencyFrames; }
    // The frame of the audio clock being heard now (see Clock and positions).
    double heardDspFrame() const;

    ~Mixer();

private:
    Mixer() = default;
    struct Slot;
    struct Voice;
    struct LoadJob {
        std::filesystem::path path;
        AudioLoad how;
        ClipCallback done;
    };
    struct Completion {
        ClipCallback done;
        ClipResult result;
    };

    static void deviceCallback(void* self, uint8_t* stream, int len);
    bool startDevice(const std::string& deviceName);
    void syncSlot(int index, int64_t dsp_start);
    void mixVoice(int index, float* out, int frames, int64_t dsp_start);
    void publishSlot(int index);
    void retire(int index);
    Slot* live(VoiceHandle v);
    const Slot* live(VoiceHandle v) const;
    void reclaimEnded();
    void resetVoices();
    void mixFor(double dt_sec);
    void startWorker();
    void stopWorker();
    void workerLoop();

    MixerMode _mode = MixerMode::Closed;
    AudioLoad _clipLoading = AudioLoad::Decode;
    uint32_t _device = 0;
    std::string _deviceName;
    int _bufferFrames = kMaxBufferFrames;
    int _latencyFrames = 0;
    double _carryFrames = 0.0;
    mutable double _lastHeard = 0.0;
    std::vector<float> _scratch;

    struct Bus {
        std::atomic<float> volume{1.0f};
        std::atomic<bool> held{false};
    };
    std::array<Bus, kAudioBuses> _buses;
    float busGain(uint8_t bus) const;

    std::unique_ptr<std::array<Slot, kMaxVoices>> _slots;
    std::unique_ptr<std::array<Voice, kMaxVoices>> _voices;

    // Audio clock, written by the audio thread after each buffer.
    struct Published {
        std::atomic<uint32_t> seq{0};
        std::atomic<int64_t> dspEnd{0};
        std::atomic<int64_t> bufferTimeNs{0};
    } _published;
    int64_t _dspFrames = 0;  // audio thread's own count
    uint32_t _nextGeneration = 0;

    // Loader worker: the main thread and the worker share these under _loadMutex.
    std::thread _worker;
    std::mutex _loadMutex;
    std::condition_variable _loadWake;
    std::condition_variable _loadIdle;
    std::deque<LoadJob> _jobs;
    std::vector<Completion> _done;
    int _busy = 0;
    bool _stopWorker = false;
};

}  // namespace engine
