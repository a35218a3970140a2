// Text for a logged value of any type, as the logging facades and the containers' errors
// write it.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "utils/TypeName.h"

namespace Tessaly {

// Text for a logged value of any type: texts as they are, streamable values through their
// stream operator, anything else as its type's name.
template <class V>
std::string ToLogText(const V& value) {
    if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<V, bool>) {
        return value ? "true" : "false";
    } else if constexpr (requires(std::ostream& out) { out << value; }) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        return FullTypeName<V>();
    }
}

}  // namespace Tessaly
