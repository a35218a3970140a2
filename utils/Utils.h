// Tessaly::Utils: the studio's small shared operations on objects, texts and collections.
// The tween, scroll and sequence operations of the same namespace (ResetTween, ResetAndPlay,
// ResetScroll, ScrollTo, StartSequenceSafely, ImmediateSequence, WaitForUITween, ActionTween,
// the aspect-ratio sizing of sprites and textures, TweenSequenceExtensions) are declared in
// utils/TweenUtils.h, on top of the tween engine and the UI toolkit.
//
// Index: objects and transforms · time texts · number sequences and names · copying tuning
// between components · collections.
#pragma once

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "utils/Serializable.h"

namespace Tessaly::Utils {

// ---- objects and transforms ----------------------------------------------------------------

// The component T on the object or on its nearest ancestor (inactive ones included), or none.
template <class T>
T* FindInParents(const engine::Transform& transform) {
    return transform.gameObject().getComponentInParent<T>();
}

// Re-parents child under parent (none: a root), keeping its world placement first, then zeroes
// its local position and, when asked, sets identity rotation and unit scale.
void SetParentAndResetLocalTransform(engine::Transform* parent, engine::Transform& child, bool setRotation = true,
                                     bool setScale = true);

// The layer of the object and of all its descendants, inactive ones included.
void SetLayerRecursively(engine::GameObject& object, int layer);

// ---- time texts ----------------------------------------------------------------------------

// A span of time in 100-nanosecond ticks; whole seconds and milliseconds convert to it as they are.
using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// "[days.]mm:ss:hh" with hundredths of a second, hours not shown, signs dropped: 2 min 5.37 s
// gives "02:05:37".
std::string TimeSpanToMinString(TimeSpan span);
// "[days.]mm:ss": 1 h 2 min 3 s gives "02:03", 1 day 3 s gives "1.00:03".
std::string TimeSpanToSecString(TimeSpan span);
// TimeSpanToMinString of that many seconds, taken to the nearest millisecond.
std::string SecondsToString(double seconds);

// ---- number sequences and names ------------------------------------------------------------

// The permutation of 0 … count−1 with the lexicographic rank factor mod count! (count ≤ 12, so
// that count! fits 32 bits). Computed in single-precision floats, so large counts follow the
// float rounding the game has always had; count ≤ 0 gives an empty list, count > 12 logs an
// error and gives an empty list.
std::vector<int> GetNumberSequence(int count, int factor);

// One to charLimit characters (UTF-8 decoded), not starting with an underscore, a full stop or
// white space. A trailing one of those is accepted.
bool NameValidation(std::string_view name, int charLimit);

bool IsDigitsOnly(std::string_view text);

inline float PTtoPX(float points) { return points; }

// ---- copying tuning between components -----------------------------------------------------
//
// Copying "every public property and field" of a component needs reflection, which C++ lacks.
// A component that can be copied this way says what its tuning is: it offers
// copyTuningFrom(const T&), usually one assignment of a plain settings struct
// (`_tuning = other._tuning;`). That copies exactly the values a scene or a template sets, and
// never the engine's own state (its object, its lifetime, running routines).

template <class T>
concept TuningCopyable = requires(T& component, const T& other) { component.copyTuningFrom(other); };

// Copies other's tuning into component; returns component.
template <TuningCopyable T>
T& GetCopyOf(T& component, const T& other) {
    if (&component != &other) component.copyTuningFrom(other);
    return component;
}

// None when either is none or the two are of different concrete types; else copies as above.
template <TuningCopyable T>
T* GetCopyOf(T* component, const T* other) {
    if (!component || !other || typeid(*component) != typeid(*other)) return nullptr;
    return &GetCopyOf(*component, *other);
}

// Adds a T to the object with source's tuning. The copy happens before the new component's
// awake and onEnable, so they see the copied values.
template <TuningCopyable T>
T* AddComponent(engine::GameObject& object, const T& source) {
    engine::ConstructionScope scope;
    T* added = object.addComponent<T>();
    GetCopyOf(*added, source);
    return added;
}

// ---- collections ---------------------------------------------------------------------------

// A string-keyed dictionary of the list's elements, in list order; a duplicate key fails with
// the dictionary's duplicate-key error (std::invalid_argument).
template <class List, class KeyFn>
auto ListToDictionary(const List& list, KeyFn keyOf) {
    OrderedDictionary<std::string, std::ranges::range_value_t<List>> out;
    for (const auto& element : list) out.add(std::string(std::invoke(keyOf, element)), element);
    return out;
}
template <class List, class KeyFn, class ValueFn>
auto ListToDictionary(const List& list, KeyFn keyOf, ValueFn valueOf) {
    using Value = std::decay_t<std::invoke_result_t<ValueFn&, const std::ranges::range_value_t<List>&>>;
    OrderedDictionary<std::string, Value> out;
    for (const auto& element : list) out.add(std::string(std::invoke(keyOf, element)), std::invoke(valueOf, element));
    return out;
}

// One element per entry (the entry is a key–value pair), in the dictionary's order.
template <class Dictionary, class ElementFn>
auto DictionaryToList(const Dictionary& dictionary, ElementFn elementOf) {
    using Element = std::decay_t<std::invoke_result_t<ElementFn&, const typename Dictionary::value_type&>>;
    std::vector<Element> out;
    out.reserve(dictionary.size());
    for (const auto& entry : dictionary) out.push_back(std::invoke(elementOf, entry));
    return out;
}

// A new dictionary with the same comparer and capacity. Values are copied through their copy
// constructors, which is how C++ types clone themselves.
template <class Dictionary>
Dictionary CloneDictionary(const Dictionary& dictionary) {
    return dictionary;
}

template <class Range, class T>
bool Contains(const Range& array, const T& item) {
    // std::find rather than std::ranges::find: the web build's C++ library lacks the latter.
    return std::find(std::begin(array), std::end(array), item) != std::end(array);
}

}  // namespace Tessaly::Utils
