// Decoding clips: MP3 (made by lame from a sox tone at test time) and WAV, the lengths
// and formats they come out with, and the errors for missing, truncated and foreign files;
// length-only loads, which must agree with decoding on every length and every error.
#include "tests/engine/audio_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using engine::AudioClip;
using engine::ClipResult;

namespace {

struct Mp3Case {
    const char* name;
    int rate;
    int channels;
    double seconds;
};

class Mp3Decode : public ::testing::TestWithParam<Mp3Case> {};

// Gapless decoding gives back exactly the frames the encoder was fed, at the file's rate,
// always as stereo.
TEST_P(Mp3Decode, KeepsExactLengthRateAndMakesStereo) {
    const Mp3Case c = GetParam();
    ClipResult r = AudioClip::loadFile(bk_test::makeToneMp3(c.name, c.seconds, c.rate, c.channels));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.clip->sampleRate(), c.rate);
    EXPECT_EQ(r.clip->frames(), static_cast<int64_t>(c.seconds * c.rate));
    EXPECT_DOUBLE_EQ(r.clip->length(), c.seconds);
    EXPECT_EQ(r.clip->name(), std::string(c.name) + ".mp3");
    // The tone is there (peak near half scale) and a mono file plays on both sides.
    int peak = 0;
    bool sidesEqual = true;
    for (int64_t i = 0; i < r.clip->frames(); ++i) {
        peak = std::max(peak, std::abs(int(r.clip->samples()[i * 2])));
        sidesEqual = sidesEqual && r.clip->samples()[i * 2] == r.clip->samples()[i * 2 + 1];
    }
    EXPECT_GT(peak, 8000);
    if (c.channels == 1) {
        EXPECT_TRUE(sidesEqual);
    }

    ClipResult scanned = AudioClip::loadFile(bk_test::makeToneMp3(c.name, c.seconds, c.rate, c.channels),
                                             engine::AudioLoad::LengthOnly);
    ASSERT_TRUE(scanned) << scanned.error;
    EXPECT_TRUE(scanned.clip->lengthOnly());
    EXPECT_EQ(scanned.clip->samples(), nullptr);
    EXPECT_EQ(scanned.clip->frames(), r.clip->frames()) << "a scan gives the decoded length";
    EXPECT_EQ(scanned.clip->sampleRate(), r.clip->sampleRate());
    EXPECT_EQ(scanned.clip->name(), r.clip->name());
}

INSTANTIATE_TEST_SUITE_P(Formats, Mp3Decode,
                         ::testing::Values(Mp3Case{"tone48s", 48000, 2, 2.0}, Mp3Case{"tone44m", 44100, 1, 1.5},
                                           Mp3Case{"tone32s", 32000, 2, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long song is decoded in parallel segments; the joins must not be audible or shifted.
TEST(Mp3DecodeParallel, SegmentsJoinBitIdentically) {
    auto bytes = bk_test::readBytes(bk_test::makeToneMp3("long44", 32.0, 44100, 2));
    ClipResult one = engine::decodeMp3(bytes, "long44.mp3", 1);
    ClipResult four = engine::decodeMp3(bytes, "long44.mp3", 4);
    ASSERT_TRUE(one) << one.error;
    ASSERT_TRUE(four) << four.error;
    ASSERT_EQ(one.clip->frames(), four.clip->frames());
    EXPECT_EQ(0, std::memcmp(one.clip->samples(), four.clip->samples(), one.clip->frames() * 4));
}

struct BadFile {
    const char* label;
    std::function<std::filesystem::path()> make;
    const char* expected;  // a fragment of the error
};

// Every bad file yields no clip and an error that names the file and says what is wrong.
TEST(ClipErrors, BadFilesNameTheFileAndTheFault) {
    namespace fs = std::filesystem;
    const std::vector<BadFile> cases = {
        {"missing", [] { return bk_test::audioFixtureDir() / "no-such-song.mp3"; }, "could not be opened"},
        {"truncated", [] { return bk_test::truncatedCopy(bk_test::makeToneMp3("cut", 3.0, 48000, 2), "cut-half.mp3", 0.5); },
         "truncated"},
        {"header only", [] { return bk_test::truncatedCopy(bk_test::makeToneMp3("cut", 3.0, 48000, 2), "cut-head.mp3", 0.002); },
         "cut-head.mp3"},
        {"not audio",
         [] {
             auto p = bk_test::audioFixtureDir() / "notes.mp3";
             std::ofstream(p) << "these are not the sounds you are looking for";
             return p;
         },
         "not a readable MP3"},
        {"empty",
         [] {
             auto p = bk_test::audioFixtureDir() / "empty.wav";
             std::ofstream(p).flush();
             return p;
         },
         "empty"},
        {"broken wav",
         [] { return bk_test::truncatedCopy(bk_test::makeToneWav("wavcut", 0.5, 48000, 2), "wavcut-head.wav", 0.0001); },
         "wavcut-head.wav"},
    };
    for (const BadFile& c : cases) {
        fs::path path = c.make();
        ClipResult r = AudioClip::loadFile(path);
        EXPECT_FALSE(r) << c.label;
        EXPECT_NE(r.error.find(path.filename().string()), std::string::npos) << c.label << ": " << r.error;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.label << ": " << r.error;
        ClipResult scanned = AudioClip::loadFile(path, engine::AudioLoad::LengthOnly);
        EXPECT_FALSE(scanned) << c.label;
        EXPECT_EQ(scanned.error, r.error) << c.label << ": a length-only load fails in the same words";
    }
}

// A scan stands in for a decode only if it accepts and refuses the same files: a song cut or
// damaged anywhere (its first frame, its middle, its end, its tag) must give the same length
// or the same error either way.
TEST(ClipErrors, LengthOnlyLoadsAgreeWithDecodingOnDamagedSongs) {
    const std::vector<uint8_t> song = bk_test::readBytes(bk_test::makeToneMp3("damage", 4.0, 44100, 2));
    ASSERT_GT(song.size(), 4000u);
    struct Damage {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    auto zero = [](double from, double to) {
        return [=](std::vector<uint8_t>& b) {
            std::fill(b.begin() + static_cast<long>(b.size() * from), b.begin() + static_cast<long>(b.size() * to), 0);
        };
    };
    auto cut = [](double keep) { return [=](std::vector<uint8_t>& b) { b.resize(static_cast<size_t>(b.size() * keep)); }; };
    auto noise = [](double from, double to) {
        return [=](std::vector<uint8_t>& b) {
            uint32_t x = 12345;
            for (size_t i = static_cast<size_t>(b.size() * from); i < b.size() * to; ++i) {
                x = x * 1103515245 + 12345;
                b[i] = static_cast<uint8_t>(x >> 24);
            }
        };
    };
    const std::vector<Damage> damages = {
        {"intact", [](std::vector<uint8_t>&) {}},
        {"cut to 10%", cut(0.10)},
        {"cut to 60%", cut(0.60)},
        {"cut to 99%", cut(0.99)},
        {"last bytes lost", [](std::vector<uint8_t>& b) { b.resize(b.size() - 100); }},
        {"first frame zeroed", zero(0.0, 0.02)},
        {"header frame noise", noise(0.0, 0.01)},
        {"middle zeroed", zero(0.40, 0.45)},
        {"middle noise", noise(0.50, 0.55)},
        {"end noise", noise(0.95, 1.0)},
        {"one byte flipped", [](std::vector<uint8_t>& b) { b[b.size() / 3] ^= 0xFF; }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = song;
        d.apply(bytes);
        ClipResult decoded = AudioClip::decode(bytes, "damage.mp3");
        ClipResult scanned = AudioClip::decode(bytes, "damage.mp3", engine::AudioLoad::LengthOnly);
        EXPECT_EQ(bool(scanned), bool(decoded)) << d.label << ": decoded \"" << decoded.error << "\", scanned \""
                                                << scanned.error << "\"";
        EXPECT_EQ(scanned.error, decoded.error) << d.label;
        if (decoded && scanned) {
            EXPECT_EQ(scanned.clip->frames(), decoded.clip->frames()) << d.label;
            EXPECT_EQ(scanned.clip->sampleRate(), decoded.clip->sampleRate()) << d.label;
        }
    }
}

// WAV files of any sample format and channel count become 16-bit stereo at their own rate.
TEST(WavDecode, ConvertsFormatAndChannelsKeepsRate) {
    struct Case {
        const char* name;
        const char* soxArgs;
        int rate;
        int64_t frames;
    };
    const Case cases[] = {
        {"mono22k8bit", "-r 22050 -c 1 -b 8", 22050, 11025},
        {"stereo48k24bit", "-r 48000 -c 2 -b 24", 48000, 24000},
        {"mono44kfloat", "-r 44100 -c 1 -b 32 -e floating-point", 44100, 4410},
    };
    for (const Case& c : cases) {
        auto path = bk_test::audioFixtureDir() / (std::string(c.name) + ".wav");
        bk_test::runTool(std::string("sox -n ") + c.soxArgs + " '" + path.string() + "' synth " +
                         std::to_string(double(c.frames) / c.rate) + " sine 300 vol 0.5");
        ClipResult r = AudioClip::loadFile(path);
        ASSERT_TRUE(r) << c.name << ": " << r.error;
        EXPECT_EQ(r.clip->sampleRate(), c.rate) << c.name;
        EXPECT_EQ(r.clip->frames(), c.frames) << c.name;
        int peak = 0;
        for (int64_t i = 0; i < r.clip->frames() * 2; ++i) peak = std::max(peak, std::abs(int(r.clip->samples()[i])));
        EXPECT_NEAR(peak, 16384, 600) << c.name;
    }
}

}  // namespace
