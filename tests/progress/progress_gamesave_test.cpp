// Saved game data: first start, the dirty flag, the first-load marker, persistence across
// restarts in both locations, recovery from unreadable saves with their backup kept,
// failed saves that keep the last good copy, and secrets kept out of the log.
#include <fstream>
#include <regex>

#include "engine/core/Log.h"
#include "engine/platform/Secrets.h"
#include "progress/FileUtilities.h"
#include "sdk/save/AtomicFile.h"
#include "sdk/save/SaveCrypto.h"
#include "tests/progress/progress_fixture.h"

namespace fs = std::filesystem;
using GameData = GameSave::GameData;

namespace {

// The record as stored now, read back through the serializer.
GameData stored() { return XMLSerializer::Deserialize<GameData>(GameSave::SavePath).value_or(GameData{}); }

// The backup name the recovery line names, or "".
std::string backupNamedIn(const std::string& log) {
    std::smatch m;
    static const std::regex line("GD: the save gameDe\\.json cannot be read; kept it as (\\S+) and started a new save");
    return std::regex_search(log, m, line) ? m[1].str() : std::string();
}

}  // namespace

TEST_F(ProgressTest, FirstStartMakesAndStoresANewSave) {
    engine::LogCapture log;
    const GameData& data = GameSave::CurrentGameData();
    EXPECT_TRUE(log.contains("GD: new save"));
    EXPECT_TRUE(log.contains("XS - Deserialize gameDe.json"));
    EXPECT_TRUE(log.contains("XS - Load: gameDe.json"));
    EXPECT_FALSE(log.contains("Deserialize - Do not have the file"));

    EXPECT_EQ(data.coins, 0);
    EXPECT_EQ(data.stage, 1);
    EXPECT_EQ(data.selectedItem, "0");
    EXPECT_EQ(data.items, (std::vector<std::string>{"0"}));
    EXPECT_TRUE(data.canContinue);
    EXPECT_EQ(data.lastStageLogged, -1);
    EXPECT_FALSE(data.dirty);
    EXPECT_EQ(data, GameData::NewSave());

    EXPECT_TRUE(sdk::savefile::exists(GameSave::SavePath, XMLSerializer::LibrarySettings()));
    EXPECT_EQ(store().getInt(XMLSerializer::ForceUseNewESKey("gameDe.json")), 1);
    EXPECT_EQ(storedText().find("GameData"), std::string::npos);  // encrypted at rest

    // A later start finds it: no new save.
    log.clear();
    EXPECT_EQ(restart(), GameData::NewSave());
    EXPECT_FALSE(log.contains("GD: new save"));
}

TEST_F(ProgressTest, DirtyFlagFollowsMarkDirty) {
    GameSave::SaveGameData(false);
    EXPECT_FALSE(stored().dirty);
    GameSave::SaveGameData();
    EXPECT_TRUE(stored().dirty);
    GameSave::SaveGameData(false);  // leaves it as it is
    EXPECT_TRUE(stored().dirty);
}

TEST_F(ProgressTest, CoinsAndUnlocksSurviveARestart) {
    GameData& data = GameSave::CurrentGameData();
    data.coins = 250;
    data.stage = 4;
    data.items.push_back("3");
    GameSave::SaveGameData();
    data.coins = 999;  // changed after the last save and never saved: gone after a restart

    const GameData& again = restart();
    EXPECT_EQ(again.coins, 250);
    EXPECT_EQ(again.stage, 4);
    EXPECT_EQ(again.items, (std::vector<std::string>{"0", "3"}));
}

TEST_F(ProgressTest, TheFileLocationKeepsAnEncryptedFile) {
    useLocation(sdk::savefile::Location::File);
    GameSave::CurrentGameData().coins = 42;
    GameSave::SaveGameData();
    const fs::path file = _dir / "gameDe.json";
    ASSERT_TRUE(fs::is_regular_file(file));
    std::ifstream in(file);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content.find("coins"), std::string::npos);
    EXPECT_FALSE(store().hasKey(sdk::savefile::storeKey(GameSave::SavePath)));
    EXPECT_EQ(restart().coins, 42);
}

TEST_F(ProgressTest, DeleteSaveStartsANewOne) {
    GameSave::CurrentGameData().coins = 77;
    GameSave::SaveGameData();
    engine::LogCapture log;
    GameSave::DeleteSave();
    EXPECT_TRUE(log.contains("GD: new save"));
    EXPECT_EQ(GameSave::CurrentGameData(), GameData::NewSave());
    EXPECT_EQ(restart(), GameData::NewSave());
}

// What can sit under the save's name and not be the player's record.
struct Unreadable {
    const char* name;
    std::string (*make)();  // the stored text
};

class UnreadableSave : public ProgressTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableSave, IsKeptAsABackupAndANewSaveStarts) {
    // A good save first, then the stored text is replaced by the broken one.
    GameSave::CurrentGameData().coins = 500;
    GameSave::SaveGameData();
    const std::string broken = GetParam().make();
    ASSERT_TRUE(store().setString(sdk::savefile::storeKey(GameSave::SavePath), broken));

    engine::LogCapture log;
    const GameData& data = restart();
    EXPECT_EQ(data, GameData::NewSave());
    const std::string backup = backupNamedIn(log.all());
    ASSERT_FALSE(backup.empty()) << log.all();
    EXPECT_EQ(backup.rfind("gameDe.json.unreadable-", 0), 0u);

    // The backup holds the stored text byte for byte; the new save is stored and readable.
    sdk::savefile::Settings raw = XMLSerializer::LibrarySettings();
    raw.encrypt = false;
    EXPECT_EQ(sdk::savefile::loadText(backup, raw), broken);
    GameSave::CurrentGameData().coins = 3;
    GameSave::SaveGameData();
    log.clear();
    EXPECT_EQ(restart().coins, 3);
    EXPECT_FALSE(log.contains("cannot be read")) << log.all();
}

std::string sealedUnderTheGamePassword(const std::string& plain) {
    return sdk::savefile::seal(plain, engine::Secrets::get("save_password"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSave,
    ::testing::Values(
        Unreadable{"Garbage", [] { return std::string("this is not a save"); }},
        Unreadable{"Empty", [] { return std::string(); }},
        Unreadable{"Tampered",
                   [] {
                       auto bytes = sdk::savefile::base64Decode(ProgressTest::storedText()).value();
                       bytes[bytes.size() / 2] ^= 0x20;  // one bit of the ciphertext
                       return sdk::savefile::base64Encode(bytes);
                   }},
        Unreadable{"Truncated",
                   [] {
                       const std::string text = ProgressTest::storedText();
                       return text.substr(0, text.size() - 8);
                   }},
        Unreadable{"OtherPassword", [] { return sdk::savefile::seal("<GameData />", "another-password"); }},
        Unreadable{"NotXml", [] { return sealedUnderTheGamePassword("coins=500"); }},
        Unreadable{"OtherRecord", [] { return sealedUnderTheGamePassword("<SongProfile><name>x</name></SongProfile>"); }},
        Unreadable{"BadNumber",
                   [] { return sealedUnderTheGamePassword("<GameData><coins>lots</coins></GameData>"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressTest, AFailedSaveKeepsTheLastGoodCopy) {
    // Settings store: a value XML cannot carry makes the serializer fail before storing.
    GameSave::CurrentGameData().coins = 100;
    GameSave::SaveGameData();
    const std::string good = storedText();
    {
        engine::LogCapture log;
        GameSave::CurrentGameData().coins = 200;
        GameSave::CurrentGameData().selectedItem = std::string("5\0", 2);
        GameSave::SaveGameData();
        EXPECT_TRUE(log.contains("XS - The field selectedItem holds a NUL character")) << log.all();
        EXPECT_EQ(storedText(), good);
        EXPECT_EQ(restart().coins, 100);
    }

    // File: the write fails on the way (its temporary file cannot be made).
    useLocation(sdk::savefile::Location::File);
    GameSave::Unload();
    GameSave::CurrentGameData().coins = 300;
    GameSave::SaveGameData();
    fs::create_directories(sdk::atomicTempPath(_dir / "gameDe.json"));
    engine::LogCapture log;
    GameSave::CurrentGameData().coins = 400;
    GameSave::SaveGameData();
    EXPECT_TRUE(log.contains("XS - Cannot write")) << log.all();
    EXPECT_EQ(restart().coins, 300);
}

TEST_F(ProgressTest, NoSecretReachesTheLog) {
    const std::string password = engine::Secrets::get("save_password");
    const std::string key = engine::Secrets::get("game_text_key");
    ASSERT_EQ(password.size(), 16u);
    ASSERT_EQ(key.size(), 6u);

    engine::LogCapture log;
    GameSave::CurrentGameData().coins = 10;
    GameSave::SaveGameData();
    ASSERT_TRUE(store().setString(sdk::savefile::storeKey(GameSave::SavePath), "damaged"));
    restart();
    XMLSerializer::Deserialize2<GameData>("<GameData><coins>x</coins></GameData>");
    Quillon::Utils::FileUtilities::DecodeData(Quillon::Utils::FileUtilities::EncodeData("hello"));
    ASSERT_FALSE(log.all().empty());
    EXPECT_FALSE(log.contains(password));
    EXPECT_FALSE(log.contains(key));
}
