// Demangling through the compiler's ABI library; a name it cannot demangle is kept as it is.
#include "utils/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Tessaly {

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string ShortTypeName(std::string_view fullName) {
    // The last "::" outside template brackets starts the short name.
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < fullName.size(); ++i) {
        const char c = fullName[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ':' && i + 1 < fullName.size() && fullName[i + 1] == ':') start = i + 2;
    }
    return std::string(fullName.substr(start));
}

}  // namespace Tessaly
