// Device: desktop descriptions, and the advertising id made once per install, kept in the
// settings store and answered on the main thread through the pump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "engine/platform/Device.h"
#include "engine/store/AdvertisingId.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/store_fixtures.h"

using engine::Device;

namespace {

// Asks engine::Device and engine::AdvertisingId for their answers and compares them with a folder,
// a locale and an application id that the tests set up. The helper requests the id, sees that no
// answer has come when the request returns, then pumps until it does. The fixture points Paths at
// a temporary folder before dropping the shared store, so the store opened next belongs to that
// folder. The id test repeats the request over a restart and a change of folder.
std::string askAdvertisingId() {
    std::string answer;
    bool answered = false;
    EXPECT_TRUE(engine::AdvertisingId::request([&](const std::string& id, bool tracking, const std::string& error) {
        answer = id;
        answered = true;
        EXPECT_TRUE(tracking);
        EXPECT_EQ(error, "");
    }));
    EXPECT_FALSE(answered);  // never synchronously
    EXPECT_TRUE(bktest::pumpUntil([&] { return answered; }));
    return answer;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { useDataDir(_first.path()); }
    void TearDown() override { engine::SettingsStore::resetShared(); }
    static void useDataDir(const std::filesystem::path& dir) {
        engine::Paths::setDataDir(dir);
        engine::SettingsStore::resetShared();
    }
    // gtest builds a new fixture for each test, so no two tests share this folder. TearDown drops
    // the store before this member is destroyed.
    bktest::TempDir _first;
};

}  // namespace

TEST_F(DeviceTest, AdvertisingIdIsMadeOncePerInstall) {
    const std::string id = askAdvertisingId();
    // The form of a version 4 UUID in lower case: the third group starts with 4, the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(askAdvertisingId(), id);

    // A restart (the store reopened from disk) keeps it.
    engine::SettingsStore::resetShared();
    EXPECT_EQ(askAdvertisingId(), id);
    EXPECT_EQ(engine::SettingsStore::shared().getString(engine::AdvertisingId::kSettingsKey), id);

    // Another install (another writable folder) gets its own.
    bktest::TempDir other;
    useDataDir(other.path());
    EXPECT_NE(askAdvertisingId(), id);
}

TEST_F(DeviceTest, DesktopDescriptions) {
    EXPECT_EQ(Device::type(), "Desktop");
    EXPECT_FALSE(Device::model().empty());
    EXPECT_FALSE(Device::name().empty());
    // Searching backwards from 0 can match only at the start: "Linux 6" gives 0, "GNU/Linux 6"
    // gives npos.
    EXPECT_EQ(Device::operatingSystem().rfind("Linux ", 0), 0u) << Device::operatingSystem();
    EXPECT_EQ(Device::productName(), "Beat Kitchen");

    Device::setApplication("com.example.kitchen", "", "");
    EXPECT_EQ(Device::bundleId(), "com.example.kitchen");
    EXPECT_FALSE(Device::appVersion().empty());
    Device::setApplication("com.beatkitchen.game", "", "");
}

TEST_F(DeviceTest, SystemLanguageFromTheLocale) {
    const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
    // Copied because a later setenv or unsetenv may invalidate getenv's pointers. After this,
    // saved only tells a variable that was unset from one that was set but empty.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
    // Cleared so that LANG alone decides in the loop; a machine's own LC_MESSAGES would win over
    // it.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    const struct {
        const char* lang;
        const char* language;
    } cases[] = {{"fr_FR.UTF-8", "French"}, {"en_GB.UTF-8", "English"}, {"ja_JP", "Japanese"},
                 {"C", "Unknown"},          {"C.UTF-8", "Unknown"},     {"", "Unknown"}};
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Device::systemLanguage(), c.language) << c.lang;
    }
    setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
    EXPECT_EQ(Device::systemLanguage(), "German");  // LC_MESSAGES before LANG
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], keep[i].c_str(), 1);
        else unsetenv(names[i]);
    }
}
