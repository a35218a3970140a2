// Loading the beat tracker library; see AubioLibrary.h.
#include "songimport/AubioLibrary.h"

#include <mutex>

#include "engine/platform/SharedLibrary.h"
#include "songimport/MusicFile.h"

namespace songimport {

// The extern declarations in the included header give these constants external linkage; without
// them a const at this scope would be private to this file.
const char* const kAubioLibrary = BK_AUBIO_LIBRARY;
const char* const kAubioPackage = BK_AUBIO_PACKAGE;

namespace {

template <typename Function>
bool take(const engine::SharedLibrary& library, Function& slot, const char* name, std::string& error) {
    void* address = library.symbol(name, error);
    slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}

// Being noreturn, it ends openAubio at the call, so the code after each check can count on a
// library and a full table.
[[noreturn]] void refuse(const std::string& file, const std::string& why) {
    throw ImportError("the beat tracker library " + file + " cannot be loaded (Debian package " +
                      std::string(kAubioPackage) + "): " + why);
}

}  // namespace

std::unique_ptr<engine::SharedLibrary> openAubio(const std::string& file, Aubio& table) {
    std::string why;
    std::unique_ptr<engine::SharedLibrary> lib = engine::SharedLibrary::open(file, why);
    if (!lib) refuse(file, why);
    Aubio a;
// One name serves as both the table member and the symbol text, so the two cannot drift apart.
#define BK_AUBIO_TAKE(name) take(*lib, a.name, #name, why)
    // The chain stops at the first function not found, so why still holds the reason for that one
    // when refuse reports it.
    const bool all = BK_AUBIO_TAKE(new_aubio_tempo) && BK_AUBIO_TAKE(del_aubio_tempo) &&
                     BK_AUBIO_TAKE(aubio_tempo_do) && BK_AUBIO_TAKE(aubio_tempo_get_last_s) &&
                     BK_AUBIO_TAKE(aubio_tempo_get_bpm) && BK_AUBIO_TAKE(aubio_tempo_get_confidence) &&
                     BK_AUBIO_TAKE(new_aubio_onset) && BK_AUBIO_TAKE(del_aubio_onset) &&
                     BK_AUBIO_TAKE(aubio_onset_do) && BK_AUBIO_TAKE(aubio_onset_get_last_s) &&
                     BK_AUBIO_TAKE(aubio_onset_set_minioi_ms) && BK_AUBIO_TAKE(aubio_onset_set_silence) &&
                     BK_AUBIO_TAKE(new_fvec) && BK_AUBIO_TAKE(del_fvec);
#undef BK_AUBIO_TAKE
    if (!all) refuse(file, why);
    // Filled in a local copy and handed over only when complete: on a throw the caller's table is
    // untouched, and lib is released as the stack unwinds.
    table = a;
    return lib;
}

const Aubio& aubioLibrary() {
    struct Loaded {
        std::unique_ptr<engine::SharedLibrary> library;
        Aubio table;
    };
    // Kept once loaded, and never let go: the libraries it brought may still run code at exit.
    // A failure is not kept: the next import tries again (the package may be installed by then).
    static std::mutex mutex;
    static const Loaded* loaded = nullptr;
    std::lock_guard lock(mutex);
    if (!loaded) {
        // Owned by a unique_ptr until the load succeeds. If openAubio throws, it is freed and
        // loaded stays null, which is what lets the next call try again.
        auto fresh = std::make_unique<Loaded>();
        fresh->library = openAubio(kAubioLibrary, fresh->table);
        loaded = fresh.release();
    }
    // The reference is used after the lock is gone. That holds because the table is neither
    // changed nor freed once loaded is set.
    return loaded->table;
}

}  // namespace songimport
