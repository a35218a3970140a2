// Analytics parameter values and the ordered parameter map every analytics destination
// takes. The map keeps its entries in insertion order (the order events are traced and
// sent in); setting a key that is already there replaces its value in place.
//
//     sdk::analytics::Params params;
//     params.Set("ClickType", "Intertitial");
//     params.Set("reward", 2);              // a 32-bit integer
//     params.Set("delay", 2.5);             // a double
//
// textOf gives the text form a value has wherever it is turned into text (log traces, text
// parameters, user properties): numbers in their shortest round-trip form ("2", "0.1",
// "1E+20"), truth values as "True" / "False", no value as "".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sdk::analytics {

using Value = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string>;

std::string textOf(const Value& value);
// The shortest text that reads back as the same number: "2", "0.1", "1E+20", "1.5E-05".
std::string numberText(double value);
std::string numberText(float value);

class Params {
public:
    using Entry = std::pair<std::string, Value>;

    Params() = default;
    Params(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) Set(e.first, e.second);
    }

    void Set(std::string_view key, Value value) {
        for (Entry& e : _entries)
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        _entries.emplace_back(std::string(key), std::move(value));
    }
    void Set(std::string_view key, const char* text) { Set(key, Value(std::string(text))); }
    const Value* Find(std::string_view key) const {
        for (const Entry& e : _entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    // Keeps the capacity, so a map reused for every event stops allocating.
    void Clear() { _entries.clear(); }
    void Reserve(size_t n) { _entries.reserve(n); }
    size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    std::vector<Entry> _entries;
};

}  // namespace sdk::analytics
