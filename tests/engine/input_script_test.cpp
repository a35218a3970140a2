// Scripted pointer events (--input): the file format with its optional screen position, the
// refusal of a bad event with the file named, and events applied on their frame through the
// same input a mouse gives, the pointer moved first.
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "engine_fixture.h"
#include "engine/input/ScriptedInput.h"

using namespace engine;

namespace {

// Runs scripted pointer events from file to frame. loadFile takes a path, so the fixture writes
// script text to a temporary file first, and it clears ScriptedInput on the way out because that
// state is static and would reach the next test. One test loads broken scripts and searches the
// log for the path and the reason; the other loads a good script, applies it from an input hook
// while frames run, and records the pointer after each frame.
class ScriptedInputTest : public EngineTest {
protected:
    void TearDown() override {
        ScriptedInput::clear();
        EngineTest::TearDown();
    }
    std::string write(const std::string& text) {
        // The process id keeps test processes that share the temporary directory apart, and the
        // counter does the same for scripts written within one test.
        const auto path = std::filesystem::temp_directory_path() /
                          ("bk-input-" + std::to_string(::getpid()) + "-" + std::to_string(++files) + ".json");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller hands the path to loadFile.
        std::ofstream(path) << text;
        return path.string();
    }
    int files = 0;
};

}  // namespace

TEST_F(ScriptedInputTest, BadEventsAreRefusedWithTheFileAndTheReason) {
    const struct {
        const char* script;
        const char* why;
    } cases[] = {
        {R"({"t": 1, "type": "down"})", "not a JSON array"},
        {R"([{"t": 1, "type": "tap"}])", "\"type\" of \"down\", \"up\""},
        {R"([{"t": 1, "type": "keydown", "key": "NoSuchKey"}])", "name a key as SDL does"},
        {R"([{"t": 1, "type": "keyup"}])", "name a key as SDL does"},
        {R"([{"t": 1, "type": "wheel", "dy": 1000}])", "at most 100 either way"},
        {R"([{"t": 1, "type": "move"}])", "a move needs \"x\" and \"y\""},
        {R"([{"type": "down"}])", "a time \"t\""},
        {R"([{"t": -1, "type": "down"}])", "a time in seconds from 0"},
        {R"([{"t": 1, "type": "down", "x": 540}])", "both \"x\" and \"y\""},
        {R"([{"t": 1, "type": "down", "x": "540", "y": 10}])", "both \"x\" and \"y\""},
        {R"([{"t": 1, "type": "down", "x": 1081, "y": 10}])", "on the 1080 x 1920 screen"},
        {R"([{"t": 1, "type": "up", "x": 10, "y": -0.5}])", "on the 1080 x 1920 screen"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const std::string path = write(c.script);
        EXPECT_FALSE(ScriptedInput::loadFile(path)) << c.script;
        EXPECT_TRUE(log.contains(path)) << log.all();
        EXPECT_TRUE(log.contains(c.why)) << c.script << ": " << log.all();
    }
    LogCapture log;
    EXPECT_FALSE(ScriptedInput::loadFile("/no/such/script.json"));
    EXPECT_TRUE(log.contains("Cannot read the input script /no/such/script.json"));
}

// Bounded before anything is walked: a script nested deeper than 256 levels (printing its bad
// event would overflow the stack), a file over 16 MB (not read at all), and a pipe (which
// would hold the start for ever) are refused with the reason.
TEST_F(ScriptedInputTest, ScriptsTooDeepTooLargeOrNotFilesAreRefusedUnread) {
    const std::string deep = write("[{\"t\": 1, \"type\": \"down\", \"x\": " + std::string(80000, '[') +
                                   std::string(80000, ']') + "}]");
    const std::string large = write("");
    std::filesystem::resize_file(large, 17u * 1024 * 1024);
    const std::string pipe = write("");
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {deep, "nests deeper than 256 levels"},
        {large, "larger than 16 MB"},
        {pipe, "not a regular file"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(ScriptedInput::loadFile(c.path)) << c.path;
        EXPECT_TRUE(log.contains(c.path)) << log.all();
        EXPECT_TRUE(log.contains(c.why)) << c.why << ": " << log.all();
        std::filesystem::remove(c.path);
    }
}

TEST_F(ScriptedInputTest, EventsLandOnTheirFrameWithThePointerMovedFirst) {
    ASSERT_TRUE(ScriptedInput::loadFile(write(R"([
        {"t": 0.05, "type": "down"},
        {"t": 0.10, "type": "up"},
        {"t": 0.20, "type": "down", "x": 540, "y": 1130},
        {"t": 0.22, "type": "move", "x": 600, "y": 900},
        {"t": 0.25, "type": "up", "x": 1080, "y": 0}
    ])")));
    struct Seen {
        bool down, up;
        Vec2 at;
    };
    std::vector<Seen> seen;
    Input::move({100, 200});
    const int hook = Engine::addHook(FramePhase::Input, [] {
        ScriptedInput::apply(Time::timeAsDouble() + Engine::upcomingDelta());
    });
    for (int i = 0; i < 20; ++i) {
        Engine::runFrame(kFrame);
        seen.push_back({Input::pointerDown(), Input::pointerUp(), Input::pointerPosition()});
    }
    Engine::removeHook(hook);
    EXPECT_TRUE(ScriptedInput::finished());
    // Frame n (1-based) has time n/60: 0.05 is frame 3, 0.10 frame 6, 0.20 frame 12, 0.22 frame 14,
    // 0.25 frame 15.
    auto at = [&](int frame) { return seen[frame - 1]; };
    EXPECT_TRUE(at(3).down);
    EXPECT_EQ(at(3).at.x, 100);  // an event without a position leaves the pointer where it was
    EXPECT_EQ(at(3).at.y, 200);
    EXPECT_TRUE(at(6).up);
    EXPECT_TRUE(at(12).down);
    EXPECT_EQ(at(12).at.x, 540);
    EXPECT_EQ(at(12).at.y, 1130);
    EXPECT_EQ(at(14).at.x, 600);  // a move drags the held pointer, with no press or release
    EXPECT_EQ(at(14).at.y, 900);
    EXPECT_FALSE(at(14).down || at(14).up);
    EXPECT_TRUE(at(15).up);
    EXPECT_EQ(at(15).at.x, 1080);
    EXPECT_EQ(at(15).at.y, 0);
    int edges = 0;
    for (const Seen& s : seen) edges += s.down + s.up;
    EXPECT_EQ(edges, 4);
}
