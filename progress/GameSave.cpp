// Loading, saving and recovering the player's progress record.
#include "progress/GameSave.h"

#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "progress/XMLSerializer.h"
#include "sdk/save/SaveFile.h"

namespace {

GameSave::GameData g_current;
bool g_loaded = false;
// Set when an unreadable save could not be copied aside: saving then would destroy the
// only copy of what the player had, so the run goes on without writing.
bool g_saveBlocked = false;
int g_saveCount = 0;

// The library settings without decryption: loads and saves the stored text verbatim.
sdk::savefile::Settings rawSettings() {
    sdk::savefile::Settings raw = XMLSerializer::LibrarySettings();
    raw.encrypt = false;
    return raw;
}

// "gameDe.json.unreadable-20240131-235959", with a counter when that name is taken.
std::string backupName(const std::string& name, const sdk::savefile::Settings& settings) {
    char stamp[32];
    const std::tm tm = engine::SystemClock::calendarTime();
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string candidate = name + ".unreadable-" + stamp;
    for (int n = 1; sdk::savefile::exists(candidate, settings); ++n)
        candidate = name + ".unreadable-" + stamp + "-" + std::to_string(n);
    return candidate;
}

// Copies the stored text of name, byte for byte, under a new backup name; "" on failure.
std::string keepCopyAside(const std::string& name) {
    const sdk::savefile::Settings raw = rawSettings();
    try {
        const std::string stored = sdk::savefile::loadText(name, raw);
        const std::string backup = backupName(name, raw);
        sdk::savefile::saveText(stored, backup, raw);
        return backup;
    } catch (const std::exception& e) {
        engine::Log::error(std::string("GD: cannot keep a copy of the save ") + name + ": " + e.what());
        return {};
    }
}

}  // namespace

GameSave::GameData GameSave::GameData::NewSave() {
    GameData d;
    d.dirty = false;
    d.coins = 0;
    d.stage = 1;
    d.score = 0;
    d.bestScore = 0;
    d.selectedItem = "0";
    d.lastStageLogged = -1;
    d.canContinue = true;
    d.items = {"0"};
    return d;
}

void GameSave::ensureLoaded() {
    if (g_loaded) return;
    g_loaded = true;  // before loading: the first start saves through CurrentGameData()
    LoadGameData();
}

GameSave::GameData& GameSave::CurrentGameData() {
    ensureLoaded();
    return g_current;
}

void GameSave::LoadGameData() {
    g_loaded = true;
    g_saveBlocked = false;
    if (!sdk::savefile::exists(SavePath, XMLSerializer::LibrarySettings())) {
        g_current = GameData::NewSave();
        SaveGameData(false);
        engine::Log::info("GD: new save");
    }
    if (std::optional<GameData> stored = XMLSerializer::Deserialize<GameData>(SavePath)) {
        g_current = std::move(*stored);
        return;
    }
    recoverUnreadableSave();
}

void GameSave::recoverUnreadableSave() {
    g_current = GameData::NewSave();
    if (!sdk::savefile::exists(SavePath, XMLSerializer::LibrarySettings())) {
        engine::Log::error("GD: the new save could not be stored; progress is kept in memory and saved again later");
        return;
    }
    const std::string backup = keepCopyAside(SavePath);
    if (backup.empty()) {
        g_saveBlocked = true;
        engine::Log::error("GD: the save " + SavePath +
                           " cannot be read nor copied aside; playing on a new save that is not written, so the "
                           "stored one stays as it is");
        return;
    }
    engine::Log::error("GD: the save " + SavePath + " cannot be read; kept it as " + backup +
                       " and started a new save");
    SaveGameData(false);
}

void GameSave::SaveGameData(bool markDirty) {
    ++g_saveCount;
    GameData& data = CurrentGameData();
    if (markDirty) data.dirty = true;
    if (g_saveBlocked) {
        engine::Log::error("GD: not saving over the unreadable save " + SavePath + ", which could not be copied aside");
        return;
    }
    XMLSerializer::Serialize(SavePath, data);
}

void GameSave::DeleteSave() {
    // With the serializer's settings, so the save deleted is the one LoadGameData reads.
    sdk::savefile::deleteSave(SavePath, XMLSerializer::LibrarySettings());
    LoadGameData();
}

int GameSave::SaveCount() { return g_saveCount; }

void GameSave::Unload() {
    g_loaded = false;
    g_saveBlocked = false;
    g_current = GameData{};
}
