// Replay files as WATCH THE RUN reads them: one written reads back; one damaged, nested too
// deep (printing its bad event would overflow the stack) or too large is refused with the
// file named, and the run goes on without it.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "progress/Replays.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;

TEST(Replays, DamagedDeepOrLargeFilesAreRefusedNamingTheFile) {
    bktest::TempDir dir;
    engine::Paths::setDataDir(dir.path());
    Replay replay;
    replay.origin_sec = 6.05;
    replay.events = {{.t_sec = 7.0, .down = true, .position = std::nullopt},
                     {.t_sec = 7.1, .down = false, .position = std::nullopt}};
    ASSERT_TRUE(Replays::save("ode", "Easy", Replays::Kind::Last, replay));
    const std::optional<Replay> back = Replays::load("ode", "Easy", Replays::Kind::Last);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->origin_sec, 6.05);
    EXPECT_EQ(back->events.size(), 2u);

    const fs::path file = Replays::path("ode", "Easy", Replays::Kind::Last);
    const struct {
        const char* what;
        std::string text;
        size_t size;  // > 0: the file is made that large instead
        const char* why;
    } cases[] = {
        {"not JSON", "[{\"t\": 1,", 0, "not a JSON array"},
        {"nested too deep", "[{\"t\": 1, \"type\": \"up\"}, " + std::string(80000, '[') + std::string(80000, ']') + "]",
         0, "nests deeper than 256 levels"},
        {"too large", "", 17u * 1024 * 1024, "larger than 16 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::trunc) << c.text;
        if (c.size) fs::resize_file(file, c.size);
        engine::LogCapture log;
        EXPECT_FALSE(Replays::load("ode", "Easy", Replays::Kind::Last));
        EXPECT_TRUE(log.contains(file.string())) << log.all();
        EXPECT_TRUE(log.contains(c.why)) << log.all();
    }
}
