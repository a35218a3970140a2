// Shared libraries opened at run time: dlopen, dlsym and their errors. A browser page loads no
// libraries at run time: the web build links them into the page and opens them here by name
// from a table of their functions.
#include "engine/platform/SharedLibrary.h"

#ifdef __EMSCRIPTEN__
#include <aubio/aubio.h>

#include <cstring>
#include <string_view>
#else
#include <dlfcn.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__

namespace {

struct LinkedSymbol {
    const char* name;
    void* address;
};

struct LinkedLibrary {
    std::string_view namePrefix;  // "libaubio.so" opens "libaubio.so.5" and any other version
    const LinkedSymbol* symbols;
};

#define BK_LINKED(function) {#function, reinterpret_cast<void*>(&::function)}
// The beat tracker of the music import: the functions the import asks for (songimport/AubioLibrary).
const LinkedSymbol kAubio[] = {
    BK_LINKED(new_aubio_tempo), BK_LINKED(del_aubio_tempo), BK_LINKED(aubio_tempo_do),
    BK_LINKED(aubio_tempo_get_last_s), BK_LINKED(aubio_tempo_get_bpm), BK_LINKED(aubio_tempo_get_confidence),
    BK_LINKED(new_aubio_onset), BK_LINKED(del_aubio_onset), BK_LINKED(aubio_onset_do),
    BK_LINKED(aubio_onset_get_last_s), BK_LINKED(aubio_onset_set_minioi_ms), BK_LINKED(aubio_onset_set_silence),
    BK_LINKED(new_fvec), BK_LINKED(del_fvec), {nullptr, nullptr}};
#undef BK_LINKED

const LinkedLibrary kLinked[] = {{"libaubio.so", kAubio}};

}  // namespace

SharedLibrary::~SharedLibrary() = default;

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& name, std::string& error) {
    for (const LinkedLibrary& library : kLinked) {
        if (std::string_view(name).substr(0, library.namePrefix.size()) == library.namePrefix)
            return std::unique_ptr<SharedLibrary>(
                new SharedLibrary(name, const_cast<LinkedSymbol*>(library.symbols)));
    }
    error = name + ": not linked into this page";
    return nullptr;
}

void* SharedLibrary::symbol(const char* name, std::string& error) const {
    for (const auto* s = static_cast<const LinkedSymbol*>(_handle); s->name; ++s)
        if (std::strcmp(s->name, name) == 0) return s->address;
    error = _name + ": no symbol " + name + " linked into this page";
    return nullptr;
}

#else

SharedLibrary::~SharedLibrary() {
    if (_handle) dlclose(_handle);
}

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& name, std::string& error) {
    // Every symbol resolved now: a library missing one of its own dependencies fails here, with
    // the loader's reason, rather than later in the middle of a call.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : name + ": cannot be loaded";
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(name, handle));
}

void* SharedLibrary::symbol(const char* name, std::string& error) const {
    dlerror();  // clears an earlier error, so a null that is no error is not mistaken for one
    void* address = dlsym(_handle, name);
    if (!address) {
        const char* why = dlerror();
        error = why ? why : _name + ": no symbol " + name;
    }
    return address;
}

#endif  // __EMSCRIPTEN__

}  // namespace engine
