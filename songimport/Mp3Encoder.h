// MP3 encoding with LAME, for music the player imports in another format (the game plays MP3):
// VBR, with the LAME tag at the front so a gapless decoder (the game's) starts the audio exactly
// where the original starts, and the chart's times stay true. Fed block by block.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace songimport {

class Mp3Encoder {
public:
    Mp3Encoder();
    ~Mp3Encoder();
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    // Interleaved float frames; channels and rate must stay those of the first block. More than
    // two channels are mixed down to stereo. Throws ImportError when LAME refuses.
    void add(std::span<const float> interleaved, int channels, long rate_hz);
    // Flushes, writes the LAME tag and returns the whole file (empty when nothing was added).
    std::vector<uint8_t> finish();

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace songimport
