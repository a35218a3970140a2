// Importing a song, as a player would: MP3s of 1, 4 and 16 minutes (read, analyse, chart, pack: the
// MP3 is kept as it is) and a WAV of 4 minutes (plus the encoding to MP3). The music is our songs
// back to back, stereo at 44.1 kHz, made once before the runs. Everything runs on the calling
// thread: run it under `taskset -c 0` for the one-core figure. Peak memory (the process's maximum
// resident set above what it held before the import) is reported as a counter: the import reads
// the music as a stream, so it stays flat from the 1-minute song to the 16-minute one.
//
//   taskset -c 0 build/bench/songimport/bench_songimport
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/platform/Paths.h"
#include "songimport/AubioLibrary.h"
#include "songimport/Mp3Encoder.h"
#include "songimport/MusicFile.h"
#include "songimport/SongImport.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFourMinutes = 240.0;

fs::path workDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("bk-import-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// `seconds` of music as interleaved stereo frames.
std::vector<float> music(double seconds) {
    std::vector<float> mono;
    const size_t wanted = static_cast<size_t>(seconds * 44100);
    while (mono.size() < wanted)
        for (const char* name : {"ode_to_joy", "jingle_bells", "sakura", "oh_susanna", "twinkle"}) {
            const songimport::MonoAudio a =
                songimport::decodeMp3((fs::path(BK_SOURCE_DIR) / "assets/songs" / (std::string(name) + ".mp3")).string());
            mono.insert(mono.end(), a.samples.begin(), a.samples.end());
            if (mono.size() >= wanted) break;
        }
    mono.resize(wanted);
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return stereo;
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

fs::path inputMp3(int minutes) {
    const fs::path p = workDir() / (std::to_string(minutes) + " minutes.mp3");
    if (fs::exists(p)) return p;
    songimport::Mp3Encoder encoder;
    encoder.add(music(minutes * 60.0), 2, 44100);
    writeBytes(p, encoder.finish());
    return p;
}

const fs::path& inputWav() {
    static const fs::path path = [] {
        const std::vector<float> frames = music(kFourMinutes);
        fs::path p = workDir() / "four minutes.wav";
        std::ofstream out(p, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t bytes = static_cast<uint32_t>(frames.size() * 2);
        out.write("RIFF", 4);
        u32(36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
        out.write("data", 4);
        u32(bytes);
        for (float s : frames) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))));
        return p;
    }();
    return path;
}

// The process's resident high-water mark (VmHWM), and its reset to the current size (Linux's
// clear_refs 5), so each import's own peak is measured rather than the music's making.
double peakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double residentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void resetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void importOnce(benchmark::State& state, const fs::path& music, double seconds) {
    engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
    songimport::ImportRequest request;
    request.musicPath = music.string();
    request.stamp = "bench";
    int run = 0;
    double peak = 0, base = 0;
    for (auto _ : state) {
        state.PauseTiming();
        request.paths.dataDir = workDir() / ("data-" + std::to_string(run++));  // a fresh list: a real import
        resetPeakMemory();
        base = residentMB();
        state.ResumeTiming();
        const songimport::ImportResult r = songimport::importSong(request);
        benchmark::DoNotOptimize(r.levels[0].targets);
        state.PauseTiming();
        peak = std::max(peak, peakMemoryMB() - base);
        state.ResumeTiming();
    }
    state.counters["song_sec"] = seconds;
    state.counters["import_peak_MB"] = peak;  // above what the process held before the import
}

void BM_ImportMp3(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    const fs::path music = inputMp3(minutes);
    importOnce(state, music, minutes * 60.0);
}
BENCHMARK(BM_ImportMp3)->ArgName("minutes")->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportFourMinuteWavWithEncoding(benchmark::State& state) {
    const fs::path& music = inputWav();
    importOnce(state, music, kFourMinutes);
}
BENCHMARK(BM_ImportFourMinuteWavWithEncoding)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The beat tracker's library (and the media libraries it brings) is loaded once per process:
    // loaded first, it counts in no import's figure.
    songimport::aubioLibrary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(workDir(), ec);
    return 0;
}
