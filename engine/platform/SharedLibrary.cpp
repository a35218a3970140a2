// Shared libraries opened at run time: dlopen, dlsym and their errors.
#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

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

}  // namespace engine
