// The save-file library: both locations with and without encryption, names that would
// leave their location, missing saves, and writes that fail without touching the last good
// copy.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/store/SettingsStore.h"
#include "sdk/save/AtomicFile.h"
#include "sdk/save/SaveFile.h"
#include "tests/engine/store_fixtures.h"

namespace fs = std::filesystem;
namespace sf = sdk::savefile;

namespace {

// Saves, loads, checks and deletes through the sf functions, each given an sf::Settings that
// carries the location, the encryption switch, the password and the folder or store to use. The
// parameterised tests run once per pair of location and encryption, and compare what the library
// returns with the raw bytes that stored() reads beneath it. The tests after them build their own
// settings to cover passwords, a write that fails half way and the atomic file write itself.
// Settings points at the store without owning it, so the store has to outlive the calls.
constexpr const char* kPassword = "test-password-16";
const std::string kXml = "<?xml version=\"1.0\"?>\n<GameData>\n  <coins>12</coins>\n</GameData>\n";

// The parameter pairs the location with whether saves are encrypted.
class SaveFileTest : public ::testing::TestWithParam<std::tuple<sf::Location, bool>> {
protected:
    sf::Settings settings() {
        sf::Settings s;
        s.location = std::get<0>(GetParam());
        s.encrypt = std::get<1>(GetParam());
        s.password = kPassword;
        // Folder and store are both filled in whatever the location, so one Settings serves each
        // run. The test never creates "saves" itself.
        s.folder = _dir.path() / "saves";
        s.store = &_store;
        return s;
    }
    // What the location holds for name, byte for byte.
    std::string stored(const std::string& name) {
        // The store keeps a save under the key that storeKey derives from its name, not under the
        // bare name.
        if (std::get<0>(GetParam()) == sf::Location::SettingsStore) return _store.getString(sf::storeKey(name));
        std::ifstream in(_dir.path() / "saves" / name, std::ios::binary);
        // A file that could not be opened yields an empty string here, not an error.
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Declared before the store, which opens its database inside this directory; members are
    // destroyed in reverse order, so the store goes before its folder.
    bktest::TempDir _dir;
    engine::SettingsStore _store{_dir / "settings.db"};
};

// Gives names such as StoreEncrypted or FilePlain; googletest needs them unique and without spaces
// or punctuation.
std::string caseName(const ::testing::TestParamInfo<std::tuple<sf::Location, bool>>& info) {
    return std::string(std::get<0>(info.param) == sf::Location::File ? "File" : "Store") +
           (std::get<1>(info.param) ? "Encrypted" : "Plain");
}

}  // namespace

TEST_P(SaveFileTest, SaveLoadExistsDelete) {
    const sf::Settings s = settings();
    EXPECT_FALSE(sf::exists("gameDe.json", s));
    EXPECT_THROW(sf::loadText("gameDe.json", s), sf::SaveFileError);

    sf::saveText(kXml, "gameDe.json", s);
    EXPECT_TRUE(sf::exists("gameDe.json", s));
    EXPECT_EQ(sf::loadText("gameDe.json", s), kXml);
    if (s.encrypt) {
        EXPECT_EQ(stored("gameDe.json").find("GameData"), std::string::npos);
    } else {
        EXPECT_EQ(stored("gameDe.json"), kXml);
    }

    sf::saveText("second", "gameDe.json", s);
    EXPECT_EQ(sf::loadText("gameDe.json", s), "second");
    // An empty text is a real save: it loads as "" and still exists, unlike a missing one, which
    // throws on load.
    sf::saveText("", "empty.json", s);
    EXPECT_EQ(sf::loadText("empty.json", s), "");

    EXPECT_TRUE(sf::deleteSave("gameDe.json", s));
    EXPECT_FALSE(sf::exists("gameDe.json", s));
    // A second delete finds nothing and returns false instead of throwing.
    EXPECT_FALSE(sf::deleteSave("gameDe.json", s));
    EXPECT_TRUE(sf::exists("empty.json", s));
}

TEST_P(SaveFileTest, NamesThatLeaveTheLocationAreRefused) {
    const sf::Settings s = settings();
    // "a/../../gameDe.json" climbs out only once resolved, to "../gameDe.json", and "slot/.."
    // resolves to the location itself, so checking just the start of a name would miss both.
    for (const std::string name : {"", "../gameDe.json", "a/../../gameDe.json", "/tmp/gameDe.json", "slot/.."}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(sf::saveText(kXml, name, s), sf::SaveFileError);
        EXPECT_THROW(sf::loadText(name, s), sf::SaveFileError);
        EXPECT_FALSE(sf::exists(name, s));
        EXPECT_FALSE(sf::deleteSave(name, s));
    }
    // This is where "../gameDe.json", taken from the "saves" folder, would have landed.
    EXPECT_FALSE(fs::exists(_dir.path() / "gameDe.json"));
    // Inside the location a sub-folder is fine.
    sf::saveText(kXml, "slot/a/../gameDe.json", s);
    // Saved as "slot/a/../gameDe.json" and found as "slot/gameDe.json": names are resolved before
    // use, in the store as well as on disk.
    EXPECT_EQ(sf::loadText("slot/gameDe.json", s), kXml);
}

INSTANTIATE_TEST_SUITE_P(Locations, SaveFileTest,
                         ::testing::Combine(::testing::Values(sf::Location::SettingsStore, sf::Location::File),
                                            ::testing::Bool()),
                         caseName);

TEST(SaveFile, AnEncryptedSaveNeedsItsPassword) {
    bktest::TempDir dir;
    engine::SettingsStore store(dir / "settings.db");
    sf::Settings s;
    s.encrypt = true;
    s.password = kPassword;
    s.store = &store;
    sf::saveText(kXml, "gameDe.json", s);

    sf::Settings other = s;
    other.password = "another-password";
    try {
        sf::loadText("gameDe.json", other);
        FAIL() << "opened under another password";
    } catch (const sf::SaveFileError& e) {
        EXPECT_STREQ(e.what(),
                     "the save \"gameDe.json\" cannot be decrypted: it is damaged, was tampered with or was saved "
                     "under another password");
    }
    // No password at all: refused before anything is written or read.
    sf::Settings none = s;
    none.password = "";
    EXPECT_THROW(sf::saveText("lost", "gameDe.json", none), sf::SaveFileError);
    EXPECT_THROW(sf::loadText("gameDe.json", none), sf::SaveFileError);
    // The refused save of "lost" must not have replaced the stored one.
    EXPECT_EQ(sf::loadText("gameDe.json", s), kXml);

    // Read without decryption, the stored text comes back as it is (how copies are kept).
    sf::Settings raw = s;
    raw.encrypt = false;
    EXPECT_EQ(sf::loadText("gameDe.json", raw), store.getString(sf::storeKey("gameDe.json")));
}

TEST(SaveFile, AFailedFileWriteKeepsTheLastGoodCopy) {
    bktest::TempDir dir;
    sf::Settings s;
    s.encrypt = true;
    s.password = kPassword;
    s.location = sf::Location::File;
    s.folder = dir.path();
    sf::saveText(kXml, "gameDe.json", s);
    // Compares the stored bytes and not just the text: each seal uses a fresh nonce, so even
    // saving the same text again would change them.
    const std::string before = [&] {
        std::ifstream in(dir / "gameDe.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();

    // Something in the way of the temporary file makes the write fail before the rename.
    fs::create_directories(sdk::atomicTempPath(dir / "gameDe.json"));
    EXPECT_THROW(sf::saveText("newer", "gameDe.json", s), sf::SaveFileError);

    std::ifstream in(dir / "gameDe.json", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    EXPECT_EQ(sf::loadText("gameDe.json", s), kXml);
}

TEST(SaveFile, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    bktest::TempDir dir;
    const fs::path target = dir / "cache.png";
    std::string error;
    ASSERT_TRUE(sdk::writeFileAtomically(target, "first version", 13, error)) << error;
    // Shorter than the first write on purpose: 3 bytes written over 13 in place would leave "2ndst
    // version".
    ASSERT_TRUE(sdk::writeFileAtomically(target, "2nd", 3, error)) << error;
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2nd");
    EXPECT_FALSE(fs::exists(sdk::atomicTempPath(target)));

    // The atomic write does not create a missing parent folder; it fails, and the error names that
    // folder.
    EXPECT_FALSE(sdk::writeFileAtomically(dir / "missing-folder" / "x", "x", 1, error));
    EXPECT_NE(error.find((dir / "missing-folder").string()), std::string::npos) << error;
}
