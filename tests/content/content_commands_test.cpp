// The chart tools (pack, unpack, notes) on MIDI files written by another program (abc2midi) and
// on damaged input.
#include "app/ContentCommands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/CryptoHelper.h"
#include "tests/content/midi_writer.h"

namespace {

namespace fs = std::filesystem;
using bk::test::Bytes;

// What one command leaves behind. The tests below expect status 0 on success, 1 when the work
// itself fails and 2 for wrong arguments.
struct Result {
    int status;
    std::string out, err;
};

// Runs the command in-process with string streams in place of the console, so a test can check
// normal output and error text separately. The arguments start at the command word, without the
// program name.
Result runCommand(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = app::runContentCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// The stream buffer iterator copies raw bytes without skipping whitespace. A file that cannot be
// opened reads as empty.
Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// The temporary stream closes at the end of the statement, so the file is complete before a
// command opens it.
void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Gives each test its own scratch directory, so files such as out.bin cannot be left over from
// another test.
class ContentCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running in parallel processes out of each
        // other's directories.
        dir = fs::temp_directory_path() / ("bk-commands-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Writes the tune and converts it with abc2midi; skips the test when abc2midi is missing.
    std::string abcToMidi(const std::string& name, const std::string& abc) {
        if (std::system("command -v abc2midi >/dev/null 2>&1") != 0) {
            ADD_FAILURE() << "abc2midi is not installed";
            return {};
        }
        writeText(path(name + ".abc"), abc);
        const std::string command = "abc2midi " + path(name + ".abc") + " -o " + path(name + ".mid") + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path(name + ".mid");
    }

    fs::path dir;
};

// Twelve quarter notes from key 60 to key 79 at 120 per minute, so 0.5 s each. The first three
// (60, 62, 64) are expected in SuperEasy and the other nine in Easy.
const char* kScale =
    "X:1\nT:Scale\nM:4/4\nL:1/4\nQ:1/4=120\nK:C\n"
    "C D E F | G A B c | d e f g |\n";

// At 100 quarters per minute each lasts 0.6 s. The upper voice gives keys 72, 74 and 76, the last
// held for two quarters; the lower gives 60, 62, 64 and 65, of which only 65 counts as Easy.
const char* kDuet =
    "X:1\nT:Duet\nM:4/4\nL:1/4\nQ:1/4=100\nK:C\n"
    "V:1\nc d e2 |\nV:2\nC D E F |\n";

// The notes of a difficulty, as printed by "notes", parsed back.
nlohmann::json notesOf(const std::string& bin, const std::string& difficulty) {
    // Starting from the packed file means this covers decryption, MIDI parsing and JSON printing
    // together.
    const Result r = runCommand({"notes", bin, "--difficulty", difficulty});
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
}

TEST_F(ContentCommands, PackUnpackAndNotesOnAbc2midiOutput) {
    struct Tune {
        const char* abc;
        double secondsPerQuarter;
        std::vector<int> easyKeys, superEasyKeys;
        // Counted in quarters so the tempo is applied in one place: the scale's key 65 starts at
        // quarter 3, which is 3 * 0.5 = 1.5 s.
        std::vector<double> easyStartsInQuarters;
    };
    const Tune tunes[] = {
        // One voice: abc2midi writes a single-track file.
        {kScale, 0.5, {65, 67, 69, 71, 72, 74, 76, 77, 79}, {60, 62, 64}, {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // Two voices: a multi-track file; notes come in note-off order across the tracks.
        {kDuet, 0.6, {72, 74, 76, 65}, {60, 62, 64}, {0, 1, 2, 3}},
    };
    int index = 0;
    for (const Tune& tune : tunes) {
        const std::string name = "tune" + std::to_string(index++);
        const std::string mid = abcToMidi(name, tune.abc);
        // With no MIDI file there is nothing to pack, so the test ends here.
        if (mid.empty()) return;
        const std::string bin = path(name + ".bin");
        Result r = runCommand({"pack", mid, bin});
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes original = readFile(mid);
        // Packing must change the bytes; the comparison after unpacking then shows that nothing
        // was lost.
        EXPECT_NE(readFile(bin), original);
        r = runCommand({"unpack", bin, path(name + ".back.mid")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(path(name + ".back.mid")), original);

        const nlohmann::json easy = notesOf(bin, "Easy");
        ASSERT_EQ(easy.size(), tune.easyKeys.size()) << easy.dump();
        for (size_t i = 0; i < easy.size(); ++i) {
            const auto& n = easy[i];
            std::vector<std::string> keys;
            for (auto it = n.begin(); it != n.end(); ++it) keys.push_back(it.key());
            std::sort(keys.begin(), keys.end());
            // Comparing the whole sorted list makes an extra field fail as well as a missing one.
            EXPECT_EQ(keys, (std::vector<std::string>{"duration", "nodeID", "noteOrder", "stringIndex", "timeAppear", "type"}));
            EXPECT_EQ(n["noteOrder"], int(i));
            EXPECT_EQ(n["nodeID"], tune.easyKeys[i]);
            // The string is the key's place within its octave: 65 gives 5 and 72 gives 0.
            EXPECT_EQ(n["stringIndex"], tune.easyKeys[i] % 12);
            // abc2midi starts notes a tick late and ends them a tick early.
            EXPECT_NEAR(n["timeAppear"].get<double>(), tune.easyStartsInQuarters[i] * tune.secondsPerQuarter, 0.003);
            EXPECT_EQ(n["type"], "Multi");
            // Only a lower bound, because the duet's key 76 lasts two quarters while the others
            // last about one. For the scale the limit is 0.45 s.
            EXPECT_GT(n["duration"].get<double>(), 0.9 * tune.secondsPerQuarter);
        }
        const nlohmann::json superEasy = notesOf(bin, "SuperEasy");
        ASSERT_EQ(superEasy.size(), tune.superEasyKeys.size());
        for (size_t i = 0; i < superEasy.size(); ++i) EXPECT_EQ(superEasy[i]["nodeID"], tune.superEasyKeys[i]);
        // A difficulty without notes is a success that prints an empty array, not an error.
        EXPECT_EQ(notesOf(bin, "Normal"), nlohmann::json::array());
        // Leaving the option out means Easy.
        EXPECT_EQ(runCommand({"notes", bin}).out, runCommand({"notes", bin, "--difficulty", "Easy"}).out);
    }
}

TEST_F(ContentCommands, FloatsReadBackToTheSameSinglePrecisionValue) {
    bk::test::MidiWriter w(480);
    // This tempo gives about 0.001008 s per tick, a value with no short decimal form, so printing
    // too few digits would show up.
    w.track().tempo(0, 483871);
    w.track().on(7, 72).off(7 + 333, 72);
    writeFile(path("odd.mid"), w.bytes());
    ASSERT_EQ(runCommand({"pack", path("odd.mid"), path("odd.bin")}).status, 0);
    const nlohmann::json notes = notesOf(path("odd.bin"), "Easy");
    ASSERT_EQ(notes.size(), 1u);
    // Single precision with the divisions in this order, since the exact comparisons below depend
    // on how each step rounds.
    const float spt = 483871.0f / 1000000.0f / 480.0f;
    EXPECT_EQ(static_cast<float>(notes[0]["timeAppear"].get<double>()), spt * 7.0f);
    EXPECT_EQ(static_cast<float>(notes[0]["duration"].get<double>()), spt * 333.0f);
}

TEST_F(ContentCommands, FailuresExitWithOneAndSayWhy) {
    writeText(path("text.mid"), "not a midi file");
    // 32 bytes are two whole AES blocks, so the length is acceptable and it is the decrypted
    // content that must be rejected.
    writeText(path("plain.bin"), std::string(32, 'x'));
    // Empty input decrypts to empty output, so "notes" is expected to report an empty MIDI file
    // rather than a decryption failure.
    writeFile(path("empty.bin"), {});
    bk::test::MidiWriter zeroTicks(0);
    zeroTicks.track().on(0, 72).off(100, 72);
    writeFile(path("zero-ticks.mid"), zeroTicks.bytes());
    // Correctly encrypted bytes that are not MIDI: decryption succeeds and the error has to come
    // from the parser.
    writeFile(path("garbage.bin"), Quillon::Content::CryptoHelper::EnCryptContentFile(Bytes{1, 2, 3}));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"pack", path("missing.mid"), path("out.bin")}, "cannot open"},
        {{"pack", path("text.mid"), path("out.bin")}, "Midi Failed to Load! (cause: Not a valid midi file!)"},
        {{"pack", path("zero-ticks.mid"), path("out.bin")}, "0 ticks per quarter note"},
        {{"pack", path("empty.bin"), path("out.bin")}, "MIDI file is empty"},
        {{"unpack", path("plain.bin"), path("out.mid")}, "Content decryption failed"},
        {{"notes", path("plain.bin")}, "Content decryption failed"},
        {{"notes", path("empty.bin")}, "MIDI file is empty"},
        {{"notes", path("garbage.bin")}, "Midi Failed to Load! (cause: Not a valid midi file!)"},
    };
    for (const Case& c : cases) {
        const Result r = runCommand(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // A failed command must leave neither an output file nor a temporary one beside it.
    EXPECT_FALSE(fs::exists(path("out.bin")));
    EXPECT_FALSE(fs::exists(path("out.bin.tmp")));
    EXPECT_FALSE(fs::exists(path("out.mid")));
}

// A wrong argument is a usage error: status 2, the reason and the command's usage line, and
// nothing read or written.
TEST_F(ContentCommands, WrongArgumentsAreUsageErrors) {
    // The input exists but is not MIDI, so reading it would give status 1. Getting 2 shows that
    // the arguments are checked first.
    writeText(path("text.mid"), "not a midi file");
    // An existing directory without the secrets file, to tell that case from a path that does not
    // exist.
    fs::create_directories(path("not-assets"));
    struct Case {
        std::vector<std::string> args;
        std::string message, usage;
    };
    const std::string notesUsage = "usage: beat-kitchen notes FILE.bin [--difficulty NAME]";
    const std::string packUsage = "usage: beat-kitchen pack IN.mid OUT.bin";
    // Both spellings, "--difficulty NAME" and "--difficulty=NAME", are covered, and "pack" must
    // refuse the option because it belongs to "notes" alone.
    const Case cases[] = {
        {{"notes", path("x.bin"), "--difficulty", "Hard"},
         "unknown difficulty \"Hard\"; expected one of SuperEasy, Easy, Normal, Advanced, SuperHard", notesUsage},
        {{"notes", path("x.bin"), "--difficulty=Expert"}, "unknown difficulty \"Expert\"", notesUsage},
        {{"notes", path("x.bin"), "--difficulty"}, "--difficulty needs a value", notesUsage},
        {{"notes"}, "FILE.bin is required", notesUsage},
        {{"notes", path("x.bin"), path("y.bin")}, "unexpected argument '" + path("y.bin") + "'", notesUsage},
        {{"pack", path("text.mid")}, "OUT.bin is required", packUsage},
        {{"pack", path("text.mid"), path("out.bin"), "--bogus"}, "unknown option '--bogus'", packUsage},
        {{"pack", path("text.mid"), path("out.bin"), "--difficulty", "Easy"}, "unknown option '--difficulty'",
         packUsage},
        {{"pack", path("text.mid"), path("out.bin"), "--assets", path("not-assets")},
         "holds no BuildGame/Secrets.json", packUsage},
        {{"unpack", path("out.bin"), path("out.mid"), "--assets", path("missing")}, "does not exist",
         "usage: beat-kitchen unpack IN.bin OUT.mid"},
    };
    for (const Case& c : cases) {
        const Result r = runCommand(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The usage line must be that of the command that was called.
        EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_FALSE(fs::exists(path("out.bin")));
    EXPECT_FALSE(fs::exists(path("out.mid")));
}

TEST_F(ContentCommands, HelpAndRecognition) {
    const Result r = runCommand({"--help-content"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("beat-kitchen notes FILE.bin [--difficulty NAME]"), std::string::npos);
    const char* argvNotes[] = {"beat-kitchen", "notes", "x.bin"};
    const char* argvPlay[] = {"beat-kitchen", "--headless"};
    EXPECT_TRUE(app::isContentCommand(3, const_cast<char**>(argvNotes)));
    EXPECT_FALSE(app::isContentCommand(2, const_cast<char**>(argvPlay)));
    // With a count of 1 there is only the program name, so the call must answer false without a
    // command word.
    EXPECT_FALSE(app::isContentCommand(1, const_cast<char**>(argvPlay)));
}

}  // namespace
