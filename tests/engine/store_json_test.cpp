// JSON into plain records: defaults for missing, null and wrongly typed keys; files and
// texts that cannot be read or parsed give a clear error naming them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/store/Json.h"
#include "tests/engine/store_fixtures.h"

namespace {

// The initial values serve as the defaults. The -1 and 1.0 differ from what zeroing would give, so
// a reader that reset a field instead of leaving it alone would be noticed.
struct Song {
    std::string fileName;
    std::string name = "untitled";
    int stateID = -1;
    bool canPlay = false;
    float speed = 1.0f;
    std::vector<std::string> tags;
};

// Relies on read() leaving its target untouched when the key is missing, null or of another type,
// so whatever Song was initialised with survives.
Song readSong(const engine::json::Json& j) {
    Song s;
    engine::json::read(j, "fileName", s.fileName);
    engine::json::read(j, "name", s.name);
    engine::json::read(j, "stateID", s.stateID);
    engine::json::read(j, "canPlay", s.canPlay);
    // The other form: get() returns the value or the default passed in, so handing it the field's
    // own value has the same effect as read().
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
    // This shorter text also matches the message counted above, so a total of 1 shows that the
    // missing name and the null speed were passed over without a message.
    EXPECT_EQ(log.count("JSON key"), 1);

    // Not an object at all: every default.
    const Song fromArray = readSong(engine::json::Json::array({1, 2}));
    EXPECT_EQ(fromArray.stateID, -1);
    // Back to the object: a key that is present wins over the default passed in, and an absent one
    // gives that default.
    EXPECT_EQ(engine::json::get(j, "fileName", "none"), "ode");
    EXPECT_EQ(engine::json::get(j, "absent", "none"), "none");
}

TEST(Json, UnreadableFilesAndTextsNameTheirSource) {
    bktest::TempDir dir;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before readFile opens it.
    std::ofstream(dir / "good.json") << R"({"ID": "5", "typeID": "song"})";
    std::ofstream(dir / "broken.json") << R"({"ID": "5", )";
    // Creates a file of zero bytes. It can be read, so the failure expected for it below is one of
    // parsing.
    std::ofstream(dir / "empty.json");

    engine::LogCapture log;
    const auto good = engine::json::readFile(dir / "good.json");
    // An assertion that ends the test here, because dereferencing an empty optional below would be
    // undefined.
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(engine::json::get(*good, "typeID", ""), "song");
    EXPECT_FALSE(log.contains("JSON"));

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
    // Text that has no path takes a description from the caller, which stands in the message where
    // readFile puts the path.
    EXPECT_FALSE(engine::json::parse("[1,", "the remote config").has_value());
    EXPECT_TRUE(log.contains("Cannot parse JSON in the remote config"));
}

// A document from outside is refused before anything walks it: past its size, past 256 levels
// of nesting (80,000 levels overflow the stack when printed), or with a number too large for a
// double, named by its key.
TEST(Json, DocumentsFromOutsideAreBoundedInSizeAndDepth) {
    // Builds valid JSON of a known depth: nested(3) is "[[[]]]".
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    const struct {
        const char* what;
        std::string text;
        // The limit is inclusive: 1 + 1022 + 1 = 1024 bytes pass under a limit of 1024, and one
        // more space makes 1025, which is refused.
        size_t maxBytes;
        const char* why;  // "" when it parses
    } cases[] = {
        {"256 levels", nested(256), engine::json::kDocument_bytes, ""},
        {"257 levels", nested(257), engine::json::kDocument_bytes, "it nests deeper than 256 levels"},
        {"80,000 levels", nested(80000), engine::json::kDocument_bytes, "it nests deeper than 256 levels"},
        {"objects count too", std::string("{\"a\":").append(300, '[') + std::string(300, ']') + "}",
         engine::json::kDocument_bytes, "it nests deeper than 256 levels"},
        {"brackets in texts do not", "[\"" + std::string(1000, '[') + "\"]", engine::json::kDocument_bytes, ""},
        {"at the size", "[" + std::string(1022, ' ') + "]", 1024, ""},
        {"past the size", "[" + std::string(1023, ' ') + "]", 1024, "it is larger than 1 KB"},
        {"a number out of range", R"({"salt": "a", "content_password": 0.11e999})", engine::json::kDocument_bytes,
         "the number under \"content_password\" is out of range"},
        {"not JSON", "[1,", engine::json::kDocument_bytes, "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto j = engine::json::parseBounded(c.text, c.maxBytes, why);
        // An empty expected reason has the terminator as its first character, so !*c.why is true
        // just for the cases that must parse.
        EXPECT_EQ(j.has_value(), !*c.why) << why;
        // Searching for an empty text succeeds at position 0 whatever was reported, so the check
        // would say nothing for the cases that parse.
        if (*c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

TEST(Json, FilesAreReadWithinTheirSizeAndOnlyWhenTheyAreFiles) {
    bktest::TempDir dir;
    std::ofstream(dir / "small.json") << "[1]";
    // Twice the 1024 bytes allowed below; blanks will do, since the size alone is the reason for
    // refusal.
    std::ofstream(dir / "large.json") << std::string(2048, ' ');
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);  // no writer: opening it must not wait
    const struct {
        const char* name;
        const char* why;  // "" when it reads
    } cases[] = {
        {"small.json", ""},
        {"large.json", "it is larger than 1 KB"},
        {"pipe.json", "it is not a regular file"},
        {"", "it is a folder"},
        {"missing.json", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh strings for each case, so neither a text nor a reason from the round before can
        // make this one pass.
        std::string text, why;
        EXPECT_EQ(engine::json::readText(dir / c.name, 1024, text, why), !*c.why) << why;
        if (*c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        } else {
            // The contents come back as raw text, not as a parsed document.
            EXPECT_EQ(text, "[1]");
        }
    }
}
