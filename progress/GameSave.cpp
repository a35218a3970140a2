// Loading, saving and recovering the player's progress record.
#include "progress/GameSave.h"

#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "progress/XMLSerializer.h"
#include "sdk/save/SaveFile.h"

namespace {

GameSave::GameData g_current;
// The record as last stored or loaded: what differs from it is not on the disk.
GameSave::GameData g_stored;
bool g_loaded = false;
// Set when saving would destroy what the player had (an unreadable save that could not be
// copied aside, a store whose file could not be read) or cannot be done at all (no save
// password): the run goes on without writing. The text is logged at each save refused.
bool g_saveBlocked = false;
std::string g_blockedBecause;
int g_saveCount = 0;
GameSave::SaveStatus g_status;
int g_statusVersion = 0;

void setStatus(GameSave::SaveStatus status) {
    if (status == g_status) return;
    g_status = std::move(status);
    ++g_statusVersion;
}

void block(const std::string& problem, const std::string& detail, const std::string& refusal) {
    g_saveBlocked = true;
    g_blockedBecause = refusal;
    setStatus({false, problem, detail});
}

bool inSettingsStore() {
    return XMLSerializer::LibrarySettings().location == sdk::savefile::Location::SettingsStore;
}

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
    g_blockedBecause.clear();
    setStatus({});
    if (!loadingIsSafe()) return;
    if (!sdk::savefile::exists(SavePath, XMLSerializer::LibrarySettings())) {
        g_current = GameData::NewSave();
        SaveGameData(false);
        engine::Log::info("GD: new save");
    }
    if (std::optional<GameData> stored = XMLSerializer::Deserialize<GameData>(SavePath)) {
        g_current = std::move(*stored);
        g_stored = g_current;
    } else {
        recoverUnreadableSave();
    }
    // A store that was opened read-only reads the save but will not take the next one: say
    // so now, before the player earns anything.
    if (g_status.ok && !g_saveBlocked && inSettingsStore()) {
        if (const engine::DiskProblem problem = engine::SettingsStore::shared().problem())
            setStatus({false, problem.forPlayer(), problem.detail});
    }
}

// Two states in which neither a load nor a new save can be trusted; the run plays on with
// a new save kept in memory only.
bool GameSave::loadingIsSafe() {
    const sdk::savefile::Settings& settings = XMLSerializer::LibrarySettings();
    if (settings.encrypt && settings.password.empty()) {
        // Not an unreadable save: the stored one is fine, the game lacks the key to it.
        g_current = GameData::NewSave();
        const std::string secrets = engine::Paths::asset("BuildGame/Secrets.json").string();
        const std::string detail = "the build secret save_password is missing from " + secrets;
        engine::Log::error("GD: progress cannot be loaded or saved: " + detail +
                           "; playing on a new save that is not written");
        block("The game's save key is missing", detail, "GD: not saving: " + detail);
        return false;
    }
    if (inSettingsStore() && engine::SettingsStore::shared().fileUnreadable()) {
        // The save may well be in there: a new one must not be written over it later.
        g_current = GameData::NewSave();
        const engine::DiskProblem problem = engine::SettingsStore::shared().problem();
        engine::Log::error("GD: the saved progress cannot be read (" + problem.detail +
                           "); playing on a new save that is not written, so the stored one stays as it is");
        block("Your saved progress cannot be read", problem.detail,
              "GD: not saving over the saved progress in " + engine::SettingsStore::shared().path().string() +
                  ", which could not be read");
        return false;
    }
    return true;
}

void GameSave::recoverUnreadableSave() {
    g_current = GameData::NewSave();
    if (!sdk::savefile::exists(SavePath, XMLSerializer::LibrarySettings())) {
        engine::Log::error("GD: the new save could not be stored; progress is kept in memory and saved again later");
        return;
    }
    const std::string backup = keepCopyAside(SavePath);
    if (backup.empty()) {
        engine::Log::error("GD: the save " + SavePath +
                           " cannot be read nor copied aside; playing on a new save that is not written, so the "
                           "stored one stays as it is");
        block("Your old save could not be backed up", "the save " + SavePath + " cannot be read nor copied aside",
              "GD: not saving over the unreadable save " + SavePath + ", which could not be copied aside");
        return;
    }
    engine::Log::error("GD: the save " + SavePath + " cannot be read; kept it as " + backup +
                       " and started a new save");
    SaveGameData(false);
}

void GameSave::SaveGameData(bool markDirty) {
    ++g_saveCount;
    storeRecord(markDirty, false);
}

void GameSave::storeRecord(bool markDirty, bool retry) {
    GameData& data = CurrentGameData();
    if (markDirty) data.dirty = true;
    if (g_saveBlocked) {
        engine::Log::error(g_blockedBecause);
        return;
    }
    const bool wasFailing = !g_status.ok;
    if (XMLSerializer::Serialize(SavePath, data, !retry)) {
        g_stored = data;
        setStatus({});
        if (wasFailing) engine::Log::info("GD: progress saved again");
        return;
    }
    const engine::DiskProblem& failure = XMLSerializer::LastFailure();
    SaveStatus failed{false, failure.forPlayer(), failure.detail};
    if (failed != g_status)
        engine::Log::error("GD: progress could not be saved (" + failure.detail +
                           "); it is kept in the game and saved again in a few seconds and at quit");
    setStatus(std::move(failed));
}

const GameSave::SaveStatus& GameSave::Status() { return g_status; }

int GameSave::StatusVersion() { return g_statusVersion; }

bool GameSave::NeedsRetry() { return g_loaded && !g_saveBlocked && !g_status.ok; }

void GameSave::RetrySave() {
    if (NeedsRetry()) storeRecord(false, true);
}

void GameSave::SaveOnQuit() {
    if (!g_loaded || g_saveBlocked) return;
    if (g_current != g_stored) storeRecord(true, false);
    else if (!g_status.ok) storeRecord(false, false);
    if (!g_status.ok)
        engine::Log::error("GD: the progress of this session could not be saved before quitting (" + g_status.detail +
                           ")");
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
    g_blockedBecause.clear();
    g_current = g_stored = GameData{};
    setStatus({});
}
