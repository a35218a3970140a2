// Audio benchmarks: decoding a 3-minute MP3 (time and the memory the song then holds), the
// mixer's cost for one music voice and eight effect voices, the headless music clock against
// the frames mixed, and the jitter of the music position on a real device (SDL's dummy
// driver when the machine has no sound card). Fixtures are made with sox and lame at start.
//
//   build-audio/bench/audio/bench_audio                       all
//   SDL_AUDIODRIVER=dummy build-audio/bench/audio/bench_audio --benchmark_filter=Jitter
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "sdk/audio/NativeAudio.h"
#include "tests/engine/audio_fixtures.h"

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"

namespace {

using engine::Mixer;

// A 3-minute 128 kb/s stereo song at the rate our song pipeline renders (44.1 kHz).
const std::filesystem::path& threeMinuteSong() {
    static const auto path = bk_test::makeToneMp3("song-3min", 180.0, 44100, 2);
    return path;
}

void BM_DecodeMp3_3min(benchmark::State& state) {
    const auto bytes = bk_test::readBytes(threeMinuteSong());
    const int threads = static_cast<int>(state.range(0));
    std::size_t held = 0;
    for (auto _ : state) {
        engine::ClipResult r = engine::decodeMp3(bytes, "song-3min.mp3", threads);
        if (!r) state.SkipWithError(r.error.c_str());
        held = r.clip ? r.clip->memoryBytes() : 0;
        benchmark::DoNotOptimize(r.clip);
    }
    state.counters["held_MB"] = static_cast<double>(held) / (1024.0 * 1024.0);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
// 0: as many segments as the machine allows (up to 4); 1: one thread.
BENCHMARK(BM_DecodeMp3_3min)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One music voice (44.1 kHz, so resampled, the expensive case) and eight looping effects,
// mixed buffer by buffer as the device callback does. cpu_pct: share of one core.
void BM_MixerCost_1Music8Effects(benchmark::State& state) {
    Mixer& m = Mixer::get();
    m.openHeadless();
    m.play(bk_test::indexClip(44100 * 60, 44100, "music"), {});
    engine::VoiceStart loop;
    loop.loop = true;
    loop.volume = 0.5f;
    for (int i = 0; i < 8; ++i) m.play(bk_test::constantClip(4800 + 300 * i, 2000, "fx"), loop);
    std::vector<float> out(Mixer::kMaxBufferFrames * 2);
    long allocations = 0;
    for (auto _ : state) {
        const long before = bench::allocationCount();
        m.render(out.data(), Mixer::kMaxBufferFrames);
        allocations += bench::allocationCount() - before;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["allocs"] = double(allocations);
    // (seconds spent per buffer) / (seconds of audio per buffer), in percent.
    const double bufferSec = double(Mixer::kMaxBufferFrames) / Mixer::kSampleRate;
    state.counters["cpu_pct"] = benchmark::Counter(bufferSec / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
    m.close();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_MixerCost_1Music8Effects)->Unit(benchmark::kMicrosecond);

// Headless: the native player's position against the frames mixed, every frame of a whole
// 3-minute song, in milliseconds.
void BM_HeadlessClockError_3min(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path assets = bk_test::audioFixtureDir() / "bench-assets";
    fs::create_directories(assets);
    fs::copy_file(threeMinuteSong(), assets / "song.mp3", fs::copy_options::overwrite_existing);
    engine::Paths::setAssetsDir(assets);
    double worst = 0;
    for (auto _ : state) {
        Mixer& m = Mixer::get();
        m.openHeadless();
        int id = sdk::nativeaudio::load("song.mp3", false, true, {}, false);
        m.advanceFrame(0);  // the load answers
        sdk::nativeaudio::play(id);
        const int64_t start = m.dspFrames();
        const long allocationsBefore = bench::allocationCount();
        for (int frame = 0; frame < 60 * 179; ++frame) {
            m.advanceFrame(1.0 / 60.0);
            const double exact_ms = double(m.dspFrames() - start) * 1000.0 / 48000.0;
            worst = std::max(worst, std::abs(sdk::nativeaudio::getCurrentPosition(id) - exact_ms));
        }
        state.counters["frame_allocs"] = double(bench::allocationCount() - allocationsBefore);
        sdk::nativeaudio::reset();
        m.close();
    }
    state.counters["max_error_ms"] = worst;
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_HeadlessClockError_3min)->Iterations(1)->Unit(benchmark::kMillisecond);

// Device: a 60 fps loop reads the music position each frame. The device's own rate (`rate`:
// audio seconds per wall second; SDL's dummy driver sleeps 10 ms per 10.67 ms buffer and so
// runs about 6 % fast) is fitted first; the jitter is how far each frame's advance strays
// from that rate, and the residual how far any reading strays from the fitted line.
void BM_DeviceJitter(benchmark::State& state) {
    Mixer& m = Mixer::get();
    if (!m.openDevice()) {
        m.close();
        state.SkipWithError("no audio device");
        return;
    }
    using clock = std::chrono::steady_clock;
    engine::VoiceHandle v = m.play(bk_test::indexClip(48000 * 30, 48000, "music"), {});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the start-up buffers
    std::vector<double> wall, pos;
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (int i = 0; i < 180; ++i) {
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667 * (i + 1)));
            wall.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
            pos.push_back(m.positionFrames(v) * 1000.0 / 48000.0);
        }
    }
    // Least-squares line of position against wall time.
    const double n = double(wall.size());
    double sw = 0, sp = 0, sww = 0, swp = 0;
    for (std::size_t i = 0; i < wall.size(); ++i) {
        sw += wall[i];
        sp += pos[i];
        sww += wall[i] * wall[i];
        swp += wall[i] * pos[i];
    }
    const double slope = (n * swp - sw * sp) / (n * sww - sw * sw);
    const double offset = (sp - slope * sw) / n;
    double worstStep = 0, sumSq = 0;
    for (std::size_t i = 1; i < wall.size(); ++i) {
        const double stray = (pos[i] - pos[i - 1]) - slope * (wall[i] - wall[i - 1]);
        worstStep = std::max(worstStep, std::abs(stray));
        sumSq += stray * stray;
    }
    double worstFit = 0;
    for (std::size_t i = 0; i < wall.size(); ++i) worstFit = std::max(worstFit, std::abs(pos[i] - (offset + slope * wall[i])));
    state.counters["step_jitter_rms_ms"] = std::sqrt(sumSq / (n - 1));
    state.counters["step_jitter_max_ms"] = worstStep;
    state.counters["line_residual_max_ms"] = worstFit;
    state.counters["rate"] = slope;
    state.counters["buffer_frames"] = m.bufferFrames();
    m.close();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
// Every song we ship decodes whole (no truncation) and in time.
void BM_DecodeShippedSongs(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::vector<std::vector<uint8_t>> songs;
    for (const auto& e : fs::directory_iterator(fs::path(BK_SOURCE_DIR) / "assets/songs"))
        if (e.path().extension() == ".mp3") songs.push_back(bk_test::readBytes(e.path()));
    double seconds = 0;
    for (auto _ : state) {
        seconds = 0;
        for (const auto& bytes : songs) {
            engine::ClipResult r = engine::decodeMp3(bytes, "song.mp3");
            if (!r) state.SkipWithError(r.error.c_str());
            else seconds += r.clip->length();
        }
    }
    state.counters["songs"] = double(songs.size());
    state.counters["audio_sec"] = seconds;
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_DecodeShippedSongs)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_DeviceJitter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
