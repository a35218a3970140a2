// Where the writable folder is when the environment says little: without HOME the password
// database gives the home folder (never the shared temporary folder), and XDG_DATA_HOME counts
// only when absolute. Only looked at, never made.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/platform/Paths.h"

namespace {

// Sets (or unsets) a variable for the test, and puts it back.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvSetting() {
        if (_old) ::setenv(_name, _old->c_str(), 1);
        else ::unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

std::string passwordDatabaseHome() {
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(PathsTest, TheDefaultDataFolderFollowsTheXdgRulesAndThePasswordDatabase) {
    engine::Paths::setDataDir({});  // the default again, as at a start without --data-dir
    struct Case {
        const char* what;
        const char* home;
        const char* xdg;
        std::string expected;
    };
    const std::string pwHome = passwordDatabaseHome();
    ASSERT_FALSE(pwHome.empty());
    const Case cases[] = {
        {"XDG_DATA_HOME absolute", "/h", "/x/data", "/x/data/beat-kitchen"},
        {"XDG_DATA_HOME relative is ignored", "/h", "x/data", "/h/.local/share/beat-kitchen"},
        {"no XDG_DATA_HOME", "/h", nullptr, "/h/.local/share/beat-kitchen"},
        {"HOME unset", nullptr, nullptr, pwHome + "/.local/share/beat-kitchen"},
        {"HOME empty", "", "", pwHome + "/.local/share/beat-kitchen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvSetting home("HOME", c.home), xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(engine::Paths::dataDirWithoutMaking().string(), c.expected);
    }
    engine::Paths::setDataDir({});  // nothing made: the next test names its own
}

}  // namespace
