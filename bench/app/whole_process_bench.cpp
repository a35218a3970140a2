// Whole-process benchmarks: the game's executable run as a child, measured as a player or a
// script would meet it (start-up, loading, the run and exit included), with the child's own
// peak resident memory from the kernel (wait4's ru_maxrss):
//   BM_HeadlessWholeSong    --headless --song 0 --autoplay to the success page; speed_x =
//                           the song's length / wall time (target: at least 1000), peak RSS
//                           (target: under 80 MiB); with the data folder in the temporary
//                           folder (on disk: each save commit waits for its fsync) and in
//                           /dev/shm (memory: the game's own speed)
//   BM_HeadlessScreenshots  the screens demo with 20 screenshots against the same run
//                           without: ms_per_shot is drawing, reading and writing one frame
//   BM_WindowUnderXvfb      30 s of the song in a window on a private Xvfb server (skipped
//                           when Xvfb is not installed); peak RSS (target: under 150 MiB)
// BK_BENCH_GAME=PATH measures another build of the game (an older one, side by side).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ChildRun {
    bool ok = false;
    double wall_sec = 0;
    double peakRss_MiB = 0;
};

std::string gameExe() {
    const char* other = std::getenv("BK_BENCH_GAME");
    return other && *other ? other : BK_GAME_EXE;
}

// A fresh data folder, so every run starts from a new save; in memory when asked and there.
fs::path freshDataDir(const std::string& tag, bool inMemory = false) {
    const fs::path base = inMemory && fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("bk-bench-app-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int keepFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    (void)keepFd;  // inherited as it is (not close-on-exec)
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs the game with `args` and waits for it.
ChildRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> all{gameExe()};
    all.insert(all.end(), args.begin(), args.end());
    ChildRun run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = spawn(all, extraEnv);
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.wall_sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.peakRss_MiB = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The length of the song a report names, from its MP3 in the source tree's assets.
double songLength_sec(const fs::path& report) {
    std::ifstream in(report);
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return 0;
    const fs::path mp3 = fs::path(BK_SOURCE_DIR) / "assets" / "songs" / (json.value("song", "") + ".mp3");
    const engine::ClipResult clip = engine::AudioClip::loadFile(mp3, engine::AudioLoad::LengthOnly);
    return clip ? clip.clip->length() : 0;
}

void BM_HeadlessWholeSong(benchmark::State& state, bool dataInMemory) {
    double peak = 0, song = 0, best = 1e9;
    for (auto _ : state) {
        const fs::path data = freshDataDir("song", dataInMemory);
        const ChildRun run = runGame({"--headless", "--song", "0", "--autoplay", "--data-dir", data.string(),
                                      "--report", (data / "report.json").string()});
        if (!run.ok) {
            state.SkipWithError("the game did not finish the song");
            return;
        }
        state.SetIterationTime(run.wall_sec);
        peak = std::max(peak, run.peakRss_MiB);
        best = std::min(best, run.wall_sec);
        song = songLength_sec(data / "report.json");
        fs::remove_all(data);
    }
    state.counters["peak_rss_MiB"] = peak;
    state.counters["song_sec"] = song;
    state.counters["best_wall_ms"] = best * 1000;
    state.counters["speed_x"] = song / best;
}
BENCHMARK_CAPTURE(BM_HeadlessWholeSong, data_on_disk, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadlessWholeSong, data_in_memory, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HeadlessScreenshots(benchmark::State& state) {
    constexpr int kShots = 20;
    double perShot = 0, peak = 0;
    for (auto _ : state) {
        const fs::path data = freshDataDir("shots");
        std::vector<std::string> args{"--headless", "--scene", "screens-demo", "--seconds", "21", "--data-dir",
                                      data.string()};
        const ChildRun plain = runGame(args);
        for (int i = 1; i <= kShots; ++i)
            args.insert(args.end(), {"--screenshot", std::to_string(i) + "=" + (data / (std::to_string(i) + ".png")).string()});
        const ChildRun shots = runGame(args);
        const bool allSaved = fs::exists(data / (std::to_string(kShots) + ".png"));
        fs::remove_all(data);
        if (!plain.ok || !shots.ok || !allSaved) {
            state.SkipWithError("the screens demo did not save its screenshots");
            return;
        }
        state.SetIterationTime(shots.wall_sec);
        perShot = (shots.wall_sec - plain.wall_sec) / kShots;
        peak = std::max(peak, shots.peakRss_MiB);
    }
    state.counters["ms_per_shot"] = perShot * 1000;
    state.counters["peak_rss_MiB"] = peak;
}
BENCHMARK(BM_HeadlessScreenshots)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A private X server: started here, told to write its display number to a pipe, stopped here.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb() {
        if (!fs::exists("/usr/bin/Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp"},
                    {}, fds[1]);
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = pid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        if (n > 0) display = ":" + std::string(buf, buf + std::strcspn(buf, "\n"));
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

void BM_WindowUnderXvfb(benchmark::State& state) {
    Xvfb x;
    if (x.display.empty()) {
        state.SkipWithError("Xvfb is not installed (Debian package xvfb)");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        const fs::path data = freshDataDir("window");
        const ChildRun run = runGame({"--song", "0", "--autoplay", "--seconds", "30", "--data-dir", data.string()},
                                     {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy"});
        fs::remove_all(data);
        if (!run.ok) {
            state.SkipWithError("the windowed game did not run");
            return;
        }
        state.SetIterationTime(run.wall_sec);
        peak = std::max(peak, run.peakRss_MiB);
    }
    state.counters["peak_rss_MiB"] = peak;
}
BENCHMARK(BM_WindowUnderXvfb)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
