// MP3 encoding with LAME; see Mp3Encoder.h.
#include "songimport/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <string>

#include "songimport/MusicFile.h"

namespace songimport {

struct Mp3Encoder::State {
    // Stays null until the first block arrives, which is how finish() knows that nothing was
    // added.
    lame_global_flags* lame = nullptr;
    int channels = 0;
    long rate_hz = 0;
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer;
    std::vector<float> stereo;
    ~State() {
        if (lame) lame_close(lame);
    }
};

Mp3Encoder::Mp3Encoder() : _state(std::make_unique<State>()) {}
// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
Mp3Encoder::~Mp3Encoder() = default;

void Mp3Encoder::add(std::span<const float> interleaved, int channels, long rate_hz) {
    State& s = *_state;
    // The first block fixes the format. All settings must be made before lame_init_params, which
    // applies them.
    if (!s.lame) {
        s.lame = lame_init();
        if (!s.lame) throw ImportError("the MP3 encoder could not start");
        s.channels = channels;
        s.rate_hz = rate_hz;
        lame_set_in_samplerate(s.lame, static_cast<int>(rate_hz));
        lame_set_num_channels(s.lame, std::min(channels, 2));
        lame_set_mode(s.lame, channels == 1 ? MONO : JOINT_STEREO);
        lame_set_VBR(s.lame, vbr_default);
        lame_set_VBR_quality(s.lame, 4.0f);
        lame_set_quality(s.lame, 7);  // the fast psychoacoustic search: an import should take seconds
        // Makes LAME reserve the leading frame that finish() later overwrites.
        lame_set_bWriteVbrTag(s.lame, 1);
        if (lame_init_params(s.lame) < 0) throw ImportError("the MP3 encoder refused the music's format");
    }
    if (channels != s.channels || rate_hz != s.rate_hz) throw ImportError("the music changes format midway");
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    if (frames == 0) return;
    const float* pcm = interleaved.data();
    if (channels > 2) {
        s.stereo.resize(frames * 2);
        for (size_t f = 0; f < frames; ++f) {
            float l = 0, r = 0;
            // Even-numbered channels go to the left and odd ones to the right, whatever their
            // speaker position. Each side is divided by its own count so the mix can't exceed the
            // input's peak: with five channels, left is a sum of three and right a sum of two.
            for (int c = 0; c < channels; ++c) (c % 2 ? r : l) += interleaved[f * channels + c];
            s.stereo[2 * f] = l / static_cast<float>((channels + 1) / 2);
            s.stereo[2 * f + 1] = r / static_cast<float>(channels / 2);
        }
        pcm = s.stereo.data();
    }
    // LAME's worst-case output size, 1.25 bytes per frame plus 7200: a block of 8192 frames gets
    // 17440 bytes.
    s.buffer.resize(frames * 5 / 4 + 7200);
    const int written =
        channels == 1
            ? lame_encode_buffer_ieee_float(s.lame, pcm, pcm, static_cast<int>(frames), s.buffer.data(),
                                            static_cast<int>(s.buffer.size()))
            : lame_encode_buffer_interleaved_ieee_float(s.lame, pcm, static_cast<int>(frames), s.buffer.data(),
                                                        static_cast<int>(s.buffer.size()));
    if (written < 0) throw ImportError("the MP3 encoder failed (" + std::to_string(written) + ")");
    // written may be 0, since LAME holds samples back until it can complete an MP3 frame; finish()
    // collects the remainder.
    s.out.insert(s.out.end(), s.buffer.begin(), s.buffer.begin() + written);
}

std::vector<uint8_t> Mp3Encoder::finish() {
    State& s = *_state;
    if (!s.lame) return {};
    s.buffer.resize(7200);
    // Must come before the tag is fetched, because the tag describes the complete stream,
    // including its final padding.
    const int written = lame_encode_flush(s.lame, s.buffer.data(), static_cast<int>(s.buffer.size()));
    if (written < 0) throw ImportError("the MP3 encoder failed to finish (" + std::to_string(written) + ")");
    s.out.insert(s.out.end(), s.buffer.begin(), s.buffer.begin() + written);
    // The LAME tag replaces the placeholder frame LAME put first: it tells the decoder the delay and
    // padding to cut.
    std::vector<uint8_t> tag(8192);
    const size_t tagSize = lame_get_lametag_frame(s.lame, tag.data(), tag.size());
    // Overwrites in place, so the audio frames behind the tag don't move. A size of 0 means LAME
    // has no tag to give, and the stream is left as it is.
    if (tagSize > 0 && tagSize <= s.out.size()) std::copy_n(tag.begin(), tagSize, s.out.begin());
    // Hands over the accumulated bytes instead of copying them, so call finish() once, after the
    // last add().
    return std::move(s.out);
}

}  // namespace songimport
