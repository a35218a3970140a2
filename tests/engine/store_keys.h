// The keys a settings database holds, read with SQLite itself rather than through the store
// (which would answer with what it keeps in memory): for tests that check what was, or was
// not, written to the disk. Empty when the file cannot be read.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bktest {

inline std::vector<std::string> settingsKeysOnDisk(const std::filesystem::path& db) {
    std::vector<std::string> keys;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT key FROM settings ORDER BY key", -1, &q, nullptr) == SQLITE_OK) {
            while (sqlite3_step(q) == SQLITE_ROW)
                keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(raw);
    return keys;
}

// How many of them hold a copy of an unreadable save.
inline int unreadableSaveCopiesOnDisk(const std::filesystem::path& db) {
    int n = 0;
    for (const std::string& key : settingsKeysOnDisk(db))
        if (key.find(".unreadable-") != std::string::npos) ++n;
    return n;
}

}  // namespace bktest
