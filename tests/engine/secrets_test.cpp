// The build secrets file: a value the parser cannot hold (a number beyond a double) or a
// document it refuses is a clear error naming the key or the place, never a crash and never
// the secret text itself.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Secrets.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;

TEST(Secrets, AFileThatCannotBeReadNamesTheKeyAndQuotesNoSecret) {
    bktest::TempDir assets;
    const fs::path previous = engine::Paths::assetsDir();
    engine::Paths::setAssetsDir(assets.path());
    fs::create_directories(assets / "BuildGame");
    const struct {
        const char* what;
        const char* text;
        const char* error;
    } cases[] = {
        {"a number beyond a double", R"({"save_password": "hunter2", "content_salt": 0.11e999})",
         "the number under \"content_salt\" is out of range"},
        {"not JSON", R"({"save_password": "hunter2)", "not valid JSON (at line 1, column"},
        {"not a text", R"({"save_password": 12})", "save_password in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(assets / "BuildGame/Secrets.json", std::ios::trunc) << c.text;
        engine::Secrets::reload();
        engine::LogCapture log;
        EXPECT_EQ(engine::Secrets::get("save_password"), "");
        EXPECT_TRUE(log.contains(c.error)) << log.all();
        EXPECT_FALSE(log.contains("hunter2")) << log.all();
    }
    engine::Paths::setAssetsDir(previous);
    engine::Secrets::reload();
}
