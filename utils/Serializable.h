// Containers the scenes and saves fill through a serialiser that only knows plain lists.
//
//  - Tessaly::OrderedDictionary<K, V>: a hash dictionary that enumerates in insertion order
//    (the order the studio's tables are written in and shown in). Adding a key that is already
//    there with add() fails with a duplicate-key error (std::invalid_argument).
//  - Tessaly::_SerializableList<T>: a list in one field `l`, with a checked indexer.
//  - Tessaly::_SerializableDictionary<K, V>: an ordered dictionary that copies itself into the
//    two lists `keys` and `values` before it is written and rebuilds itself from them after it
//    is read.
#pragma once

#include <list>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/LogText.h"

namespace Tessaly {

template <class K, class V>
class OrderedDictionary {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;
    using iterator = typename std::list<value_type>::iterator;
    using const_iterator = typename std::list<value_type>::const_iterator;

    OrderedDictionary() = default;
    OrderedDictionary(const OrderedDictionary& other) {
        for (const auto& [k, v] : other) tryAdd(k, v);
    }
    OrderedDictionary(OrderedDictionary&&) noexcept = default;  // list nodes, and so the index, stay valid
    OrderedDictionary& operator=(OrderedDictionary other) noexcept {
        _entries.swap(other._entries);
        _index.swap(other._index);
        return *this;
    }

    // Adds key → value; a key already present fails with the duplicate-key error.
    void add(const K& key, V value) {
        if (!tryAdd(key, std::move(value)))
            throw std::invalid_argument("An item with the same key has already been added. Key: " + ToLogText(key));
    }
    // Adds key → value unless the key is present; returns whether it was added.
    bool tryAdd(const K& key, V value) {
        if (_index.count(key)) return false;
        _entries.emplace_back(key, std::move(value));
        _index.emplace(key, std::prev(_entries.end()));
        return true;
    }
    // The value of key, added with a default value when missing.
    V& operator[](const K& key) {
        if (auto it = _index.find(key); it != _index.end()) return it->second->second;
        tryAdd(key, V{});
        return _entries.back().second;
    }
    // The value of key; a missing key fails with std::out_of_range.
    V& at(const K& key) { return const_cast<V&>(std::as_const(*this).at(key)); }
    const V& at(const K& key) const {
        auto it = _index.find(key);
        if (it == _index.end()) throw std::out_of_range("The given key was not present in the dictionary. Key: " + ToLogText(key));
        return it->second->second;
    }
    bool remove(const K& key) {
        auto it = _index.find(key);
        if (it == _index.end()) return false;
        _entries.erase(it->second);
        _index.erase(it);
        return true;
    }
    bool contains(const K& key) const { return _index.count(key) != 0; }
    iterator find(const K& key) {
        auto it = _index.find(key);
        return it == _index.end() ? _entries.end() : it->second;
    }
    const_iterator find(const K& key) const {
        auto it = _index.find(key);
        return it == _index.end() ? _entries.end() : const_iterator(it->second);
    }
    void clear() {
        _entries.clear();
        _index.clear();
    }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }

    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }

private:
    std::list<value_type> _entries;
    std::unordered_map<K, iterator> _index;
};

template <class T>
struct _SerializableList {
    std::vector<T> l;

    // Reads and writes l; an index outside the list fails with std::out_of_range.
    T& operator[](size_t i) { return l.at(i); }
    const T& operator[](size_t i) const { return l.at(i); }
};

template <class K, class V>
class _SerializableDictionary : public OrderedDictionary<K, V> {
public:
    std::vector<K> keys;
    std::vector<V> values;

    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        for (const auto& [k, v] : *this) {
            keys.push_back(k);
            values.push_back(v);
        }
    }

    // Fails (std::runtime_error) when the lists differ in length, and with the duplicate-key
    // error when a key repeats; either way the dictionary is left empty, never half-filled.
    void OnAfterDeserialize() {
        this->clear();
        if (keys.size() != values.size())
            throw std::runtime_error("there are " + std::to_string(keys.size()) + " keys and " +
                                     std::to_string(values.size()) +
                                     " values after deserialization. Make sure that both key and value types are "
                                     "serializable.");
        OrderedDictionary<K, V> rebuilt;
        for (size_t i = 0; i < keys.size(); ++i) rebuilt.add(keys[i], values[i]);
        static_cast<OrderedDictionary<K, V>&>(*this) = std::move(rebuilt);
    }
};

}  // namespace Tessaly
