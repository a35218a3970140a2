// Fuzzes the import's reading of a music file: the kind, size and header checks made before a
// byte of music is read, then the reader itself, at the import's limit of 20 minutes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "songimport/MusicFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        engine::Log::setEchoToStderr(false);
        return "/tmp/bk-fuzz-music-" + std::to_string(::getpid());
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        songimport::checkMusicFile(path, 20 * 60);
        (void)songimport::readMusicFile(path, {}, {}, 20 * 60);
    } catch (const songimport::ImportError&) {
    }
    std::remove(path.c_str());
    return 0;
}
