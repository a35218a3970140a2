// SQLite-backed settings store. Sections: opening (for writing, with damaged-file
// recovery; read-only; none), typed reads (writes kept in memory first), committed writes
// and their retries, the shared instance.
#include "engine/store/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

struct SettingsStore::OpenResult {
    int rc = SQLITE_OK;
    std::string message;
    DiskProblem problem;  // when the file cannot be opened for writing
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
// Reading only: nothing that could write.
constexpr const char* kReadOnlySetup = "PRAGMA busy_timeout=2000;";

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

// A file name as a SQLite URI path: the characters a URI gives meaning to, escaped.
std::string uriPath(const fs::path& path) {
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    std::string out = "file:";
    for (const char c : (ec ? path : full).string()) {
        if (c == '%') out += "%25";
        else if (c == '?') out += "%3f";
        else if (c == '#') out += "%23";
        else out += c;
    }
    return out;
}

// Makes sure the file is there and ours alone before SQLite opens it (its -wal and -shm
// files take the database's mode). The open for writing also tells, in the OS's words, why
// the file cannot be written when it cannot: a read-only mount, a folder in the way, …
int prepareFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, Paths::kPrivateFileMode);
    if (fd < 0) return errno;
    struct stat st{};
    // A file written by an older build may be readable by others: the player's data is not.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------

SettingsStore::SettingsStore(const fs::path& path) : _path(path) {
    std::lock_guard lock(_mutex);
    OpenResult writing = openForWriting();
    if (writing.rc == SQLITE_OK) {
        _mode = Mode::ReadWrite;
        _opened = identityOf(_path);
        return;
    }
    _problem = _lastLogged = writing.problem;
    const std::string cause = _problem.errnum ? std::strerror(_problem.errnum) : writing.message;
    const OpenResult reading = openReadOnly();
    if (reading.rc == SQLITE_OK) {
        _mode = Mode::ReadOnly;
        _opened = identityOf(_path);
        Log::error("The settings database " + _path.string() + " cannot be written (" + cause +
                   "); reading it as it is, changes are kept in memory and written once it can be");
        return;
    }
    close();
    _mode = Mode::Memory;
    std::error_code ec;
    _unreadable = fs::is_regular_file(_path, ec) && fs::file_size(_path, ec) > 0 && !ec;
    // A file that is there but will not read either (damaged on a read-only disk): both causes.
    const std::string why = _unreadable ? cause + "; reading it: " + reading.message : cause;
    if (_unreadable) _problem.detail += "; reading it: " + reading.message;
    _lastLogged = _problem;
    Log::error("Cannot open the settings database " + _path.string() + " (" + why +
               "); settings are kept in memory and written once it can be opened");
}

SettingsStore::~SettingsStore() {
    std::lock_guard lock(_mutex);
    close();
}

SettingsStore::OpenResult SettingsStore::openForWriting() {
    const fs::path folder = _path.parent_path();
    std::error_code ec;
    if (!folder.empty() && !Paths::createPrivateFolders(folder, ec)) {
        const std::string cause = "cannot create the folder " + folder.string() + ": " + ec.message();
        return {SQLITE_CANTOPEN, cause, {ec.value(), folder.string() + ": " + ec.message()}};
    }
    if (const int err = prepareFile(_path)) {
        const std::string cause = std::strerror(err);
        return {SQLITE_CANTOPEN, cause, {err, _path.string() + ": " + cause}};
    }
    OpenResult result = openWith(_path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
    if (result.rc != SQLITE_OK && isDamage(result.rc)) {
        close();
        moveDamagedAside(result.message);
        if (prepareFile(_path) == 0)
            result = openWith(_path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
    }
    if (result.rc != SQLITE_OK) close();
    return result;
}

SettingsStore::OpenResult SettingsStore::openReadOnly() {
    std::error_code ec;
    if (!fs::is_regular_file(_path, ec)) return {SQLITE_CANTOPEN, "no file to read", {}};
    const std::string uri = uriPath(_path);
    OpenResult result = openWith(uri + "?mode=ro", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false);
    if (result.rc == SQLITE_OK) return result;
    close();
    // Reading a WAL database needs its -shm file, which a read-only or full disk cannot
    // make. A database closed cleanly has an empty log, so the main file holds every
    // value: it can be read as immutable, without the -shm file. A log with commits in it
    // cannot be left out.
    const fs::path wal = _path.string() + "-wal";
    if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) return result;
    result = openWith(uri + "?mode=ro&immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false);
    if (result.rc != SQLITE_OK) close();
    return result;
}

SettingsStore::OpenResult SettingsStore::openWith(const std::string& name, int flags, bool writable) {
    auto fail = [this](int rc, std::string message) -> OpenResult {
        return {rc, message, problemOf(rc, message)};
    };
    int rc = sqlite3_open_v2(name.c_str(), &_db, flags, nullptr);
    // SQLite quietly opens a file it may not write for reading: that is no store to write to.
    if (rc == SQLITE_OK && writable && sqlite3_db_readonly(_db, "main") == 1)
        return fail(SQLITE_READONLY, "the file is read-only");
    if (rc == SQLITE_OK) rc = sqlite3_exec(_db, writable ? kSetup : kReadOnlySetup, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, errorText(_db, rc));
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
    if (rc != SQLITE_OK) return fail(rc, errorText(_db, rc));
    if (verdict != "ok") {
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        return fail(SQLITE_CORRUPT, "integrity check failed: " + verdict);
    }
    if (!prepare()) return fail(sqlite3_errcode(_db), errorText(_db, sqlite3_errcode(_db)));
    return {};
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

// The OS's cause of a failed open or commit: SQLite keeps the errno of its last failed
// system call for I/O errors; a full disk and a read-only file it names by its own codes.
DiskProblem SettingsStore::problemOf(int rc, const std::string& message) const {
    const int primary = rc & 0xff;
    int err = 0;
    if (primary == SQLITE_FULL) {
        err = ENOSPC;
    } else if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        err = _db ? sqlite3_system_errno(_db) : 0;
        if (err == 0) err = EIO;
    } else if (primary == SQLITE_READONLY) {
        err = ::access(_path.c_str(), W_OK) == 0 ? 0 : errno;
    } else if (primary == SQLITE_PERM || primary == SQLITE_AUTH) {
        err = EACCES;
    }
    return {err, _path.string() + ": " + (err ? std::string(std::strerror(err)) : message)};
}

// ---------------------------------------------------------------------------------------
// Reads: a write kept in memory wins over the file.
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

const SettingsStore::Pending* SettingsStore::pending(std::string_view key) const {
    auto it = _pending.find(key);
    return it == _pending.end() ? nullptr : &it->second;
}

int SettingsStore::getInt(std::string_view key, int fallback) const {
    std::lock_guard lock(_mutex);
    if (const Pending* p = pending(key)) return p->kind == Pending::Kind::Int ? p->i : fallback;
    if (_pendingDeleteAll) return fallback;
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    if (!lookup(stmt, key) || sqlite3_column_type(stmt, 0) != SQLITE_INTEGER) return fallback;
    return sqlite3_column_int(stmt, 0);
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(_mutex);
    if (const Pending* p = pending(key)) return p->kind == Pending::Kind::Float ? static_cast<float>(p->f) : fallback;
    if (_pendingDeleteAll) return fallback;
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    if (!lookup(stmt, key) || sqlite3_column_type(stmt, 0) != SQLITE_FLOAT) return fallback;
    return static_cast<float>(sqlite3_column_double(stmt, 0));
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(_mutex);
    if (const Pending* p = pending(key)) return p->kind == Pending::Kind::Text ? p->text : std::string(fallback);
    if (_pendingDeleteAll) return std::string(fallback);
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    if (!lookup(stmt, key) || sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return std::string(fallback);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
}

bool SettingsStore::hasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    if (const Pending* p = pending(key)) return p->kind != Pending::Kind::Deleted;
    if (_pendingDeleteAll) return false;
    sqlite3_stmt* stmt = _stmts ? _stmts->get : nullptr;
    ResetOnExit reset{stmt};
    return lookup(stmt, key);
}

// ---------------------------------------------------------------------------------------
// Writes: each change is kept in memory, then every change kept so far is committed in one
// transaction. What cannot be committed stays in memory for the next try.
// ---------------------------------------------------------------------------------------

void SettingsStore::stage(std::string_view key, Pending value) {
    auto it = _pending.find(key);
    if (it == _pending.end()) _pending.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
}

bool SettingsStore::setInt(std::string_view key, int value) {
    std::lock_guard lock(_mutex);
    stage(key, {.kind = Pending::Kind::Int, .i = value, .f = 0, .text = {}});
    return commitPending(key, "write");
}

bool SettingsStore::setFloat(std::string_view key, float value) {
    std::lock_guard lock(_mutex);
    stage(key, {.kind = Pending::Kind::Float, .i = 0, .f = static_cast<double>(value), .text = {}});
    return commitPending(key, "write");
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
    stage(key, {.kind = Pending::Kind::Text, .i = 0, .f = 0, .text = std::string(value)});
    return commitPending(key, "write");
}

bool SettingsStore::deleteKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    stage(key, {.kind = Pending::Kind::Deleted, .i = 0, .f = 0, .text = {}});
    return commitPending(key, "delete");
}

bool SettingsStore::deleteAll() {
    std::lock_guard lock(_mutex);
    _pending.clear();
    _pendingDeleteAll = true;
    return commitPending("*", "delete");
}

bool SettingsStore::flushPending() {
    std::lock_guard lock(_mutex);
    if (_pending.empty() && !_pendingDeleteAll) return true;
    return commitPending(_pending.empty() ? std::string_view("*") : std::string_view(_pending.begin()->first),
                         "write");
}

bool SettingsStore::hasPendingWrites() const {
    std::lock_guard lock(_mutex);
    return !_pending.empty() || _pendingDeleteAll;
}

DiskProblem SettingsStore::problem() const {
    std::lock_guard lock(_mutex);
    return _problem;
}

bool SettingsStore::fileUnreadable() const {
    std::lock_guard lock(_mutex);
    return _unreadable;
}

SettingsStore::Mode SettingsStore::mode() const {
    std::lock_guard lock(_mutex);
    return _mode;
}

SettingsStore::Identity SettingsStore::identityOf(const fs::path& path) {
    struct stat folder{}, file{};
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (::stat(parent.c_str(), &folder) != 0 || ::stat(path.c_str(), &file) != 0) return {};
    return {static_cast<unsigned long long>(folder.st_dev), static_cast<unsigned long long>(folder.st_ino),
            static_cast<unsigned long long>(file.st_dev), static_cast<unsigned long long>(file.st_ino), true};
}

bool SettingsStore::stillTheFileOpened() {
    if (!_opened.known || identityOf(_path) == _opened) return true;
    const fs::path folder = _path.parent_path();
    _problem = {ENODEV, folder.string() + ": the data folder was removed, unmounted or replaced while the game ran"};
    return false;
}

bool SettingsStore::commitPending(std::string_view key, const char* what) {
    // Checked at every commit (a stat or two, next to an fsync): a commit into a file that is
    // gone would report success and keep nothing.
    if (!stillTheFileOpened()) {
        noteProblem(_problem, key, what);
        return false;
    }
    if (_mode != Mode::ReadWrite && !reopenForWriting()) {
        noteProblem(_problem, key, what);
        return false;
    }
    std::string error;
    int rc = SQLITE_OK;
    if (!applyPending(error, rc)) {
        _problem = problemOf(rc, error);
        noteProblem(_problem, key, what);
        return false;
    }
    if (_lastLogged)
        Log::info("The settings database " + _path.string() + " takes writes again; the settings kept in memory are saved");
    _problem = _lastLogged = {};
    return true;
}

// From read-only (or nothing) to writing: the file is opened anew for writing, and read-only
// again when that fails. The read-only connection is closed first: SQLite shares one -shm
// mapping per file within a process, and a read-only one would make the new connection
// read-only too.
bool SettingsStore::reopenForWriting() {
    close();
    OpenResult writing = openForWriting();
    if (writing.rc == SQLITE_OK) {
        _mode = Mode::ReadWrite;
        _unreadable = false;
        if (!_opened.known) _opened = identityOf(_path);
        return true;
    }
    _problem = writing.problem;
    if (_mode == Mode::ReadOnly && openReadOnly().rc != SQLITE_OK) {
        close();
        _mode = Mode::Memory;
        Log::error("The settings database " + _path.string() +
                   " can no longer be read; what it held reads as missing until it can be opened again");
    }
    return false;
}

bool SettingsStore::applyPending(std::string& error, int& rc) {
    auto exec = [&](const char* sql) {
        rc = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) error = errorText(_db, rc);
        return rc == SQLITE_OK;
    };
    auto step = [&](sqlite3_stmt* stmt) {
        ResetOnExit reset{stmt};
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return true;
        error = errorText(_db, rc);
        return false;
    };
    if (!_db || !_stmts) {
        rc = SQLITE_CANTOPEN;
        error = "the settings store is not open";
        return false;
    }
    if (!exec("BEGIN IMMEDIATE")) return false;
    bool ok = !_pendingDeleteAll || step(_stmts->delAll);
    for (auto it = _pending.begin(); ok && it != _pending.end(); ++it) {
        const std::string& key = it->first;
        const Pending& p = it->second;
        sqlite3_stmt* stmt = p.kind == Pending::Kind::Deleted ? _stmts->del : _stmts->set;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        switch (p.kind) {
            case Pending::Kind::Int: sqlite3_bind_int(stmt, 2, p.i); break;
            case Pending::Kind::Float: sqlite3_bind_double(stmt, 2, p.f); break;
            // A non-null pointer even for "", so the value is stored as text rather than NULL.
            case Pending::Kind::Text:
                sqlite3_bind_text(stmt, 2, p.text.empty() ? "" : p.text.data(), static_cast<int>(p.text.size()),
                                  SQLITE_STATIC);
                break;
            case Pending::Kind::Deleted: break;
        }
        ok = step(stmt);
    }
    if (ok) ok = exec("COMMIT");
    if (!ok) {
        // SQLite rolls some failed transactions back by itself; a rollback of none is harmless.
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    _pending.clear();
    _pendingDeleteAll = false;
    return true;
}

// Logged when the cause changes, not at every retry with the same one.
void SettingsStore::noteProblem(DiskProblem problem, std::string_view key, const char* what) {
    if (problem == _lastLogged) return;
    Log::error(std::string("Cannot ") + what + " the setting \"" + std::string(key) + "\" in " + problem.detail +
               "; it is kept in memory and written with the next change");
    _lastLogged = std::move(problem);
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
