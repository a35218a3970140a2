// The engine's key-value settings store: typed int, float and string values under text
// keys, kept in the SQLite file settings.db in the writable folder.
//
// Every write is its own committed transaction (WAL journal, synchronous=FULL), so a crash
// or a kill right after a setter returns never loses that value nor leaves it half-written.
// A damaged database is moved aside (kept as a backup, logged) and a fresh one is created;
// a database that cannot be opened at all is logged and replaced by an in-memory store, so
// the game runs on with settings that last until it quits.
//
// Reads of a key stored under another type give the default, as if the key were missing.
// All calls are safe from any thread (one lock around the connection).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    // The store at Paths::data("settings.db"), opened on first use.
    static SettingsStore& shared();
    // Closes the shared store; the next shared() opens it again from the current writable
    // folder (tests that point Paths at a fresh folder).
    static void resetShared();

    // Opens (or creates) the database at path; never throws.
    explicit SettingsStore(const std::filesystem::path& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    // Each returns false (and logs) when the write could not be committed.
    bool setInt(std::string_view key, int value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // True when the file could not be used and values live in memory only.
    bool inMemory() const { return _inMemory; }
    const std::filesystem::path& path() const { return _path; }

private:
    struct Statements;

    bool openFile();
    void openInMemory();
    bool prepare();
    void close();
    void moveDamagedAside(const std::string& reason);
    bool runWrite(sqlite3_stmt* stmt, std::string_view key, const char* what);

    std::filesystem::path _path;
    sqlite3* _db = nullptr;
    std::unique_ptr<Statements> _stmts;
    bool _inMemory = false;
    mutable std::mutex _mutex;
};

}  // namespace engine
