// MusicController: the content request and its log lines, the note table, the music in the
// native player (play, seek, pause, stop), and the failure hook for damaged or missing
// content and for missing or truncated MP3s. Runs headless frames like the game does.
#include "content/MusicController.h"

#include <gtest/gtest.h>

#include <thread>

#include "content/CryptoHelper.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Requests.h"
#include "sdk/audio/NativeAudio.h"
#include "tests/content/midi_writer.h"
#include "tests/engine/audio_fixtures.h"
#include "utils/DebugLog.h"

namespace {

namespace fs = std::filesystem;
using Quillon::Data::Difficulty;
using Quillon::Data::NoteData;
using Notes = std::vector<NoteData>;

// Two Easy notes (keys 72 and 74) and one Normal note (key 84) at 120 bpm, 480 ticks a beat.
bk::test::Bytes chart() {
    bk::test::MidiWriter w(480);
    w.track().endOfTrack(0);
    w.track().on(480, 72).off(720, 72).on(960, 74).on(1000, 84).off(1100, 84).off(1920, 74).endOfTrack(1920);
    return w.bytes();
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class MusicControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path assets = bk_test::audioFixtureDir() / "music-assets";
        fs::create_directories(assets / "songs");
        fs::create_directories(assets / "BuildGame");
        fs::copy_file(fs::path(BK_SOURCE_DIR) / "assets/BuildGame/Secrets.json", assets / "BuildGame/Secrets.json",
                      fs::copy_options::overwrite_existing);
        engine::Paths::setAssetsDir(assets);
        using Quillon::Content::CryptoHelper;
        writeFile(assets / "songs/song_a.bin", CryptoHelper::EnCryptContentFile(chart()));
        writeFile(assets / "songs/empty.bin", CryptoHelper::EnCryptContentFile(std::vector<uint8_t>{}));
        auto damaged = CryptoHelper::EnCryptContentFile(chart());
        damaged.back() ^= 0x5A;
        writeFile(assets / "songs/damaged.bin", damaged);
        fs::copy_file(bk_test::makeToneMp3("music-a", 2.0, 48000, 2), assets / "songs/song_a.mp3",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(bk_test::makeToneMp3("music-b", 1.0, 44100, 2), assets / "songs/song_b.mp3",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(bk_test::truncatedCopy(assets / "songs/song_a.mp3", "music-cut.mp3", 0.3), assets / "songs/cut.mp3",
                      fs::copy_options::overwrite_existing);
    }

    void SetUp() override {
        engine::Paths::setAssetsDir(bk_test::audioFixtureDir() / "music-assets");
        engine::World::reset();
        engine::Time::reset();
        engine::Mixer::get().openHeadless();
        hooks = {engine::Engine::addHook(engine::FramePhase::Input, [] { engine::Requests::pumpMainThread(); }),
                 engine::Engine::addHook(engine::FramePhase::Input, [] {
                     engine::Mixer::get().advanceFrame(engine::Engine::upcomingDelta());
                 })};
        Development::SetActiveLog(true);
        music = engine::GameObject::create("MusicController")->addComponent<MusicController>();
    }
    void TearDown() override {
        engine::World::reset();
        for (int h : hooks) engine::Engine::removeHook(h);
        sdk::nativeaudio::reset();
        engine::Mixer::get().close();
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(1.0 / 60.0);
    }
    // Runs frames until done() (file requests finish in real time on their worker).
    static bool framesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

    struct Outcome {
        std::optional<Notes> notes;
        std::optional<std::string> failure;
        bool answered() const { return notes || failure; }
    };
    Outcome loadData(const std::string& name) {
        Outcome out;
        music->setFileName(name);
        music->loadData([&](Notes n) { out.notes = std::move(n); }, [&](const std::string& m) { out.failure = m; });
        EXPECT_TRUE(framesUntil([&] { return out.answered(); })) << name;
        return out;
    }
    void loadMusic(const std::string& name) {
        music->setFileName(name);
        music->loadMusic({});
        frames(1);
        ASSERT_TRUE(music->isLoaded()) << name;
    }

    MusicController* music = nullptr;
    std::vector<int> hooks;
};

TEST_F(MusicControllerTest, PathsOfASong) {
    EXPECT_EQ(music->getDataFilePath("song_a.bin"), MusicController::streamingAssetsPath() + "/song_a.bin");
    EXPECT_EQ(MusicController::streamingAssetsPath(), (bk_test::audioFixtureDir() / "music-assets/songs").string());
}

// The notes are those of the difficulty set when the bytes arrive; the log lines come in
// order, and the table is logged after the caller has its notes.
TEST_F(MusicControllerTest, LoadDataDeliversNotesAndLogsTheTable) {
    std::vector<std::string> lines;
    const int listener = engine::Log::addListener([&](const engine::LogMessage& m) { lines.emplace_back(m.text); });
    Outcome out;
    music->setFileName("song_a");
    music->difficulty = Difficulty::Normal;
    music->loadData([&](Notes n) {
        lines.push_back("<callback>");
        out.notes = std::move(n);
    });
    music->difficulty = Difficulty::Easy;
    ASSERT_TRUE(framesUntil([&] { return out.answered(); }));
    engine::Log::removeListener(listener);

    ASSERT_EQ(out.notes->size(), 2u);
    EXPECT_FLOAT_EQ((*out.notes)[1].timeAppear, 1.0f);
    const std::string path = MusicController::streamingAssetsPath() + "/song_a.bin";
    const std::string size = std::to_string(fs::file_size(path));
    const std::vector<std::string> expected = {
        "Load Content In:" + path,
        "Size Of File:" + size,
        "Here is the result of Content Tool",
        "Each Note of content 2 important key are: <timeAppear>: Time It Appeare and  <stingIndex>: line index (max=5 line)",
        "<callback>",
        "ID\tIndex\t TimeAppear:\n0\t0\t0.5\t0.25\n1\t2\t1\t1",
    };
    std::vector<std::string> ours;
    for (const auto& l : lines)
        if (std::find(expected.begin(), expected.end(), l) != expected.end()) ours.push_back(l);
    EXPECT_EQ(ours, expected);
}

// Every content failure is logged as "Error:" + the library's message and reaches the
// failure hook, with the file's own read error when it could not be read (logged first, so
// the library's "MIDI file is empty" is never all a player or author sees); the notes
// callback never comes and nothing hangs.
TEST_F(MusicControllerTest, ContentFailuresReachTheFailureHook) {
    struct Case {
        const char* song;
        const char* failure;  // what the hook hears
        const char* logged;   // after "Error:"
    };
    const Case cases[] = {
        {"empty", "MIDI file is empty", "MIDI file is empty"},  // decrypts to nothing
        // The request yields no bytes: the file and the OS's cause.
        {"no_such_song", "songs/no_such_song.bin: No such file or directory", "MIDI file is empty"},
        {"damaged", "", "Content decryption failed"},  // the library raises: bad padding
        {"../songs/song_a", "not a song file name", "not a song file name"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        Outcome out = loadData(c.song);
        EXPECT_FALSE(out.notes) << c.song;
        ASSERT_TRUE(out.failure) << c.song;
        EXPECT_NE(out.failure->find(c.failure), std::string::npos) << c.song << ": " << *out.failure;
        const std::string all = log.all();
        const std::size_t libraryLine = all.find(std::string("Error:") + c.logged);
        EXPECT_NE(libraryLine, std::string::npos) << c.song << "\n" << all;
        if (std::string(c.song) == "no_such_song") {
            const std::size_t readLine = all.find("The song's chart cannot be loaded: Cannot read ");
            EXPECT_LT(readLine, libraryLine) << all;
            EXPECT_NE(all.find(c.failure, readLine), std::string::npos) << all;
        }
    }
}

// Without a failure hook the old contract holds: the error is logged and nothing is called.
TEST_F(MusicControllerTest, EmptyContentWithoutHookOnlyLogs) {
    engine::LogCapture log;
    bool called = false;
    music->setFileName("empty");
    music->loadData([&](Notes) { called = true; });
    framesUntil([&] { return log.contains("Error:MIDI file is empty"); });
    EXPECT_TRUE(log.contains("Error:MIDI file is empty"));
    EXPECT_FALSE(called);
}

TEST_F(MusicControllerTest, PlaySeekAndTheMusicClock) {
    loadMusic("song_a");
    music->playMusic();
    frames(30);
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.5f);
    music->playMusic();  // a loaded song restarts from 0
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.0f);
    music->seekTo(0.25f);
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.25f);
    music->seekTo(0.2509f);  // between two whole milliseconds: the earlier one
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.25f);
    frames(1);
    // Sample-accurate, not whole milliseconds: 250 ms + 800 frames.
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.25f + 800.0f / 48000.0f);
    music->pauseMusic();
    frames(10);
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.25f + 800.0f / 48000.0f);
    music->resumeMusic();
    frames(1);
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.25f + 1600.0f / 48000.0f);
}

// Before the music has loaded, seek, pause and resume change nothing, and a play starts the
// song from its beginning once it has loaded.
TEST_F(MusicControllerTest, CallsBeforeLoadDoNothingAndPlayLoadsFirst) {
    music->setFileName("song_a");
    music->seekTo(1.0f);
    music->pauseMusic();
    music->resumeMusic();
    EXPECT_FALSE(music->isLoaded());
    music->playMusic();
    EXPECT_FALSE(music->isLoaded());
    EXPECT_GT(music->musicID(), 0);  // known at once
    frames(1);
    EXPECT_TRUE(music->isLoaded());
    frames(6);
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 0.1f);
}

TEST_F(MusicControllerTest, StopTwiceReleasesOnce) {
    engine::LogCapture log;
    loadMusic("song_a");
    music->playMusic();
    music->stopMusic();
    music->stopMusic();
    EXPECT_FALSE(music->isLoaded());
    EXPECT_EQ(sdk::nativeaudio::musicCount(), 0);
    EXPECT_FALSE(log.contains("unknown music"));
    frames(1);
    EXPECT_EQ(engine::Mixer::get().activeVoices(), 0);
}

// A song stopped while its music loads never starts under the next one.
TEST_F(MusicControllerTest, StopWhileLoadingDropsTheSupersededMusic) {
    music->setFileName("song_a");
    music->playMusic();
    music->stopMusic();
    music->setFileName("song_b");
    music->playMusic();
    frames(3);
    EXPECT_EQ(sdk::nativeaudio::musicCount(), 1);
    EXPECT_EQ(engine::Mixer::get().activeVoices(), 1);
    // The one music left is song_b (44.1 kHz) and it is the one playing.
    EXPECT_TRUE(music->isLoaded());
    EXPECT_FLOAT_EQ(music->getCurrentTime(), 2 * 800 / 48000.0f);
}

// A missing or truncated MP3 reaches the failure hook with the file name; the song stays
// not loaded, so nothing waits on it.
TEST_F(MusicControllerTest, MusicFailuresReachTheFailureHook) {
    for (const char* song : {"no_such_song", "cut"}) {
        engine::LogCapture log;
        std::string failure;
        bool loaded = false;
        music->setFileName(song);
        music->loadMusic([&](int) { loaded = true; }, [&](const std::string& m) { failure = m; });
        frames(1);
        EXPECT_FALSE(loaded) << song;
        EXPECT_FALSE(music->isLoaded()) << song;
        EXPECT_NE(failure.find(std::string(song) + ".mp3"), std::string::npos) << failure;
        EXPECT_TRUE(log.contains("Error:music " + std::string(song) + ".mp3")) << log.all();
        music->stopMusic();  // nothing to release, nothing complained about
        EXPECT_FALSE(log.contains("unknown music")) << song;
    }
}

// The authoring path: the MP3 comes through a request into the scene's audio source.
TEST_F(MusicControllerTest, EditorLoadFillsTheAudioSource) {
    auto* source = music->gameObject().addComponent<engine::AudioSource>();
    music->audioSource = source;
    music->setFileName("song_a");
    int delivered = -1;
    music->startRoutine(music->loadMusic_editor([&](int id) { delivered = id; }));
    ASSERT_TRUE(framesUntil([&] { return delivered >= 0; }));
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(music->isLoaded());
    EXPECT_EQ(music->musicID(), 0);
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_EQ(source->clip()->name(), "song_a.mp3");
}

// The controller goes with its scene; its music must not play on without it.
TEST_F(MusicControllerTest, DestroyingTheControllerReleasesItsMusic) {
    loadMusic("song_a");
    music->playMusic();
    engine::GameObject::destroy(&music->gameObject());
    frames(2);
    EXPECT_EQ(sdk::nativeaudio::musicCount(), 0);
    EXPECT_EQ(engine::Mixer::get().activeVoices(), 0);
}

}  // namespace
