// AudioController and AppAudioController: the two switches and their persistence in the
// settings store, the advert mute, looping-effect fades, the gapless intro, duplicate names,
// a second controller, and the shipped sound effects. Headless frames on the real template.
#include <gtest/gtest.h>

#include "audio/AppAudioController.h"
#include "audio/AudioAssets.h"
#include "audio/AudioController.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/audio_fixtures.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioSource;
using engine::Mixer;

class AudioControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
        dataDir = bk_test::audioFixtureDir() / ("data-" + std::to_string(++s_run));
        fs::create_directories(dataDir);
        engine::Paths::setDataDir(dataDir);
        engine::SettingsStore::resetShared();
        engine::World::reset();
        engine::Time::reset();
        Mixer::get().openHeadless();
        AudioAssets::registerTemplates();
        hook = engine::Engine::addHook(engine::FramePhase::Input,
                                       [] { Mixer::get().advanceFrame(engine::Engine::upcomingDelta()); });
    }
    void TearDown() override {
        engine::World::reset();
        engine::Engine::removeHook(hook);
        Mixer::get().close();
        for (auto bus : {engine::AudioBus::Music, engine::AudioBus::Effects}) {
            Mixer::get().setBusVolume(bus, 1);
            Mixer::get().setBusHeld(bus, false);
        }
        engine::SettingsStore::resetShared();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(1.0 / 60.0);
    }
    // A fresh process on the same settings file: objects gone, store reopened.
    void restart() {
        engine::World::reset();
        engine::SettingsStore::resetShared();
    }
    static engine::SettingsStore& store() { return engine::SettingsStore::shared(); }
    static AudioSource& music() { return *AudioController::GetInstance()->audioSource_music; }
    static AudioSource& sfx() { return *AudioController::GetInstance()->audioSource_SFX; }

    fs::path dataDir;
    int hook = 0;
    static inline int s_run = 0;
};

TEST_F(AudioControllerTest, TheTemplateGivesRestingVolumesAndSurvivesSceneLoads) {
    AudioController* c = AudioController::GetInstance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(AudioController::GetInstance(), c);  // built once
    EXPECT_FLOAT_EQ(music().volume(), 0.5f);
    EXPECT_FLOAT_EQ(sfx().volume(), 1.0f);
    EXPECT_TRUE(music().loop());
    EXPECT_TRUE(c->audioSource_SFX_loop->loop());
    EXPECT_TRUE(AudioController::IsMusicOn);  // no keys stored: both on
    EXPECT_TRUE(AudioController::IsSoundOn);
}

// A stored 0 starts the music muted; ToggleMusic stores 1, unmutes, tells listeners; the
// choice is there after a restart.
TEST_F(AudioControllerTest, MusicSwitchPersistsAcrossRestarts) {
    store().setInt("isMusicOn", 0);
    AudioController::GetInstance();
    EXPECT_FALSE(AudioController::IsMusicOn);
    EXPECT_TRUE(music().mute());
    int raised = 0;
    auto sub = AudioController::OnToggleMusic.subscribe([&] { ++raised; });
    AudioController::ToggleMusic();
    EXPECT_EQ(store().getInt("isMusicOn"), 1);
    EXPECT_FALSE(music().mute());
    EXPECT_EQ(raised, 1);
    AudioController::MuteMusic(true);
    restart();
    AudioController::GetInstance();
    EXPECT_FALSE(AudioController::IsMusicOn);
    EXPECT_TRUE(music().mute());
}

// Only a stored 1 means on.
TEST_F(AudioControllerTest, OnlyOneCountsAsOn) {
    for (auto [stored, on] : {std::pair{1, true}, {0, false}, {2, false}, {-1, false}}) {
        store().setInt("isSoundOn", stored);
        restart();
        AudioController::GetInstance();
        EXPECT_EQ(AudioController::IsSoundOn, on) << stored;
    }
    // Off: a one-shot on the effect source is silent.
    AudioController::PlayOneShot(bk_test::constantClip(4800, 8000));
    float out[2];
    Mixer::get().render(out, 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_TRUE(sfx().mute());
}

TEST_F(AudioControllerTest, ToggleSFXTwiceRestoresSwitchAndStore) {
    AudioController::GetInstance();
    int raised = 0;
    auto sub = AudioController::OnToggleSFX.subscribe([&] { ++raised; });
    AudioController::ToggleSFX();
    EXPECT_FALSE(AudioController::IsSoundOn);
    EXPECT_EQ(store().getInt("isSoundOn", -1), 0);
    AudioController::ToggleSFX();
    EXPECT_TRUE(AudioController::IsSoundOn);
    EXPECT_EQ(store().getInt("isSoundOn", -1), 1);
    EXPECT_EQ(raised, 2);
    // TurnSoundOff writes the setting only; the switch follows at the next start.
    AudioController::TurnSoundOff();
    EXPECT_TRUE(AudioController::IsSoundOn);
    restart();
    AudioController::GetInstance();
    EXPECT_FALSE(AudioController::IsSoundOn);
}

// The advert mute silences both sources and returns them to exactly the resting volumes.
TEST_F(AudioControllerTest, AdvertMuteReturnsToRestingVolumes) {
    AudioController::GetInstance();
    auto* app = AudioAssets::createAppAudioController()->getComponent<AppAudioController>();
    music().setVolume(0.2f);
    sfx().setVolume(0.7f);
    app->onAdsAudioStart();
    EXPECT_EQ(music().volume(), 0.0f);
    EXPECT_EQ(sfx().volume(), 0.0f);
    app->onAdsAudioFinish();
    EXPECT_FLOAT_EQ(music().volume(), 0.5f);
    EXPECT_FLOAT_EQ(sfx().volume(), 1.0f);
    AudioController::TempMuteBGM(true);
    AudioController::TempMuteBGM(false);
    EXPECT_FLOAT_EQ(music().volume(), 0.5f);
}

// The advert mute silences the music and effects buses (the stage's song plays there) and
// gives back the player's own levels, not fixed ones.
TEST_F(AudioControllerTest, AdvertMuteGivesBackThePlayersLevels) {
    AudioController::GetInstance();
    auto* app = AudioAssets::createAppAudioController()->getComponent<AppAudioController>();
    AudioController::SetMusicLevel(30);
    AudioController::SetSoundLevel(70);
    app->onAdsAudioStart();
    EXPECT_TRUE(Mixer::get().busHeld(engine::AudioBus::Music));
    EXPECT_TRUE(Mixer::get().busHeld(engine::AudioBus::Effects));
    app->onAdsAudioFinish();
    EXPECT_FALSE(Mixer::get().busHeld(engine::AudioBus::Music));
    EXPECT_FALSE(Mixer::get().busHeld(engine::AudioBus::Effects));
    EXPECT_FLOAT_EQ(Mixer::get().busVolume(engine::AudioBus::Music), AudioController::levelGain(30));
    EXPECT_FLOAT_EQ(Mixer::get().busVolume(engine::AudioBus::Effects), AudioController::levelGain(70));
}

// The levels and the switches they share keys with: a level of 0 is the switch off; a switch
// turned on again (the old toggles) with no level plays at full volume; a damaged level
// reads as full volume; "isMusicOn" 0 silences the music bus at start whatever its level.
TEST_F(AudioControllerTest, LevelsAndSwitchesAgree) {
    struct Case {
        const char* what;
        int isMusicOn, musicLevel;
        bool on;
        int level;
    };
    const Case cases[] = {
        {"on at 40", 1, 40, true, 40},
        {"off keeps its level for later, plays nothing", 0, 40, false, 0},
        {"on with level 0 (toggled back on)", 1, 0, true, 100},
        {"damaged level", 1, 900, true, 100},
        {"switch 2 counts as off", 2, 50, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().setInt("isMusicOn", c.isMusicOn);
        store().setInt(AudioController::kMusicLevelKey, c.musicLevel);
        AudioController::ApplyLevels();
        EXPECT_EQ(AudioController::IsMusicOn, c.on);
        EXPECT_EQ(AudioController::MusicLevel(), c.level);
        EXPECT_FLOAT_EQ(Mixer::get().busVolume(engine::AudioBus::Music), AudioController::levelGain(c.level));
    }
    AudioController::SetMusicLevel(0);
    EXPECT_EQ(store().getInt("isMusicOn", -1), 0);
    AudioController::SetMusicLevel(250);
    EXPECT_EQ(store().getInt("isMusicOn", -1), 1);
    EXPECT_EQ(AudioController::MusicLevel(), 100);
    EXPECT_FLOAT_EQ(AudioController::levelGain(50), 0.25f);
    AudioController::SetMusicLevel(100);
}

// A fade-in started twice plays once; it completes in one frame; a fade-out issued during a
// fade-in takes over, and the faded-out source keeps playing at volume 0.
TEST_F(AudioControllerTest, LoopFades) {
    AudioController* c = AudioController::GetInstance();
    AudioSource* loop = c->audioSource_SFX_loop.get();
    auto clip = bk_test::constantClip(4800, 8000, "sizzle");
    AudioController::FadeInLoopSFX(clip);
    const engine::VoiceHandle first = loop->voice();
    AudioController::FadeInLoopSFX(clip);
    EXPECT_EQ(loop->voice(), first);
    EXPECT_EQ(AudioController::list_fadingInAudioSource.size(), 1u);
    EXPECT_EQ(loop->volume(), 0.0f);
    frames(1);
    EXPECT_EQ(loop->volume(), 1.0f);
    EXPECT_EQ(Mixer::get().activeVoices(), 1);
    AudioController::FadeOutLoopSFX();
    EXPECT_TRUE(AudioController::list_fadingInAudioSource.empty());
    EXPECT_EQ(AudioController::list_fadingOutAudioSource.size(), 1u);
    frames(2);
    EXPECT_EQ(loop->volume(), 0.0f);
    EXPECT_TRUE(AudioController::list_fadingOutAudioSource.empty());
    EXPECT_TRUE(loop->isPlaying());
}

// The main part starts on the exact frame the intro ends, both at the music volume.
TEST_F(AudioControllerTest, IntroThenMusicWithoutAGap) {
    AudioController::GetInstance();
    frames(1);
    AudioController::PlayMusic(bk_test::constantClip(700, 1000, "intro"), bk_test::indexClip(48000, 48000, "main"));
    std::vector<float> out(1024 * 2);
    Mixer::get().render(out.data(), 1024);
    EXPECT_FLOAT_EQ(out[0], 0.5f * 1000 / 32768);
    EXPECT_FLOAT_EQ(out[699 * 2], 0.5f * 1000 / 32768);
    EXPECT_FLOAT_EQ(out[700 * 2], 0.5f * 1 / 32768);  // main frame 0
    EXPECT_FLOAT_EQ(out[1023 * 2], 0.5f * 324 / 32768);
    // The intro follows the music's mute.
    AudioController::MuteMusic(true);
    frames(1);
    EXPECT_TRUE(AudioController::GetInstance()->audioSource_music_head->mute());
    AudioController::StopMusic();
    frames(1);
    EXPECT_EQ(Mixer::get().activeVoices(), 0);
}

// Duplicate names: the first entry wins and the warning names the later one's index.
TEST_F(AudioControllerTest, DuplicateNamesKeepTheFirst) {
    engine::LogCapture log;
    auto a = bk_test::constantClip(10, 1, "a"), b = bk_test::constantClip(10, 2, "b");
    {
        engine::ConstructionScope scope;
        auto* c = engine::GameObject::create("AudioController")->addComponent<AudioController>();
        c->musics = {{"theme", a}, {"other", b}, {"theme", b}};
        c->SFXs = {{"tick", a}, {"tick", b}};
    }
    EXPECT_EQ(AudioController::_dict_bgm["theme"], a);
    EXPECT_EQ(log.count("Duplicated bgm: theme(2)"), 1);
    EXPECT_EQ(log.count("Duplicated bgm"), 1);
    EXPECT_EQ(log.count("Duplicated sfx: tick(1)"), 1);
    {
        engine::ConstructionScope scope;
        auto* app = engine::GameObject::create("app")->addComponent<AppAudioController>();
        app->audioClass = {{"tick", a}, {"tick", b}};
    }
    EXPECT_EQ(AppAudioController::Instance()->audioMaps["tick"], a);
    EXPECT_EQ(log.count("Duplicated audio name: tick"), 1);
}

// A second controller in a loaded scene removes itself; the first plays on.
TEST_F(AudioControllerTest, ASecondControllerDestroysItself) {
    engine::LogCapture log;
    AudioController* first = AudioController::GetInstance();
    AudioController::PlayMusic(bk_test::indexClip(48000));
    engine::Handle<engine::GameObject> second(engine::instantiate(AudioController::audioPrefabPath));
    EXPECT_TRUE(log.contains("More than 1 audio manager, careless? Destroy."));
    frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(AudioController::GetInstance(), first);
    EXPECT_TRUE(first->audioSource_music->isPlaying());
    EXPECT_EQ(engine::findObjectsOfType<AudioController>().size(), 1u);
}

// The shipped effects exist, are short and audible, and play by name; an unknown name is
// an error that plays nothing.
TEST_F(AudioControllerTest, ShippedSoundsPlayByName) {
    const auto& sounds = AudioAssets::soundEffects();
    for (const char* name : {"random", "gotNewItem", "hit", "miss"}) {
        auto it = std::find_if(sounds.begin(), sounds.end(), [&](const AudioClass& c) { return c.name == name; });
        ASSERT_NE(it, sounds.end()) << name;
        EXPECT_EQ(it->audioClip->sampleRate(), 48000) << name;
        EXPECT_LT(it->audioClip->length(), 1.5) << name;
        int peak = 0;
        for (int64_t i = 0; i < it->audioClip->frames() * 2; ++i)
            peak = std::max(peak, std::abs(int(it->audioClip->samples()[i])));
        EXPECT_GT(peak, 8000) << name;
    }
    AudioController::GetInstance();
    auto* app = AudioAssets::createAppAudioController()->getComponent<AppAudioController>();
    ASSERT_EQ(AppAudioController::Instance(), app);
    app->playSFX("random");
    app->playSFX("gotNewItem");
    EXPECT_EQ(Mixer::get().activeVoices(), 2);
    engine::LogCapture log;
    app->playSFX("fanfare");
    EXPECT_TRUE(log.contains("no sound named \"fanfare\""));
    EXPECT_EQ(Mixer::get().activeVoices(), 2);
}

TEST_F(AudioControllerTest, MissingTemplateIsLoggedAndHarmless) {
    engine::LogCapture log;
    const std::string saved = AudioController::audioPrefabPath;
    AudioController::audioPrefabPath = "prefab/nowhere";
    EXPECT_EQ(AudioController::GetInstance(), nullptr);
    AudioController::PlayOneShot(bk_test::constantClip(10, 1));
    AudioController::MuteMusic(true);
    AudioController::audioPrefabPath = saved;
    EXPECT_TRUE(log.contains("prefab/nowhere"));
}

}  // namespace
