// JSON into plain records: defaults for missing, null and wrongly typed keys; files and
// texts that cannot be read or parsed give a clear error naming them.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/store/Json.h"
#include "tests/engine/store_fixtures.h"

namespace {

// Parses small JSON texts and files with the engine's JSON helpers and checks both results and
// log. The first test fills a plain record whose member initialisers are the defaults, so a key
// that cannot be used leaves its member as it was. The second goes through files in a temporary
// folder, where failure is an empty optional plus a log message.
struct Song {
    std::string fileName;
    std::string name = "untitled";
    int stateID = -1;
    bool canPlay = false;
    float speed = 1.0f;
    std::vector<std::string> tags;
};

Song readSong(const engine::json::Json& j) {
    Song s;
    engine::json::read(j, "fileName", s.fileName);
    engine::json::read(j, "name", s.name);
    engine::json::read(j, "stateID", s.stateID);
    engine::json::read(j, "canPlay", s.canPlay);
    // get returns the value instead of writing it in place, so the current 1.0 is passed in as the
    // default and comes back for a null.
    s.speed = engine::json::get(j, "speed", s.speed);
    engine::json::read(j, "tags", s.tags);
    return s;
}

}  // namespace

TEST(Json, MissingNullAndWrongTypesKeepTheDefaults) {
    engine::LogCapture log;
    const auto j = engine::json::Json::parse(R"({
        "fileName": "ode", "stateID": 3, "canPlay": "yes", "speed": null, "tags": ["a", "b"]
    })");
    const Song s = readSong(j);
    EXPECT_EQ(s.fileName, "ode");
    EXPECT_EQ(s.name, "untitled");   // missing
    EXPECT_EQ(s.stateID, 3);
    EXPECT_FALSE(s.canPlay);         // a text where a bool belongs
    EXPECT_EQ(s.speed, 1.0f);        // null
    EXPECT_EQ(s.tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(log.count("JSON key \"canPlay\" holds a string; using the default"), 1);
    // Counts every key message: the missing name and the null speed are silent, and the wrongly
    // typed canPlay is the one reported.
    EXPECT_EQ(log.count("JSON key"), 1);

    // Not an object at all: every default.
    const Song fromArray = readSong(engine::json::Json::array({1, 2}));
    EXPECT_EQ(fromArray.stateID, -1);
    EXPECT_EQ(engine::json::get(j, "fileName", "none"), "ode");
    EXPECT_EQ(engine::json::get(j, "absent", "none"), "none");
}

TEST(Json, UnreadableFilesAndTextsNameTheirSource) {
    bktest::TempDir dir;
    // Each stream is a temporary, closed at the end of its statement, so the bytes are in the file
    // before readFile opens it.
    std::ofstream(dir / "good.json") << R"({"ID": "5", "typeID": "song"})";
    std::ofstream(dir / "broken.json") << R"({"ID": "5", )";
    std::ofstream(dir / "empty.json");

    engine::LogCapture log;
    const auto good = engine::json::readFile(dir / "good.json");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(engine::json::get(*good, "typeID", ""), "song");
    EXPECT_FALSE(log.contains("JSON"));

    // An empty file can be read but holds no JSON value, so it fails in parsing, while a folder
    // already fails in reading.
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"missing.json", "Cannot read the JSON file " + (dir / "missing.json").string()},
        {"broken.json", "Cannot parse JSON in " + (dir / "broken.json").string()},
        {"empty.json", "Cannot parse JSON in " + (dir / "empty.json").string()},
        {"", "Cannot read the JSON file " + dir.path().string()},  // a folder
    };
    for (const auto& c : cases) {
        // Without this, a message left by an earlier case could satisfy the check.
        log.clear();
        EXPECT_FALSE(engine::json::readFile(dir / c.name).has_value()) << c.name;
        EXPECT_TRUE(log.contains(c.expected)) << log.all();
    }
    log.clear();
    EXPECT_FALSE(engine::json::parse("[1,", "the remote config").has_value());
    EXPECT_TRUE(log.contains("Cannot parse JSON in the remote config"));
}
