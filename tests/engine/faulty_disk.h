// A failing disk under SQLite, for tests: a VFS over the default one whose file writes can
// be refused the way a full disk (ENOSPC, SQLITE_FULL) or a failing one (EIO,
// SQLITE_IOERR_WRITE) refuses them, at once or once a budget of bytes is spent (a disk
// that fills during a run). It lives in the tests only: the game opens its files through
// SQLite's own VFS and pays nothing for it.
//
//     bktest::FaultyDisk disk;          // the default VFS for connections opened from now on
//     engine::SettingsStore::resetShared();
//     disk.failWrites(ENOSPC);  ...  disk.heal();
//
// A FaultyDisk closes the shared settings store when it goes, so that no connection of its
// outlives it; declare it before any store of a test's own.
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <cstddef>

#include "engine/store/SettingsStore.h"

namespace bktest {

class FaultyDisk {
public:
    FaultyDisk() {
        real() = sqlite3_vfs_find(nullptr);
        sqlite3_vfs& v = vfs();
        v = *real();  // the methods it does not wrap are the real VFS's own
        v.zName = "bk-faulty-disk";
        v.pNext = nullptr;
        v.szOsFile = static_cast<int>(sizeof(File)) + real()->szOsFile;
        v.xOpen = &openFile;
        v.xGetLastError = &lastError;
        state() = {};
        sqlite3_vfs_register(&v, 1);
    }
    ~FaultyDisk() {
        engine::SettingsStore::resetShared();
        state() = {};
        sqlite3_vfs_unregister(&vfs());
        sqlite3_vfs_register(real(), 1);
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Every write from now on is refused with errnum (ENOSPC: the disk is full; EIO: it fails).
    void failWrites(int errnum = ENOSPC) {
        state().failing = true;
        state().errnum = errnum;
    }
    // Writes go through until `bytes` more have been written; then the disk is full.
    void fillAfter(std::size_t bytes) {
        state().budget = static_cast<long long>(bytes);
        state().errnum = ENOSPC;
    }
    void heal() {
        state().failing = false;
        state().budget = -1;
    }
    // Writes refused so far.
    int refused() const { return state().refused; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    struct State {
        bool failing = false;
        long long budget = -1;  // bytes left before the disk is full; -1: no limit
        int errnum = ENOSPC;
        int refused = 0;
    };

    // Static, so a connection still open when its FaultyDisk went never points at freed memory.
    static sqlite3_vfs& vfs() {
        static sqlite3_vfs v{};
        return v;
    }
    static sqlite3_vfs*& real() {
        static sqlite3_vfs* r = nullptr;
        return r;
    }
    static State& state() {
        static State s;
        return s;
    }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static bool refuse(int amount) {
        State& s = state();
        if (!s.failing && s.budget >= 0) {
            if (amount > s.budget) s.failing = true;
            else s.budget -= amount;
        }
        if (s.failing) ++s.refused;
        return s.failing;
    }

    static int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        const int rc = real()->xOpen(real(), name, f->real, flags, outFlags);
        // SQLite closes a file whose methods are set, even when the open failed.
        f->base.pMethods = f->real->pMethods ? &methods() : nullptr;
        return rc;
    }
    static int lastError(sqlite3_vfs*, int size, char* text) {
        if (state().failing) return state().errnum;
        return real()->xGetLastError ? real()->xGetLastError(real(), size, text) : 0;
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = {
            3,
            [](sqlite3_file* f) {
                sqlite3_file* r = inner(f);
                const int rc = r->pMethods->xClose(r);
                f->pMethods = nullptr;
                return rc;
            },
            [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
                return inner(f)->pMethods->xRead(inner(f), data, amount, offset);
            },
            [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
                if (refuse(amount)) return state().errnum == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
                return inner(f)->pMethods->xWrite(inner(f), data, amount, offset);
            },
            [](sqlite3_file* f, sqlite3_int64 size) { return inner(f)->pMethods->xTruncate(inner(f), size); },
            [](sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); },
            [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xLock(inner(f), lock); },
            [](sqlite3_file* f, int lock) { return inner(f)->pMethods->xUnlock(inner(f), lock); },
            [](sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); },
            [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); },
            [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); },
            [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) {
                return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
            },
            [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); },
            [](sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); },
            [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
                return inner(f)->pMethods->xFetch(inner(f), offset, amount, out);
            },
            [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
                return inner(f)->pMethods->xUnfetch(inner(f), offset, page);
            },
        };
        return m;
    }
};

}  // namespace bktest
