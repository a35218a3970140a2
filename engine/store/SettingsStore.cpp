// SQLite-backed settings store. Sections: opening (with damaged-file recovery and the
// in-memory fallback), typed reads, committed writes, the shared instance.
#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/SystemClock.h"
#include "engine/platform/Paths.h"

namespace engine {
namespace fs = std::filesystem;

struct SettingsStore::Statements {
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {get, set, del, delAll}) sqlite3_finalize(s);
    }
};

namespace {

// WAL with synchronous=FULL: each commit is one append + fsync of the log, so a write that
// returned is on disk even after a power cut, and a torn commit is discarded on the next
// open instead of half-applied. busy_timeout covers a second process (tests, a crashed
// game still closing) holding the lock for a moment.
constexpr const char* kSetup =
    "PRAGMA busy_timeout=2000;"
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string errorText(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail) text += std::string(": ") + detail;
    }
    return text;
}

// "settings.db.damaged-20240131-235959", with a counter when that name is taken.
fs::path backupName(const fs::path& path) {
    char stamp[32];
    const std::tm tm = SystemClock::calendarTime();
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    fs::path candidate = path.string() + ".damaged-" + stamp;
    std::error_code ec;
    for (int n = 1; fs::exists(candidate, ec); ++n) {
        candidate = path.string() + ".damaged-" + stamp + "-" + std::to_string(n);
    }
    return candidate;
}

// Outcome of one attempt at opening the file.
struct OpenResult {
    int rc = SQLITE_OK;
    std::string message;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------

SettingsStore::SettingsStore(const fs::path& path) : _path(path) {
    std::lock_guard lock(_mutex);
    std::error_code ec;
    if (!_path.parent_path().empty()) fs::create_directories(_path.parent_path(), ec);
    if (openFile()) return;
    openInMemory();
}

SettingsStore::~SettingsStore() {
    std::lock_guard lock(_mutex);
    close();
}

bool SettingsStore::openFile() {
    auto attempt = [this]() -> OpenResult {
        int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(_db, kSetup, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return {rc, errorText(_db, rc)};
        // A file can open and still be damaged inside; the check is quick on a store this small.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(_db, "PRAGMA quick_check", -1, &check, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check);
        std::string verdict;
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(check, 0);
            verdict = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(check);
        if (rc != SQLITE_OK) return {rc, errorText(_db, rc)};
        if (verdict != "ok") {
            std::replace(verdict.begin(), verdict.end(), '\n', ' ');
            return {SQLITE_CORRUPT, "integrity check failed: " + verdict};
        }
        if (!prepare()) return {sqlite3_errcode(_db), errorText(_db, sqlite3_errcode(_db))};
        return {};
    };

    OpenResult result = attempt();
    if (result.rc != SQLITE_OK && isDamage(result.rc)) {
        close();
        moveDamagedAside(result.message);
        result = attempt();
    }
    if (result.rc == SQLITE_OK) return true;
    close();
    Log::error("Cannot open the settings database " + _path.string() + " (" + result.message +
               "); settings are kept in memory until the game quits");
    return false;
}

void SettingsStore::openInMemory() {
    _inMemory = true;
    if (sqlite3_open(":memory:", &_db) == SQLITE_OK &&
        sqlite3_exec(_db, kSetup, nullptr, nullptr, nullptr) == SQLITE_OK && prepare()) {
        return;
    }
    Log::error("Cannot create the in-memory settings store; settings will not be kept");
    close();
}

bool SettingsStore::prepare() {
    _stmts = std::make_unique<Statements>();
    auto make = [this](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    return make("SELECT value FROM settings WHERE key = ?1", &_stmts->get) &&
           make("INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)", &_stmts->set) &&
           make("DELETE FROM settings WHERE key = ?1", &_stmts->del) &&
           make("DELETE FROM settings", &_stmts->delAll);
}

void SettingsStore::close() {
    _stmts.reset();
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

// Keeps the damaged file (and its write-ahead log, which belongs to it) under a backup
// name, so nothing the player had is thrown away, and clears the way for a fresh file.
void SettingsStore::moveDamagedAside(const std::string& reason) {
    const fs::path backup = backupName(_path);
    std::error_code ec;
    fs::rename(_path, backup, ec);
    if (ec) {
        Log::error("The settings database " + _path.string() + " is damaged (" + reason +
                   ") and cannot be moved aside: " + ec.message());
        return;
    }
    std::error_code ignored;
    const fs::path wal = _path.string() + "-wal";
    if (fs::exists(wal, ignored)) fs::rename(wal, backup.string() + "-wal", ignored);
    fs::remove(_path.string() + "-shm", ignored);
    Log::error("The settings database " + _path.string() + " is damaged (" + reason + "); kept it as " +
               backup.string() + " and started a fresh one");
}

// ---------------------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------------------

namespace {

// Binds the key and steps the lookup; true when a row is there. The caller resets.
bool lookup(sqlite3_stmt* stmt, std::string_view key) {
    if (!stmt) return false;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return sqlite3_step(stmt) == SQLITE_ROW;
}

struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

}  // namespace

int SettingsStore::getInt(std::string_view key, int fallback) const {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    if (!lookup(stmt, key) || sqlite3_column_type(stmt, 0) != SQLITE_INTEGER) return fallback;
    return sqlite3_column_int(stmt, 0);
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    if (!lookup(stmt, key) || sqlite3_column_type(stmt, 0) != SQLITE_FLOAT) return fallback;
    return static_cast<float>(sqlite3_column_double(stmt, 0));
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    if (!lookup(stmt, key) || sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return std::string(fallback);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
}

bool SettingsStore::hasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    return lookup(stmt, key);
}

// ---------------------------------------------------------------------------------------
// Writes: each statement runs in autocommit mode, i.e. as one committed transaction.
// ---------------------------------------------------------------------------------------

bool SettingsStore::runWrite(sqlite3_stmt* stmt, std::string_view key, const char* what) {
    ResetOnExit reset{stmt};
    if (!stmt) {
        Log::error(std::string("Settings store unavailable; cannot ") + what + " \"" + std::string(key) + "\"");
        return false;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    Log::error(std::string("Cannot ") + what + " the setting \"" + std::string(key) + "\" in " + _path.string() +
               ": " + errorText(_db, rc));
    return false;
}

bool SettingsStore::setInt(std::string_view key, int value) {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->set : nullptr;
    if (stmt) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, value);
    }
    return runWrite(stmt, key, "write");
}

bool SettingsStore::setFloat(std::string_view key, float value) {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->set : nullptr;
    if (stmt) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_double(stmt, 2, static_cast<double>(value));
    }
    return runWrite(stmt, key, "write");
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->set : nullptr;
    if (stmt) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        // A non-null pointer even for "", so the value is stored as text rather than NULL.
        sqlite3_bind_text(stmt, 2, value.empty() ? "" : value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    return runWrite(stmt, key, "write");
}

bool SettingsStore::deleteKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    sqlite3_stmt* stmt = _stmts ? _stmts->del : nullptr;
    if (stmt) sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return runWrite(stmt, key, "delete");
}

bool SettingsStore::deleteAll() {
    std::lock_guard lock(_mutex);
    return runWrite(_stmts ? _stmts->delAll : nullptr, "*", "delete");
}

// ---------------------------------------------------------------------------------------
// Shared instance
// ---------------------------------------------------------------------------------------

namespace {
std::mutex g_sharedMutex;
std::unique_ptr<SettingsStore> g_shared;
}  // namespace

SettingsStore& SettingsStore::shared() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) g_shared = std::make_unique<SettingsStore>(Paths::data("settings.db"));
    return *g_shared;
}

void SettingsStore::resetShared() {
    std::lock_guard lock(g_sharedMutex);
    g_shared.reset();
}

}  // namespace engine
