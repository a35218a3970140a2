// A deep copy of a copyable record, for code that must change a copy and keep the original
// (the saved game data do not use it).
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

namespace Quillon::Utils {

class ObjectCopier {
public:
    // None for a missing source; else a copy. A type that cannot be copied is refused when
    // the game is built, not when it runs.
    template <class T>
    static std::optional<T> Clone(const T* source) {
        static_assert(std::is_copy_constructible_v<T>, "The type must be serializable.");
        if (!source) return std::nullopt;
        return T(*source);
    }
    template <class T>
    static std::optional<T> Clone(const std::optional<T>& source) {
        return Clone(source ? &*source : static_cast<const T*>(nullptr));
    }
    template <class T>
    static std::optional<T> Clone(const std::shared_ptr<T>& source) {
        return Clone(static_cast<const T*>(source.get()));
    }
};

}  // namespace Quillon::Utils
