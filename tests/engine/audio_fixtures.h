// Test fixtures for the audio tests: tones synthesised with sox and encoded with lame at
// test time (no stored sound files), PCM clips built in code whose samples name their own
// frame index, and a helper that pumps the mixer until a condition holds.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bk_test {

// One folder per test process, removed when the process ends.
inline std::filesystem::path audioFixtureDir() {
    struct Folder {
        std::filesystem::path path;
        Folder() : path(std::filesystem::temp_directory_path() / ("bk-audio-" + std::to_string(::getpid()))) {
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline void runTool(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("fixture tool failed: " + command);
}

// A two-tone WAV made by sox; made once per process and name.
inline std::filesystem::path makeToneWav(const std::string& name, double seconds, int rate, int channels) {
    auto path = audioFixtureDir() / (name + ".wav");
    if (!std::filesystem::exists(path)) {
        runTool("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + path.string() +
                "' synth " + std::to_string(seconds) + " sine 440 sine 660 vol 0.5");
    }
    return path;
}

// The same tone as an MP3 encoded by lame (which keeps the rate and channel count).
inline std::filesystem::path makeToneMp3(const std::string& name, double seconds, int rate, int channels) {
    auto path = audioFixtureDir() / (name + ".mp3");
    if (!std::filesystem::exists(path)) {
        auto wav = makeToneWav(name + "-src", seconds, rate, channels);
        runTool("lame --quiet -b 128 '" + wav.string() + "' '" + path.string() + "'");
        std::filesystem::remove(wav);
    }
    return path;
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first `keep` of `source`'s bytes, as a file cut short by a failed copy.
inline std::filesystem::path truncatedCopy(const std::filesystem::path& source, const std::string& name, double keep) {
    auto bytes = readBytes(source);
    bytes.resize(static_cast<std::size_t>(bytes.size() * keep));
    auto path = audioFixtureDir() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

// A clip whose left sample at frame i is (i % 30000) + 1 and whose right sample is its
// negative, so the mixer's output tells which source frame was played.
inline std::shared_ptr<const engine::AudioClip> indexClip(int64_t frames, int rate = 48000, const std::string& name = "index") {
    std::vector<int16_t> pcm(static_cast<std::size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        pcm[i * 2] = static_cast<int16_t>(i % 30000 + 1);
        pcm[i * 2 + 1] = static_cast<int16_t>(-(i % 30000 + 1));
    }
    return std::make_shared<engine::AudioClip>(name, std::move(pcm), rate);
}

// A clip holding one constant sample value.
inline std::shared_ptr<const engine::AudioClip> constantClip(int64_t frames, int16_t value, const std::string& name = "dc") {
    return std::make_shared<engine::AudioClip>(name, std::vector<int16_t>(static_cast<std::size_t>(frames) * 2, value), 48000);
}

// The source frame an index clip's output sample names (0 for silence).
inline int64_t playedIndex(float left_sample) { return static_cast<int64_t>(std::lround(left_sample * 32768.0f)) - 1; }

// Pumps completions (as the frame loop does) until `done` holds or the time runs out.
inline bool pumpUntil(const std::function<bool()>& done, double timeout_sec = 10.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_sec);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        engine::Mixer::get().advanceFrame(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace bk_test
