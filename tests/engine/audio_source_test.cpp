// The AudioSource component: playing, scheduling, one-shots that follow the source's
// volume and mute, stopping, seeking, and going quiet with its object.
#include "tests/engine/engine_fixture.h"
#include "tests/engine/audio_fixtures.h"

#include "engine/audio/AudioSource.h"

using engine::AudioSource;
using engine::GameObject;
using engine::Mixer;

namespace {

class AudioSourceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Mixer::get().openHeadless();
        source = GameObject::create("speaker")->addComponent<AudioSource>();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Mixer::get().close();
    }
    float mixOne() {
        float out[2];
        Mixer::get().render(out, 1);
        return out[0];
    }
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PlayRestartsAndTimeFollowsTheMix) {
    source->setClip(bk_test::indexClip(48000));
    source->play();
    Mixer::get().advanceFrame(0.5);
    EXPECT_DOUBLE_EQ(source->time(), 0.5);
    source->play();  // from the start again
    EXPECT_DOUBLE_EQ(source->time(), 0.0);
    EXPECT_TRUE(source->isPlaying());
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    source->unPause();
    source->setTime(0.25);
    EXPECT_EQ(bk_test::playedIndex(mixOne()), 12000);
}

// A time set while stopped is where the next play begins.
TEST_F(AudioSourceTest, TimeSetWhileStoppedStartsThere) {
    source->setClip(bk_test::indexClip(48000));
    source->setTime(0.5);
    source->play();
    EXPECT_EQ(bk_test::playedIndex(mixOne()), 24000);
}

TEST_F(AudioSourceTest, PlayScheduledWaitsForTheAudioClock) {
    source->setClip(bk_test::constantClip(4800, 1000));
    source->playScheduled(Mixer::get().dspTime() + 0.01);  // 480 frames from now
    std::vector<float> out(1000 * 2);
    Mixer::get().render(out.data(), 1000);
    EXPECT_EQ(out[479 * 2], 0.0f);
    EXPECT_GT(out[480 * 2], 0.0f);
}

// One-shots take the source's volume and mute when they start and follow later changes;
// stop silences them too.
TEST_F(AudioSourceTest, OneShotsFollowTheSource) {
    source->setVolume(0.5f);
    source->playOneShot(bk_test::constantClip(48000, 8192), 0.5f);
    EXPECT_FLOAT_EQ(mixOne(), 0.25f * 0.25f);
    EXPECT_TRUE(source->isPlaying());
    source->setMute(true);
    Mixer::get().advanceFrame(0.1);
    EXPECT_EQ(mixOne(), 0.0f);
    source->setMute(false);
    source->stop();
    Mixer::get().advanceFrame(0.1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(mixOne(), 0.0f);
}

TEST_F(AudioSourceTest, DeactivatingTheObjectStopsTheSound) {
    source->setClip(bk_test::indexClip(48000));
    source->setLoop(true);
    source->play();
    source->gameObject().setActive(false);
    EXPECT_FALSE(source->isPlaying());
    Mixer::get().advanceFrame(0.1);
    EXPECT_EQ(Mixer::get().activeVoices(), 0);
}

}  // namespace
