// The import pipeline on music made here with known times: beats and onsets found where the clicks
// are, charts that keep the game's rules and land on the attacks, a held note charted as a hold,
// refusals (silence, too short, noise, not music) that leave nothing behind, the same music not
// added twice, a WAV encoded to an MP3 that stays in time, and a score's melody aligned to its music.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "content/CryptoHelper.h"
#include "content/NoteGeneration.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Secrets.h"
#include "songimport/AutoCharter.h"
#include "songimport/BeatAnalysis.h"
#include "songimport/MusicFile.h"
#include "songimport/SongImport.h"
#include "tests/content/midi_writer.h"
#include "tests/songimport/synth_music.h"
#include "tests/songimport/synth_ogg.h"

namespace fs = std::filesystem;
using namespace songimport;

namespace {

// Makes audio whose click times are known, puts it through the importer or straight through
// analyseMusic and chartMusic, and measures the result against those times. Each test gets its own
// folder: inputs go under dir/in, and what the importer writes lands under dir/data through paths.
// import() runs the whole chain on a file, and notesOf() reads a written chart back through the
// game's own NoteGeneration, so those checks cover the packed file as well as the charting. SetUp
// must have set the assets folder and reloaded the secrets before a test imports or reads a chart.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");  // the game's key
        engine::Secrets::reload();
        // The process id and the test's name keep test runs side by side, and the tests of one
        // run, out of each other's folders.
        dir = fs::temp_directory_path() /
              ("bk-import-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // Only the input folder is made here. The data folder is left to the importer, so a
        // refused import can be checked for having left nothing in it.
        fs::create_directories(dir / "in");
        paths.dataDir = dir / "data";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Throws ImportError when the music is refused, which the refusal test catches. The stamp is
    // fixed so that nothing here depends on the clock.
    ImportResult import(const fs::path& music, const std::string& score = "") {
        ImportRequest r;
        r.musicPath = music.string();
        r.scorePath = score;
        r.paths = paths;
        r.stamp = "test";
        return importSong(r);
    }

    // Lane-0 notes of one difficulty of a packed chart, as the game generates them.
    static Quillon::Data::NoteList notesOf(const fs::path& bin, Quillon::Data::Difficulty d) {
        std::ifstream in(bin, std::ios::binary);
        std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Quillon::Data::NoteList lane0;
        // The note callback fills lane0 by reference and lane0 is returned right after the call,
        // so this needs LoadFileContent to call back before it returns. The text given to the
        // other callback is dropped: a chart that gives no notes comes back as an empty list,
        // which the callers' size checks catch.
        Quillon::Data::NoteGeneration::LoadFileContent(
            packed, d,
            [&](Quillon::Data::NoteList notes) {
                for (const auto& n : notes)
                    if (n.stringIndex == 0) lane0.push_back(n);
            },
            [](const std::string&) {});
        return lane0;
    }

    fs::path dir;
    UserSongPaths paths;
};

// Distance from t to the closest entry, by a plain scan, so the times need no order. With times
// 1.0 and 1.5, t = 1.4 gives 0.1. An empty list gives 1e9, which fails each tolerance used here.
double nearest(const std::vector<double>& times, double t) {
    double best = 1e9;
    for (double x : times) best = std::min(best, std::abs(x - t));
    return best;
}

TEST_F(ImportTest, ClickTracksGiveTheirTempoAndEveryClickWithinAFewMilliseconds) {
    for (double bpm : {76.0, 100.0, 128.0}) {
        SCOPED_TRACE(bpm);
        MonoAudio audio = synth::silence(40);
        const std::vector<double> clicks = synth::addClicks(audio, bpm, 1.0, 39.0);
        const Analysis a = analyseMusic(audio);
        EXPECT_NEAR(a.bpm(), bpm, 0.3);
        ASSERT_GE(a.onsets.size(), clicks.size() - 1);
        std::vector<double> onsetTimes;
        for (const Onset& o : a.onsets) onsetTimes.push_back(o.time_sec);
        for (double click : clicks) EXPECT_LT(nearest(onsetTimes, click), 0.003) << "click at " << click;
        // The beat grid runs through the clicks.
        for (double beat : a.beats_sec) {
            // The clicks run from 1 s to just under 39 s, so a beat of the grid outside that
            // stretch has no click to be near. The margin of a second at each end keeps such beats
            // out of the check.
            if (beat > 2.0 && beat < 38.0) {
                EXPECT_LT(nearest(clicks, beat), 0.004) << "beat at " << beat;
            }
        }
        // The loud click starts the bar.
        const double downbeat = a.beats_sec[static_cast<size_t>(a.downbeat_phase)];
        // The first click, at 1.0 s, is a loud one, so a downbeat must lie a whole number of bars
        // from it. At 100 bpm a bar is 2.4 s: a downbeat at 3.3995 s gives 2.3995 + 0.001 =
        // 2.4005, which leaves 0.0005. Without the added millisecond the remainder would be 2.3995
        // and a downbeat half a millisecond early would fail.
        EXPECT_LT(std::fmod(std::abs(downbeat - 1.0) + 1e-3, 4 * 60.0 / bpm), 0.01);
    }
}

TEST_F(ImportTest, GroovesWhoseAttacksFallThreeEighthsApartKeepTheirBeat) {
    // A bar of eight eighths at each level (0: none); a beat half as long again (2:3) or a third
    // longer (3:4) than the real one does not divide the bar, the real beat does.
    const struct {
        const char* name;
        std::vector<float> eighths;
    } grooves[] = {
        {"3+3+2", {0.8f, 0, 0, 0.6f, 0, 0, 0.6f, 0}},
        {"3+3+2 over hats", {0.8f, 0.2f, 0.2f, 0.6f, 0.2f, 0.2f, 0.6f, 0.2f}},
        {"kick on the and of two", {0.8f, 0, 0, 0.7f, 0, 0.3f, 0.6f, 0}},
        {"with a ghost note", {0.8f, 0, 0.3f, 0.7f, 0, 0.3f, 0.6f, 0.3f}},
    };
    for (double bpm : {84.0, 95.0, 120.0})
        for (const auto& g : grooves) {
            SCOPED_TRACE(std::string(g.name) + " at " + std::to_string(bpm));
            MonoAudio audio = synth::silence(40);
            const double eighth = 30.0 / bpm;
            for (int k = 0; 1.0 + k * eighth < 39; ++k)
                if (const float level = g.eighths[k % g.eighths.size()]; level > 0)
                    synth::addPluck(audio, 1.0 + k * eighth, k % 2 ? 1500.0 : 1000.0, level, 30.0);
            EXPECT_NEAR(analyseMusic(audio).bpm(), bpm, 0.3);
        }
}

TEST_F(ImportTest, ChartsKeepTheGameRulesAndLandOnTheClicks) {
    MonoAudio audio = synth::silence(45);
    const std::vector<double> clicks = synth::addClicks(audio, 120, 0.5, 44.0);
    synth::writeWav(dir / "in/clicks.wav", audio);
    const ImportResult r = import(dir / "in/clicks.wav");
    EXPECT_FALSE(r.alreadyImported);
    EXPECT_NEAR(r.bpm, 120, 0.2);
    EXPECT_EQ(r.song.name, "clicks");
    ASSERT_TRUE(fs::exists(paths.chartFile(r.song.fileName)));
    ASSERT_TRUE(fs::exists(paths.musicFile(r.song.fileName)));
    double previousCount = 0;
    for (size_t i = 0; i < kChartLevels.size(); ++i) {
        const ChartLevel& level = kChartLevels[i];
        SCOPED_TRACE(level.name);
        // The index into kChartLevels is cast to the game's Difficulty, so the two must keep the
        // same order.
        const auto notes = notesOf(paths.chartFile(r.song.fileName), static_cast<Quillon::Data::Difficulty>(i));
        ASSERT_EQ(notes.size(), r.levels[i].targets);
        // With fewer than two notes the gap check below would never run.
        ASSERT_GE(notes.size(), 2u);
        for (size_t k = 0; k < notes.size(); ++k) {
            EXPECT_GE(notes[k].timeAppear, kLeadInSec);
            EXPECT_EQ(notes[k].nodeID, level.key);
            // Charted on the attacks of the MP3 the game plays, which the encoder's pre-echo moves a
            // few milliseconds earlier than the WAV's sharp clicks.
            EXPECT_LT(nearest(clicks, notes[k].timeAppear), 0.010) << notes[k].timeAppear;
            if (k > 0) {
                // The gap is counted from the end of the previous note, its hold included, not
                // from its start. The millisecond of slack takes up rounding in the stored times.
                EXPECT_GE(notes[k].timeAppear - (notes[k - 1].timeAppear + notes[k - 1].duration),
                          level.min_gap_sec - 1e-3);
            }
        }
        // Compares each level with the one before it in kChartLevels, so the table has to run from
        // easy to hard. Equal counts pass.
        EXPECT_GE(static_cast<double>(notes.size()), previousCount) << "a harder difficulty has fewer targets";
        previousCount = static_cast<double>(notes.size());
        EXPECT_LT(r.levels[i].sync_ms, 1.0);
    }
    // Clicks on every beat: SuperEasy takes about one in two, Normal about every one.
    EXPECT_NEAR(r.levels[0].per_beat, 0.5, 0.1);
    EXPECT_NEAR(r.levels[2].per_beat, 1.0, 0.1);
}

TEST_F(ImportTest, AHeldNoteBecomesAHoldAndPlucksStayTaps) {
    constexpr double kBeat = 0.6;  // 100 bpm
    MonoAudio audio = synth::silence(40);
    const double holdStart = 1.0 + 20 * kBeat;
    for (int k = 0; 1.0 + k * kBeat < 38.0; ++k) {
        const double t = 1.0 + k * kBeat;
        // At 0.6 s a beat the held note starts at 13.0 s, and the plucks at 13.0, 13.6, 14.2 and
        // 14.8 s are left out. Beat 20 is also a multiple of four, so the note starts on the first
        // beat of a bar.
        if (t >= holdStart && t < holdStart + 4 * kBeat) continue;  // the held note rings here
        synth::addPluck(audio, t, k % 4 == 0 ? 880.0 : 660.0, k % 4 == 0 ? 0.7f : 0.5f, 25.0);
    }
    synth::addPluck(audio, holdStart, 440.0, 0.1f, 200.0);  // its attack
    // The tone lasts 2.35 s, 50 ms short of four beats, so it is silent again before the beat at
    // 15.4 s.
    synth::addHeldTone(audio, holdStart, 4 * kBeat - 0.05, 440.0, 0.5f);
    const Chart chart = chartMusic(analyseMusic(audio));
    for (size_t i = 0; i < chart.size(); ++i) {
        SCOPED_TRACE(kChartLevels[i].name);
        bool held = false;
        for (const ChartTarget& t : chart[i]) {
            if (std::abs(t.time_sec - holdStart) < 0.003) {
                held = true;
                // Two beats are enough: the test asks for a clear hold, not for the tone's exact
                // length. The upper bound on the next line keeps the hold from running past the
                // beat at 15.4 s.
                EXPECT_GE(t.hold_sec, 1.2);
                EXPECT_LE(t.time_sec + t.hold_sec, holdStart + 4 * kBeat);
            } else {
                EXPECT_EQ(t.hold_sec, 0.0) << "a pluck at " << t.time_sec << " became a hold";
            }
        }
        // SuperHard holds only sounds of three beats or more, SuperEasy of two: all hold this one.
        EXPECT_TRUE(held) << "no target on the held note";
    }
}

// One input the importer must refuse: make writes the file at the path it is given, or does
// nothing when the file is meant to be missing, and reason is a piece of text the error must
// contain.
struct Refusal {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;
};

TEST_F(ImportTest, MusicThatCannotBePlayedIsRefusedAndNothingIsWritten) {
    const std::vector<Refusal> cases = {
        {"silence.wav", [](const fs::path& p) { synth::writeWav(p, synth::silence(30)); }, "is silent"},
        {"short.wav",
         [](const fs::path& p) {
             MonoAudio a = synth::silence(12);
             synth::addClicks(a, 120, 0.5, 11.5);
             synth::writeWav(p, a);
         },
         "must last at least 20 seconds"},
        {"noise.wav", [](const fs::path& p) { synth::writeWav(p, synth::noise(30, 0.2f)); }, "no beat"},
        {"notes.txt", [](const fs::path& p) { std::ofstream(p) << "not music at all\n"; }, "is not a music file"},
        {"damaged.mp3",
         [](const fs::path& p) {
             std::ofstream out(p, std::ios::binary);
             out << "ID3";
             for (int i = 0; i < 5000; ++i) out.put(static_cast<char>(i * 7919 % 251));
         },
         "not a music file"},
        {"missing.wav", [](const fs::path&) {}, "does not exist"},
        // Told by kind and size before a byte is read: a pipe would block for ever, a device
        // never end, a long file fill memory before its length is known.
        {"a folder.mp3", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
        {"empty.mp3", [](const fs::path& p) { std::ofstream{p}; }, "is empty"},
        {"pipe.mp3", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "is a pipe"},
        {"zero.mp3", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is a device"},
        {"two hours.wav",
         [](const fs::path& p) {
             synth::writeWav(p, synth::silence(1));
             // The header says two hours of 48 kHz audio; the file is as big, but sparse.
             const uint32_t bytes = 2u * 3600 * 48000 * 2;
             std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(4);
             const uint32_t riff = 36 + bytes;
             f.write(reinterpret_cast<const char*>(&riff), 4);
             f.seekp(24);
             const uint32_t rate = 48000, perSecond = 96000;
             f.write(reinterpret_cast<const char*>(&rate), 4);
             f.write(reinterpret_cast<const char*>(&perSecond), 4);
             f.seekp(40);
             f.write(reinterpret_cast<const char*>(&bytes), 4);
             f.close();
             fs::resize_file(p, 44 + bytes);
         },
         "lasts over 20 minutes"},
        {"half.ogg",
         [](const fs::path& p) {
             MonoAudio a = synth::silence(40);
             synth::addClicks(a, 120, 0.5, 39.5);
             synth::writeOgg(p, a);
             fs::resize_file(p, fs::file_size(p) / 2);
         },
         "is cut short"},
        // A damaged Ogg Vorbis header: refused, and everything the decoder took is freed
        // (the sanitizer build sees a leak).
        {"damaged.ogg",
         [](const fs::path& p) {
             MonoAudio a = synth::silence(25);
             synth::addClicks(a, 120, 0.5, 24.5);
             synth::writeOgg(p, a);
             std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(60);
             f.write(std::string(40, '\0').data(), 40);
         },
         "is damaged"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "in" / c.what;
        c.make(file);
        try {
            import(file);
            ADD_FAILURE() << "imported";
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(paths.listFile()));
        EXPECT_TRUE(!fs::exists(paths.songsDir()) || fs::is_empty(paths.songsDir()));
    }
}

// A file name written in an older 8-bit encoding (Latin-1 here): its bytes are kept to read the
// file, and the song gets a name that is valid text, so the list stays readable JSON.
TEST_F(ImportTest, AMusicFileWhoseNameIsNotUtf8IsImportedWithAReadableName) {
    MonoAudio audio = synth::silence(30);
    synth::addClicks(audio, 110, 0.5, 29.0);
    const fs::path music = dir / "in" / std::string("Caf\xE9 \x81song.mp3");
    synth::writeMp3(music, audio);
    const ImportResult r = import(music);
    EXPECT_EQ(r.song.name, "Caf\u00E9 \uFFFDsong");
    const UserSongListRead list = readUserSongList(paths, "t");
    EXPECT_TRUE(list.error.empty()) << list.error;
    ASSERT_EQ(list.songs.size(), 1u);
    EXPECT_EQ(list.songs[0].name, r.song.name);
}

TEST_F(ImportTest, TheSameMusicTwiceIsFoundNotDoubled) {
    MonoAudio audio = synth::silence(30);
    synth::addClicks(audio, 110, 0.5, 29.0);
    synth::writeMp3(dir / "in/beat.mp3", audio);
    const ImportResult first = import(dir / "in/beat.mp3");
    // A byte-for-byte copy under another name, so the match cannot come from the file name.
    fs::copy_file(dir / "in/beat.mp3", dir / "in/beat copy.mp3");
    const ImportResult second = import(dir / "in/beat copy.mp3");
    EXPECT_TRUE(second.alreadyImported);
    EXPECT_EQ(second.song.fileName, first.song.fileName);
    EXPECT_EQ(readUserSongList(paths, "t").songs.size(), 1u);
    // An MP3 is kept as it is.
    EXPECT_EQ(fs::file_size(paths.musicFile(first.song.fileName)), fs::file_size(dir / "in/beat.mp3"));
}

TEST_F(ImportTest, AWavIsEncodedToAnMp3ThatStaysInTimeWithTheChart) {
    MonoAudio audio = synth::silence(30);
    synth::addClicks(audio, 96, 0.7, 29.0);
    synth::writeWav(dir / "in/wav song.wav", audio);
    const ImportResult r = import(dir / "in/wav song.wav");
    const fs::path mp3 = paths.musicFile(r.song.fileName);
    ASSERT_TRUE(looksLikeMp3(mp3.string()));
    EXPECT_NEAR(decodeMp3(mp3.string()).lengthSec(), audio.lengthSec(), 0.005) << "the decoder cuts LAME's padding";
    // The import's own figure is against the attacks it charted by; the check's is against another
    // detector (which hears a click a few milliseconds from where the first one does).
    const SyncCheck check = checkChartSync(paths.chartFile(r.song.fileName).string(), mp3.string());
    for (size_t i = 0; i < kChartLevels.size(); ++i) {
        EXPECT_LT(r.levels[i].sync_ms, 2.0) << kChartLevels[i].name;
        EXPECT_EQ(check.notes[i], r.levels[i].targets);
        EXPECT_LT(check.sync_ms[i], 10.0) << kChartLevels[i].name;
    }
    // Against music 60 ms later than the chart, the check says so.
    MonoAudio late = synth::silence(30);
    synth::addClicks(late, 96, 0.76, 29.0);
    synth::writeMp3(dir / "in/late.mp3", late);
    const SyncCheck off = checkChartSync(paths.chartFile(r.song.fileName).string(), (dir / "in/late.mp3").string());
    for (size_t i = 0; i < kChartLevels.size(); ++i) EXPECT_GT(off.sync_ms[i], 40.0) << kChartLevels[i].name;
}

TEST_F(ImportTest, AScoresMelodyIsAlignedToItsMusic) {
    // The music starts its first beat at 1.75 s; the score's first note is at tick 0.
    MonoAudio audio = synth::silence(40);
    const std::vector<double> clicks = synth::addClicks(audio, 120, 1.75, 39.0);
    synth::writeWav(dir / "in/aligned.wav", audio);
    bk::test::MidiWriter w(480);
    auto& conductor = w.track();
    conductor.tempo(0, 500000).endOfTrack(0);
    auto& melody = w.track();
    uint32_t tick = 0;
    // At 480 ticks a beat and 500000 microseconds a beat, 960 ticks last one second, the time
    // between every other click. Click 2 sounds at 2.75 s and its note is at 1.0 s of the score,
    // so the offset to find is 1.75 s.
    for (size_t k = 0; k < clicks.size(); k += 2, tick += 960) melody.on(tick, 72).off(tick + 400, 72);
    melody.endOfTrack(tick);
    const std::vector<uint8_t> midi = w.bytes();
    std::ofstream(dir / "in/score.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
    const ImportResult r = import(dir / "in/aligned.wav", (dir / "in/score.mid").string());
    EXPECT_NEAR(r.score_offset_sec, 1.75, 0.010);
    for (size_t i = 0; i < kChartLevels.size(); ++i) {
        const auto notes = notesOf(paths.chartFile(r.song.fileName), static_cast<Quillon::Data::Difficulty>(i));
        for (const auto& n : notes) EXPECT_LT(nearest(clicks, n.timeAppear), 0.010);
        // Only the score's notes (every other click) are charted.
        for (size_t k = 1; k < notes.size(); ++k) EXPECT_GE(notes[k].timeAppear - notes[k - 1].timeAppear, 0.99);
    }
}

}  // namespace
