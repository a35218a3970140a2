// The native music player stand-in: loads answered on the main thread (or a failure that
// names the file), playback positions in sample-accurate milliseconds on the headless
// clock, seek, pause and resume of all, release, and play-to-end completion.
#include "tests/engine/audio_fixtures.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "sdk/audio/NativeAudio.h"

#include <gtest/gtest.h>

namespace na = sdk::nativeaudio;
using engine::Mixer;

namespace {

class NativeAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        assets = bk_test::audioFixtureDir() / "assets";
        data = bk_test::audioFixtureDir() / "data";
        fs::create_directories(assets / "songs");
        fs::create_directories(data);
        fs::copy_file(bk_test::makeToneMp3("native48", 3.0, 48000, 2), assets / "songs" / "song_a.mp3",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(bk_test::makeToneMp3("native44", 2.0, 44100, 1), assets / "loose.mp3",
                      fs::copy_options::overwrite_existing);
        engine::Paths::setAssetsDir(assets);
        engine::Paths::setDataDir(data);
        Mixer::get().openHeadless();
        // What the frame loop does: the mixer advances with the frame's time.
        hook = engine::Engine::addHook(engine::FramePhase::Input,
                                       [] { Mixer::get().advanceFrame(engine::Engine::upcomingDelta()); });
    }
    void TearDown() override {
        engine::Engine::removeHook(hook);
        na::reset();
        Mixer::get().close();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(1.0 / 60.0);
    }
    // Loads asynchronously and runs the frame that answers.
    int loadReady(const std::string& name) {
        int ready = 0;
        int id = na::load(name, false, true, [&](int i) { ready = i; }, false);
        frames(1);
        EXPECT_EQ(ready, id) << name;
        return id;
    }
    std::filesystem::path assets, data;
    int hook = 0;
};

TEST_F(NativeAudioTest, LoadAnswersOnALaterFrameWithTheSameId) {
    int ready = 0;
    const int id = na::load("song_a.mp3", false, true, [&](int i) { ready = i; }, false);
    EXPECT_GT(id, 0);
    EXPECT_EQ(ready, 0);  // never inside load
    frames(1);
    EXPECT_EQ(ready, id);
    EXPECT_EQ(na::musicCount(), 1);
    // 3 s at 48 kHz, 16-bit stereo
    EXPECT_NEAR(double(na::memoryBytes()), 3 * 48000 * 4, 1024);
}

// The headless position is the frames mixed since play, in fractional milliseconds; no
// rounding to whole milliseconds.
TEST_F(NativeAudioTest, PositionIsSampleAccurateOnTheFrameClock) {
    const int id = loadReady("song_a.mp3");
    EXPECT_EQ(na::getCurrentPosition(id), 0.0);
    na::play(id);
    for (int n = 1; n <= 90; ++n) {
        frames(1);
        ASSERT_DOUBLE_EQ(na::getCurrentPosition(id), n * 800 / 48.0) << "frame " << n;
    }
    EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 1500.0);
}

// Seeks are exact in milliseconds at 48 kHz and at 44.1 kHz (a mono file from the
// assets folder itself), and clamped at the ends.
TEST_F(NativeAudioTest, SeekToMovesExactly) {
    for (const char* name : {"song_a.mp3", "loose.mp3"}) {
        const int id = loadReady(name);
        na::seekTo(id, 250);  // before play: where play starts
        EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 250.0) << name;
        na::play(id);
        frames(3);
        EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 300.0) << name;
        na::seekTo(id, 1000);  // while playing
        EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 1000.0) << name;
        frames(6);
        EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 1100.0) << name;
        na::seekTo(id, -40);
        EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 0.0) << name;
    }
}

TEST_F(NativeAudioTest, PauseAllHoldsAndResumeAllContinues) {
    const int a = loadReady("song_a.mp3");
    const int b = loadReady("loose.mp3");
    na::play(a);
    na::play(b);
    frames(6);
    na::pauseAll();
    frames(30);
    EXPECT_DOUBLE_EQ(na::getCurrentPosition(a), 100.0);
    EXPECT_DOUBLE_EQ(na::getCurrentPosition(b), 100.0);
    na::resumeAll();
    frames(6);
    EXPECT_DOUBLE_EQ(na::getCurrentPosition(a), 200.0);
    EXPECT_DOUBLE_EQ(na::getCurrentPosition(b), 200.0);
}

TEST_F(NativeAudioTest, ReleaseFreesTheMusicOnce) {
    engine::LogCapture log;
    const int id = loadReady("song_a.mp3");
    na::play(id);
    frames(2);
    na::release(id);
    EXPECT_EQ(na::musicCount(), 0);
    EXPECT_EQ(na::memoryBytes(), 0u);
    EXPECT_EQ(na::getCurrentPosition(id), 0.0);
    frames(1);
    EXPECT_EQ(Mixer::get().activeVoices(), 0);
    na::release(id);
    EXPECT_TRUE(log.contains("unknown music"));
}

// Released while decoding: the answer is dropped, nothing plays, nothing leaks.
TEST_F(NativeAudioTest, ReleaseBeforeReadyDropsTheAnswer) {
    bool called = false;
    const int id = na::load("song_a.mp3", false, true, [&](int) { called = true; }, false);
    na::release(id);
    frames(1);
    EXPECT_FALSE(called);
    EXPECT_EQ(na::musicCount(), 0);
}

// Every failure reaches the failure callback with the file name, is logged, and the loaded
// callback never comes.
TEST_F(NativeAudioTest, FailuresAreReportedWithTheFileName) {
    namespace fs = std::filesystem;
    bk_test::truncatedCopy(assets / "songs" / "song_a.mp3", "cut.mp3", 0.4);
    fs::copy_file(bk_test::audioFixtureDir() / "cut.mp3", assets / "songs" / "cut.mp3", fs::copy_options::overwrite_existing);
    struct Case {
        const char* file;
        bool async;
        const char* why;
    };
    const Case cases[] = {
        // Named where the songs are, with the OS's cause.
        {"nowhere.mp3", true, "assets/songs/nowhere.mp3: No such file or directory"},
        {"nowhere.mp3", false, "assets/songs/nowhere.mp3: No such file or directory"},
        {"cut.mp3", true, "truncated"},
        {"../songs/song_a.mp3", true, "not a plain file name"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        bool loaded = false;
        std::string failedFile, failedWhy;
        int failedId = 0;
        const int id = na::load(c.file, false, c.async, [&](int) { loaded = true; }, false,
                                [&](int i, const std::string& f, const std::string& why) {
                                    failedId = i;
                                    failedFile = f;
                                    failedWhy = why;
                                });
        frames(2);
        EXPECT_FALSE(loaded) << c.file;
        EXPECT_EQ(failedId, id) << c.file;
        EXPECT_EQ(failedFile, c.file);
        EXPECT_NE(failedWhy.find(c.why), std::string::npos) << c.file << ": " << failedWhy;
        EXPECT_TRUE(log.contains(c.file)) << c.file;
        EXPECT_EQ(na::getCurrentPosition(id), 0.0);
    }
    EXPECT_EQ(na::musicCount(), 0);
}

TEST_F(NativeAudioTest, FailureSettingFailsEveryLoad) {
    na::setFailure("storage unavailable");
    std::string why;
    na::load("song_a.mp3", false, true, {}, false, [&](int, const std::string&, const std::string& w) { why = w; });
    EXPECT_EQ(why, "");
    frames(1);
    EXPECT_EQ(why, "song_a.mp3: storage unavailable");
}

TEST_F(NativeAudioTest, SyncAndPersistentLoads) {
    std::filesystem::copy_file(assets / "loose.mp3", data / "saved.mp3", std::filesystem::copy_options::overwrite_existing);
    int ready = 0;
    const int id = na::load("saved.mp3", true, false, [&](int i) { ready = i; }, true);
    EXPECT_EQ(ready, id);
}

TEST_F(NativeAudioTest, PlayBeforeReadyIsIgnoredAndCompletionComesAtTheEnd) {
    engine::LogCapture log;
    int completed = 0;
    const int id = na::load("loose.mp3", false, true, {}, false);
    na::play(id);
    EXPECT_TRUE(log.contains("before the music is ready"));
    frames(1);
    EXPECT_EQ(Mixer::get().activeVoices(), 0);
    na::seekTo(id, 1900);
    na::play(id, [&](int i) { completed = i; });
    frames(5);
    EXPECT_EQ(completed, 0);
    frames(2);
    EXPECT_EQ(completed, id);
    EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 2000.0);
    // Played again after the end, it starts over.
    na::play(id);
    frames(3);
    EXPECT_DOUBLE_EQ(na::getCurrentPosition(id), 50.0);
}

}  // namespace

namespace {

// A song plays on the mixer's music bus, so the player's music level is what it is heard at.
TEST_F(NativeAudioTest, SongsPlayAtTheMusicLevel) {
    const int id = loadReady("song_a.mp3");
    na::play(id);
    frames(6);
    auto loudest = [] {
        std::vector<float> out(2 * 4800);
        Mixer::get().render(out.data(), 4800);
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::abs(v));
        return peak;
    };
    const float full = loudest();
    ASSERT_GT(full, 0.05f);
    Mixer::get().setBusVolume(engine::AudioBus::Music, 0.25f);
    loudest();  // the change ramps over one buffer
    EXPECT_NEAR(loudest(), full * 0.25f, full * 0.02f);
    Mixer::get().setBusVolume(engine::AudioBus::Effects, 0.0f);
    EXPECT_GT(loudest(), 0.0f) << "the effects level leaves songs alone";
    Mixer::get().setBusVolume(engine::AudioBus::Music, 1);
    Mixer::get().setBusVolume(engine::AudioBus::Effects, 1);
}

}  // namespace
