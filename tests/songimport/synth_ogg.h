// Ogg Vorbis fixtures for the import's tests, written through libsndfile's encoder.
#pragma once

#include <sndfile.h>

#include <filesystem>

#include "songimport/MusicFile.h"

namespace synth {

// An Ogg Vorbis file of the audio, through libsndfile's encoder.
inline void writeOgg(const std::filesystem::path& path, const songimport::MonoAudio& a) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(a.rate_hz);
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return;
    sf_writef_float(file, a.samples.data(), static_cast<sf_count_t>(a.samples.size()));
    sf_close(file);
}

}  // namespace synth
