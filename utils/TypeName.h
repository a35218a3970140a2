// Readable C++ type names for log lines and for the objects the singletons create:
// the full name with its namespaces ("Quillon::Utils::DoOnMainThread") and the short name
// without them ("DoOnMainThread").
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

namespace Tessaly {

// The demangled name of a type, namespaces included.
std::string FullTypeName(const std::type_info& type);
// The name after the last namespace or class qualifier (template arguments kept).
std::string ShortTypeName(std::string_view fullName);

template <class T>
const std::string& FullTypeName() {
    static const std::string name = FullTypeName(typeid(T));
    return name;
}

template <class T>
const std::string& ShortTypeName() {
    static const std::string name = ShortTypeName(FullTypeName<T>());
    return name;
}

}  // namespace Tessaly
