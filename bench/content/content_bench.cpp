// Content loading speed on a large chart built here: 5 tracks (one per difficulty), 50,000 notes,
// about 340 KB. The key is derived once (as in the game after the first song); the cold
// derivation is measured on its own.
//
//   bench_content [--write-chart FILE.mid] [benchmark flags]
// --write-chart saves the chart's MIDI bytes (for the @tonejs/midi comparison in this folder).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench/common/peak_memory.h"
#include "content/BinaryContentFile.h"
#include "content/CryptoHelper.h"
#include "content/NoteGeneration.h"
#include "engine/core/Log.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace Quillon::Data;

constexpr int kTracks = 5;
constexpr int kNotesPerTrack = 10000;
constexpr int kChartNotes = kTracks * kNotesPerTrack;

void putVlq(Bytes& out, uint32_t v) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = static_cast<uint8_t>((v & 0x7F) | 0x80);
    while (n) out.push_back(tmp[--n]);
}

void putBigEndian(Bytes& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Track t holds difficulty t's keys: taps and holds one after another, the note-offs written as
// running-status note-ons of velocity 0, as sequencers do.
Bytes buildChart() {
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    putBigEndian(file, kTracks, 2);
    putBigEndian(file, 480, 2);
    for (int t = 0; t < kTracks; ++t) {
        Bytes track;
        if (t == 0) track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
        const uint8_t low = ContentNoteGenerator::lowestNotes[t];
        const uint8_t span = ContentNoteGenerator::highestNotes[t] - low + 1;
        for (int i = 0; i < kNotesPerTrack; ++i) {
            const uint8_t key = static_cast<uint8_t>(low + next(span));
            putVlq(track, next(240));
            if (i == 0) track.push_back(0x90);
            track.insert(track.end(), {key, 100});
            putVlq(track, next(3) == 0 ? 120 + next(600) : 30 + next(50));  // hold or tap
            track.insert(track.end(), {key, 0});
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        putBigEndian(file, static_cast<uint32_t>(track.size()), 4);
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

const Bytes& chart() {
    static const Bytes bytes = buildChart();
    return bytes;
}

const Bytes& content() {
    static const Bytes bytes = Quillon::Content::CryptoHelper::EnCryptContentFile(chart());
    return bytes;
}

void report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kChartNotes);
    state.counters["chart_KB"] = static_cast<double>(bytes) / 1024.0;
}

// Decrypt + parse + generate, the whole LoadFileContent, for the Easy track.
void BM_LoadFileContent(benchmark::State& state) {
    size_t notes = 0;
    for (auto _ : state) {
        NoteGeneration::LoadFileContent(content(), Difficulty::Easy, [&](NoteList list) { notes = list.size(); }, nullptr);
        benchmark::DoNotOptimize(notes);
    }
    state.counters["easy_notes"] = static_cast<double>(notes);
    report(state, content().size());
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_LoadFileContent)->Unit(benchmark::kMillisecond);

void BM_Decrypt(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Quillon::Content::CryptoHelper::DeCryptContentFile(content()));
    report(state, content().size());
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond);

// The reader alone: the figure compared with @tonejs/midi on the same bytes.
void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        Quillon::Synth::BinaryContent::BinaryContentFile file(chart());
        benchmark::DoNotOptimize(file.tracks.data());
    }
    report(state, chart().size());
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// Parse, combine and pair (no decryption).
void BM_Generate(benchmark::State& state) {
    ContentNoteGenerator generator;
    size_t notes = 0;
    for (auto _ : state) {
        generator.GenerateNotes(std::span<const uint8_t>(chart()), Difficulty::Easy, nullptr,
                                [&](NoteList list) { notes = list.size(); }, nullptr);
        benchmark::DoNotOptimize(notes);
    }
    report(state, chart().size());
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);

// A first load with a password not seen before: the PBKDF2 derivation included.
void BM_DecryptColdKey(benchmark::State& state) {
    const Bytes sealed = Quillon::Content::CryptoHelper::EnCryptContentFile(Bytes(16, 1));
    uint8_t password[32] = {};
    uint32_t counter = 0;
    for (auto _ : state) {
        std::memcpy(password, &++counter, sizeof counter);
        try {
            benchmark::DoNotOptimize(Quillon::Content::CryptoHelper::AES_Decrypt(sealed, password));
        } catch (const std::exception&) {  // another key: bad padding is expected
        }
    }
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_DecryptColdKey)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-chart") != 0) continue;
        std::ofstream(argv[i + 1], std::ios::binary)
            .write(reinterpret_cast<const char*>(chart().data()), static_cast<std::streamsize>(chart().size()));
        std::printf("wrote %zu bytes to %s\n", chart().size(), argv[i + 1]);
        for (int k = i; k + 2 < argc; ++k) argv[k] = argv[k + 2];
        argc -= 2;
        break;
    }
    engine::Log::setEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
