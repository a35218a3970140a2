// The mixer in headless mode: the audio clock and every voice position against the frames
// actually mixed, sample-accurate starts (also scheduled ones), seek, pause, volume, mute,
// loop, the end of a clip, voice slots, and load completions on the main thread.
#include "tests/engine/audio_fixtures.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <thread>

using engine::Mixer;
using engine::VoiceHandle;
using engine::VoiceStart;

namespace {

class MixerHeadless : public ::testing::Test {
protected:
    void SetUp() override { mixer().openHeadless(); }
    void TearDown() override { mixer().close(); }
    static Mixer& mixer() { return Mixer::get(); }

    // Renders `frames` frames and returns them (interleaved stereo).
    std::vector<float> render(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        mixer().render(out.data(), frames);
        return out;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) mixer().advanceFrame(1.0 / 60.0);
    }
};

// At 60 frames a second the clock moves 800 frames a frame, and a voice's position is the
// frames it has been mixed for, exactly, at any clip rate.
TEST_F(MixerHeadless, PositionIsTheFramesMixedAtAnyRate) {
    for (int rate : {48000, 44100, 22050}) {
        mixer().openHeadless();
        VoiceHandle v = mixer().play(bk_test::indexClip(10 * rate, rate), {});
        EXPECT_EQ(mixer().positionFrames(v), 0.0);
        frames(90);
        EXPECT_EQ(mixer().dspFrames(), 90 * 800);
        EXPECT_DOUBLE_EQ(mixer().dspTime(), 1.5);
        EXPECT_DOUBLE_EQ(mixer().positionFrames(v), 90.0 * 800 * rate / 48000) << rate;
        EXPECT_DOUBLE_EQ(mixer().positionSeconds(v), 1.5) << rate;
    }
}

// The output proves it: the frame heard at clock frame n is source frame n - start.
TEST_F(MixerHeadless, OutputFollowsTheReportedPosition) {
    frames(3);
    VoiceHandle v = mixer().play(bk_test::indexClip(48000), {});
    for (int buffer = 0; buffer < 5; ++buffer) {
        const int64_t expected = static_cast<int64_t>(mixer().positionFrames(v));
        auto out = render(300);
        EXPECT_EQ(bk_test::playedIndex(out[0]), expected);
        EXPECT_EQ(bk_test::playedIndex(out[299 * 2]), expected + 299);
        EXPECT_FLOAT_EQ(out[1], -out[0]);
    }
}

// A scheduled start lands on its clock frame inside a buffer; an intro and a main part
// scheduled back to back join without a gap or an overlap.
TEST_F(MixerHeadless, ScheduledStartsAreSampleAccurateAndGapless) {
    const int64_t now = mixer().dspFrames();
    auto intro = bk_test::constantClip(700, 1000, "intro");
    auto main = bk_test::indexClip(5000, 48000, "main");
    VoiceStart at;
    at.start_dsp_frame = now + 1000;
    mixer().play(intro, at);
    at.start_dsp_frame = now + 1700;
    VoiceHandle mainVoice = mixer().play(main, at);
    EXPECT_TRUE(mixer().isActive(mainVoice));  // scheduled counts as playing
    std::vector<float> all;
    for (int i = 0; i < 6; ++i) {
        auto out = render(512);
        all.insert(all.end(), out.begin(), out.end());
    }
    EXPECT_EQ(all[999 * 2], 0.0f);
    EXPECT_FLOAT_EQ(all[1000 * 2], 1000 / 32768.0f);
    EXPECT_FLOAT_EQ(all[1699 * 2], 1000 / 32768.0f);
    EXPECT_EQ(bk_test::playedIndex(all[1700 * 2]), 0);
    EXPECT_EQ(bk_test::playedIndex(all[3000 * 2]), 1300);
    EXPECT_DOUBLE_EQ(mixer().positionFrames(mainVoice), 6 * 512 - 1700);
}

// A seek shows at once, plays from its frame on the next buffer, and is clamped to the clip.
TEST_F(MixerHeadless, SeekIsImmediateAndExact) {
    VoiceHandle v = mixer().play(bk_test::indexClip(48000), {});
    frames(10);
    mixer().seek(v, 12000);
    EXPECT_EQ(mixer().positionFrames(v), 12000.0);
    auto out = render(100);
    EXPECT_EQ(bk_test::playedIndex(out[0]), 12000);
    EXPECT_EQ(mixer().positionFrames(v), 12100.0);
    mixer().seek(v, 999999);
    EXPECT_EQ(mixer().positionFrames(v), 48000.0);
    // Seeks issued before the voice's first buffer are kept too.
    VoiceHandle w = mixer().play(bk_test::indexClip(48000), {});
    mixer().seek(w, 250);
    EXPECT_EQ(mixer().positionFrames(w), 250.0);
    frames(1);
    EXPECT_EQ(mixer().positionFrames(w), 1050.0);
}

// Paused voices hold their position and output nothing; resuming continues from there.
TEST_F(MixerHeadless, PauseHoldsThePosition) {
    VoiceHandle v = mixer().play(bk_test::indexClip(48000), {});
    frames(3);
    mixer().setPaused(v, true);
    frames(5);
    EXPECT_EQ(mixer().positionFrames(v), 2400.0);
    auto silent = render(64);
    EXPECT_EQ(silent[0], 0.0f);
    mixer().setPaused(v, false);
    auto out = render(64);
    EXPECT_EQ(bk_test::playedIndex(out[0]), 2400);  // the silent render did not move it
    EXPECT_EQ(mixer().positionFrames(v), 2400.0 + 64);
    EXPECT_TRUE(mixer().isActive(v));
}

// A voice paused before its first buffer (a music paused in the frame it started, a seek
// already asked for) stands at its start: its position does not run while nothing plays.
TEST_F(MixerHeadless, AVoicePausedBeforeItsFirstBufferStandsStill) {
    VoiceHandle v = mixer().play(bk_test::indexClip(48000), {});
    mixer().seek(v, 1000);
    mixer().setPaused(v, true);
    frames(5);
    EXPECT_EQ(mixer().positionFrames(v), 1000.0);
    mixer().setPaused(v, false);
    auto out = render(64);
    EXPECT_EQ(bk_test::playedIndex(out[0]), 1000);
    EXPECT_EQ(mixer().positionFrames(v), 1000.0 + 64);
}

// Volume scales the samples (a change ramps over one buffer), mute silences without
// stopping, and voices add up.
TEST_F(MixerHeadless, VolumeMuteAndSum) {
    VoiceHandle a = mixer().play(bk_test::constantClip(48000, 8192), {});
    VoiceStart quiet;
    quiet.volume = 0.5f;
    VoiceHandle b = mixer().play(bk_test::constantClip(48000, 8192), quiet);
    EXPECT_FLOAT_EQ(render(16)[0], 0.25f + 0.125f);
    mixer().setMute(a, true);
    auto ramp = render(512);
    EXPECT_GT(ramp[0], 0.125f);  // ramping down, no click
    EXPECT_FLOAT_EQ(ramp[511 * 2], 0.125f);
    EXPECT_FLOAT_EQ(render(16)[0], 0.125f);
    mixer().setVolume(b, 7.0f);  // clamped to 1
    render(512);
    EXPECT_FLOAT_EQ(render(16)[0], 0.25f);
    EXPECT_TRUE(mixer().isActive(a));
}

// A bus's volume scales every voice on it and no other; a held bus is silent and gives back
// its volume when let go; the advert bus follows neither game bus.
TEST_F(MixerHeadless, BusesScaleTheirOwnVoices) {
    VoiceStart onMusic, onAdvert;
    onMusic.bus = engine::AudioBus::Music;
    onAdvert.bus = engine::AudioBus::Advert;
    VoiceHandle music = mixer().play(bk_test::constantClip(48000, 8192), onMusic);
    mixer().setBusVolume(engine::AudioBus::Music, 0.5f);
    mixer().setBusVolume(engine::AudioBus::Effects, 0.25f);
    EXPECT_FLOAT_EQ(render(16)[0], 0.125f) << "a new voice starts at its bus's volume";
    VoiceHandle effect = mixer().play(bk_test::constantClip(48000, 8192), {});
    render(512);
    EXPECT_FLOAT_EQ(render(16)[0], 0.125f + 0.0625f);
    mixer().stop(effect);
    mixer().setBusHeld(engine::AudioBus::Music, true);
    mixer().setBusHeld(engine::AudioBus::Effects, true);
    mixer().play(bk_test::constantClip(48000, 8192), onAdvert);
    render(512);
    EXPECT_FLOAT_EQ(render(16)[0], 0.25f) << "only the advert is heard";
    mixer().stop(music);
    mixer().setBusHeld(engine::AudioBus::Music, false);
    mixer().setBusHeld(engine::AudioBus::Effects, false);
    EXPECT_FLOAT_EQ(mixer().busVolume(engine::AudioBus::Music), 0.5f) << "the level is kept under the hold";
    mixer().setBusVolume(engine::AudioBus::Music, 1);
    mixer().setBusVolume(engine::AudioBus::Effects, 1);
}

// Loud voices are clamped to full scale rather than wrapping.
TEST_F(MixerHeadless, OutputIsClamped) {
    for (int i = 0; i < 5; ++i) mixer().play(bk_test::constantClip(100, 30000), {});
    EXPECT_FLOAT_EQ(render(8)[0], 1.0f);
}

// A looping voice wraps to its first frame; a one-shot ends, goes silent, reports its
// length and frees its slot.
TEST_F(MixerHeadless, LoopWrapsAndOneShotEnds) {
    VoiceStart looping;
    looping.loop = true;
    VoiceHandle loop = mixer().play(bk_test::indexClip(300), looping);
    auto out = render(1000);
    EXPECT_EQ(bk_test::playedIndex(out[299 * 2]), 299);
    EXPECT_EQ(bk_test::playedIndex(out[300 * 2]), 0);
    EXPECT_EQ(bk_test::playedIndex(out[999 * 2]), 99);
    mixer().stop(loop);

    VoiceHandle once = mixer().play(bk_test::indexClip(300), {});
    out = render(512);
    EXPECT_EQ(bk_test::playedIndex(out[299 * 2]), 299);
    EXPECT_EQ(out[300 * 2], 0.0f);
    EXPECT_FALSE(mixer().isActive(once));
    EXPECT_EQ(mixer().positionFrames(once), 300.0);
    mixer().advanceFrame(0);
    EXPECT_EQ(mixer().activeVoices(), 0);
    EXPECT_EQ(mixer().clipOf(once), nullptr);  // the clip was freed with the slot
}

// Stopping is idempotent, a stale handle does nothing, and a full mixer refuses (and says
// so) until a slot is free again.
TEST_F(MixerHeadless, StopTwiceAndSlotReuse) {
    engine::LogCapture log;
    auto clip = bk_test::indexClip(48000);
    std::vector<VoiceHandle> voices;
    for (int i = 0; i < Mixer::kMaxVoices; ++i) voices.push_back(mixer().play(clip, {}));
    EXPECT_FALSE(mixer().play(clip, {}));
    EXPECT_TRUE(log.contains("voices are busy"));
    mixer().stop(voices[5]);
    mixer().stop(voices[5]);
    EXPECT_FALSE(mixer().isActive(voices[5]));
    frames(1);
    VoiceHandle fresh = mixer().play(clip, {});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh.slot, voices[5].slot);
    mixer().stop(voices[5]);  // stale: must not touch the new voice
    mixer().setVolume(voices[5], 0.0f);
    frames(1);
    EXPECT_TRUE(mixer().isActive(fresh));
    EXPECT_EQ(mixer().positionFrames(fresh), 800.0);
    EXPECT_EQ(mixer().positionFrames(voices[5]), 0.0);
}

// A handle from before a close and reopen never reaches the voices that came after.
TEST_F(MixerHeadless, HandlesDoNotSurviveAReopen) {
    VoiceHandle old = mixer().play(bk_test::indexClip(48000), {});
    mixer().openHeadless();
    VoiceHandle fresh = mixer().play(bk_test::indexClip(48000), {});
    EXPECT_EQ(fresh.slot, old.slot);
    mixer().stop(old);
    frames(1);
    EXPECT_TRUE(mixer().isActive(fresh));
    EXPECT_FALSE(mixer().isActive(old));
}

// Loads finish on the worker but their callbacks run on the main thread, inside the frame
// pump; headless, a load always completes at the first frame after it was asked for.
TEST_F(MixerHeadless, LoadCompletesOnTheMainThreadAtTheNextFrame) {
    auto mp3 = bk_test::makeToneMp3("mixer-load", 1.0, 48000, 2);
    const auto mainThread = std::this_thread::get_id();
    std::thread::id calledOn;
    std::shared_ptr<const engine::AudioClip> loaded;
    mixer().loadClipAsync(mp3, [&](auto clip, const std::string& error) {
        calledOn = std::this_thread::get_id();
        loaded = clip;
        EXPECT_EQ(error, "");
    });
    EXPECT_EQ(loaded, nullptr);
    frames(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(calledOn, mainThread);
    EXPECT_EQ(loaded->frames(), 48000);
}

TEST_F(MixerHeadless, FailedLoadReportsTheFileName) {
    bool called = false;
    std::string reported;
    mixer().loadClipAsync(bk_test::audioFixtureDir() / "lost-song.mp3", [&](auto clip, const std::string& error) {
        called = true;
        EXPECT_EQ(clip, nullptr);
        reported = error;
    });
    frames(1);
    EXPECT_TRUE(called);
    EXPECT_NE(reported.find("lost-song.mp3"), std::string::npos);
    // Nobody listening: the mixer logs it rather than dropping it.
    engine::LogCapture log;
    mixer().loadClipAsync(bk_test::audioFixtureDir() / "lost-too.mp3", {});
    frames(1);
    EXPECT_TRUE(log.contains("lost-too.mp3"));
}

// A length-only clip stands in for its decoded twin in runs nobody hears: side by side in one
// mixer, through buffers of odd sizes, a start offset, a scheduled start, a seek and a pause,
// both voices report the same position and end on the same frame; the stand-in is silent.
TEST_F(MixerHeadless, LengthOnlyVoicesMoveAndEndExactlyLikeDecodedOnes) {
    struct Case { int rate; bool loop; int64_t offset; int64_t startDelay; };
    for (const Case c : {Case{44100, false, 0, -1}, Case{48000, false, 1234, 700}, Case{22050, false, 0, 31},
                         Case{44100, true, 10, -1}}) {
        mixer().openHeadless();
        const int64_t length = c.rate + 77;  // not a whole number of buffers at any rate
        auto decoded = std::make_shared<engine::AudioClip>("song", std::vector<int16_t>(length * 2, 0), c.rate);
        auto scanned = std::make_shared<engine::AudioClip>("song", length, c.rate);
        ASSERT_TRUE(scanned->lengthOnly());
        VoiceStart start;
        start.loop = c.loop;
        start.offset_frames = c.offset;
        start.start_dsp_frame = c.startDelay < 0 ? -1 : mixer().dspFrames() + c.startDelay;
        VoiceHandle a = mixer().play(decoded, start), b = mixer().play(scanned, start);
        const std::string where = "rate " + std::to_string(c.rate) + (c.loop ? " looping" : "");
        int ended = -1;
        for (int step = 0; step < 200 && ended < 0; ++step) {
            if (step == 5) {
                mixer().seek(a, length / 3);
                mixer().seek(b, length / 3);
            }
            mixer().setPaused(a, step >= 9 && step < 12);
            mixer().setPaused(b, step >= 9 && step < 12);
            auto out = render(97 + step % 7 * 61);
            for (float sample : out) ASSERT_EQ(sample, 0.0f) << where << ": the stand-in adds nothing";
            ASSERT_EQ(mixer().positionFrames(a), mixer().positionFrames(b)) << where << ", step " << step;
            ASSERT_EQ(mixer().isActive(a), mixer().isActive(b)) << where << ", step " << step;
            if (!mixer().isActive(a)) ended = step;
        }
        if (c.loop) {
            EXPECT_EQ(ended, -1) << where << ": a loop never ends";
        } else {
            EXPECT_GT(ended, 12) << where;
            EXPECT_EQ(mixer().positionFrames(b), static_cast<double>(length)) << where;
        }
    }
}

// The mixer of a headless game run loads MP3s length only; any other mixer decodes them.
TEST_F(MixerHeadless, LengthOnlyMixersScanWhatTheyLoad) {
    auto mp3 = bk_test::makeToneMp3("mixer-scan", 1.0, 44100, 2);
    for (auto audio : {engine::HeadlessAudio::Decoded, engine::HeadlessAudio::LengthOnly}) {
        mixer().openHeadless(audio);
        std::shared_ptr<const engine::AudioClip> loaded;
        mixer().loadClipAsync(mp3, [&](auto clip, const std::string&) { loaded = clip; });
        frames(1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->frames(), 44100);
        EXPECT_EQ(loaded->lengthOnly(), audio == engine::HeadlessAudio::LengthOnly);
    }
    mixer().openDevice();
    EXPECT_EQ(mixer().clipLoading(), engine::AudioLoad::Decode) << "what is heard is decoded";
}

// With no audio open nothing plays, and the caller is told.
TEST(MixerClosed, PlayRefusesAndLogs) {
    engine::LogCapture log;
    Mixer::get().close();
    EXPECT_FALSE(Mixer::get().play(bk_test::indexClip(100), {}));
    EXPECT_TRUE(log.contains("not open"));
}

// On a device (SDL's dummy driver under CTest) the position is what the device has taken
// minus its latency: never ahead of the mix, never further behind than latency + a buffer,
// and never backwards.
TEST(MixerDevice, PositionTrailsTheMixAndNeverGoesBack) {
    Mixer& m = Mixer::get();
    if (!m.openDevice()) {
        m.close();
        GTEST_SKIP() << "no audio device, not even the dummy driver";
    }
    VoiceHandle v = m.play(bk_test::indexClip(48000 * 5), {});
    double last = 0;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const double pos = m.positionFrames(v);
        const double mixed = static_cast<double>(m.dspFrames());
        EXPECT_GE(pos, last);
        EXPECT_LE(pos, mixed);
        EXPECT_GE(pos, mixed - m.latencyFrames() - 2 * m.bufferFrames() - 1);
        last = pos;
    }
    EXPECT_GT(last, 0.0);
    EXPECT_LE(m.bufferFrames(), Mixer::kMaxBufferFrames);
    EXPECT_GT(m.outputLatency_ms(), 0.0);

    // Moving to another output (an unknown one falls back to the default) keeps the voice
    // playing on, and its position never goes back.
    EXPECT_TRUE(m.switchDevice("no such output"));
    EXPECT_EQ(m.deviceName(), "");
    EXPECT_TRUE(m.isActive(v));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(m.positionFrames(v), last);
    m.close();
}

}  // namespace
