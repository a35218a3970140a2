// Saving and loading the game data: XML, AES-GCM sealing (with the cached key) and the
// atomic write, in the settings store (the game's location) and as a file. The target is
// under 5 ms per save.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/common/peak_memory.h"
#include "bench/common/scratch_data_dir.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "progress/GameSave.h"
#include "progress/XMLSerializer.h"

namespace {

// A fresh writable folder (BK_BENCH_DIR, else the temporary folder; give a folder on the
// disk the game would use so the fsyncs cost what they cost) and a first save, so the key
// is derived before timing.
class SaveFixture {
public:
    explicit SaveFixture(sdk::savefile::Location location) {
        engine::Log::setEchoToStderr(false);
        engine::SettingsStore::resetShared();
        XMLSerializer::SaveLocation = location;
        XMLSerializer::Init();
        GameSave::Unload();
        GameSave::GameData& data = GameSave::CurrentGameData();
        for (int i = 1; i < 8; ++i) data.items.push_back(std::to_string(i));
        GameSave::SaveGameData();
    }
    ~SaveFixture() {
        GameSave::Unload();
        engine::SettingsStore::resetShared();
        engine::Log::setEchoToStderr(true);
    }

private:
    bench::ScratchDataDir _data;  // before the world is set up, gone after it
};

void saveGameData(benchmark::State& state, sdk::savefile::Location location) {
    SaveFixture fixture(location);
    int coins = 0;
    for (auto _ : state) {
        GameSave::CurrentGameData().coins = ++coins;
        GameSave::SaveGameData();
    }
    state.counters["peak_MB"] = bench::peakMemory_MB();
}

void BM_SaveGameData_SettingsStore(benchmark::State& state) {
    saveGameData(state, sdk::savefile::Location::SettingsStore);
}
void BM_SaveGameData_File(benchmark::State& state) { saveGameData(state, sdk::savefile::Location::File); }

void BM_LoadGameData(benchmark::State& state) {
    SaveFixture fixture(sdk::savefile::Location::SettingsStore);
    for (auto _ : state) {
        GameSave::LoadGameData();
        benchmark::DoNotOptimize(GameSave::CurrentGameData().coins);
    }
    state.counters["peak_MB"] = bench::peakMemory_MB();
}

}  // namespace

BENCHMARK(BM_SaveGameData_SettingsStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGameData_File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGameData)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
