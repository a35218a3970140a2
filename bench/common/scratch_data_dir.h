// A fresh data folder for one benchmark, removed afterwards: under BK_BENCH_DIR when it is set
// (give a folder on the disk the game would use, so the fsyncs cost what they cost), else in
// the temporary folder. The game's data folder points at it while it lives.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/Paths.h"

namespace bench {

class ScratchDataDir {
public:
    ScratchDataDir() {
        const char* base = std::getenv("BK_BENCH_DIR");
        const std::filesystem::path parent = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "bk-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) _path = pattern;
        engine::Paths::setDataDir(_path);
    }
    ~ScratchDataDir() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;

    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace bench
