// The engine's key-value settings store: typed int, float and string values under text
// keys, kept in the SQLite file settings.db in the writable folder (mode 0600, as are its
// -wal and -shm files).
//
// Every write is its own committed transaction (WAL journal, synchronous=FULL), so a crash
// or a kill right after a setter returns true never loses that value nor leaves it
// half-written. A damaged database is moved aside (kept as a backup, logged) and a fresh one
// is created.
//
// A disk that will not take writes never costs the player what is on it:
//   - a file that cannot be opened for writing (a read-only mount, a full disk) is opened
//     read-only, so every stored value reads as it is; one that cannot be opened at all
//     leaves the store empty;
//   - a write that cannot be committed returns false and is kept in memory: reads see it,
//     and every later write (or flushPending) tries again to commit it, reopening the file
//     for writing first when it was opened read-only. problem() says why meanwhile.
//   - a file that is no longer the one opened (its folder removed, unmounted or replaced while
//     the game runs) takes no commits: SQLite would go on writing into a file nobody can open
//     again. The writes stay in memory, problem() says the folder is gone, and they are
//     committed if the same file comes back (the disk mounted again).
// Failures are logged when their cause changes, and once more when writes work again.
//
// Reads of a key stored under another type give the default, as if the key were missing.
// All calls are safe from any thread (one lock around the connection).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/platform/DiskProblem.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    // How the file is open: for writing, for reading only, or not at all.
    enum class Mode { ReadWrite, ReadOnly, Memory };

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

    // Each returns true once the write is committed to the file; false (logged) when it is
    // only kept in memory, to be committed by a later write or flushPending.
    bool setInt(std::string_view key, int value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // Tries again to commit the writes kept in memory; true when none is left.
    bool flushPending();
    // True while some write is kept in memory only.
    bool hasPendingWrites() const;
    // Why the store cannot write now (the file is open read-only or not at all, or the last
    // commit failed); empty while writes reach the disk.
    DiskProblem problem() const;

    Mode mode() const;
    // True when the file could not be opened at all and values live in memory only.
    bool inMemory() const { return mode() == Mode::Memory; }
    // True when a file with data in it is there but could not be read: what it holds is
    // unknown, so a missing key does not mean the player has none.
    bool fileUnreadable() const;
    const std::filesystem::path& path() const { return _path; }

private:
    struct Statements;
    // A write not yet committed: a value of one of the three types, or a deletion.
    struct Pending {
        enum class Kind { Int, Float, Text, Deleted } kind = Kind::Deleted;
        int i = 0;
        double f = 0;
        std::string text;
    };
    struct OpenResult;

    OpenResult openForWriting();
    OpenResult openReadOnly();
    OpenResult openWith(const std::string& uri, int flags, bool writable);
    bool prepare();
    void close();
    void moveDamagedAside(const std::string& reason);
    DiskProblem problemOf(int rc, const std::string& message) const;

    void stage(std::string_view key, Pending value);
    const Pending* pending(std::string_view key) const;
    bool commitPending(std::string_view key, const char* what);
    bool reopenForWriting();
    bool applyPending(std::string& error, int& rc);
    void noteProblem(DiskProblem problem, std::string_view key, const char* what);

    // Which file (and folder) was opened, to tell when the path names another one, or none.
    struct Identity {
        unsigned long long folderDevice = 0, folderInode = 0, fileDevice = 0, fileInode = 0;
        bool known = false;
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const std::filesystem::path& path);
    bool stillTheFileOpened();

    std::filesystem::path _path;
    Identity _opened;
    sqlite3* _db = nullptr;
    std::unique_ptr<Statements> _stmts;
    Mode _mode = Mode::Memory;
    std::map<std::string, Pending, std::less<>> _pending;
    bool _pendingDeleteAll = false;
    bool _unreadable = false;
    DiskProblem _problem;
    DiskProblem _lastLogged;
    mutable std::mutex _mutex;
};

}  // namespace engine
