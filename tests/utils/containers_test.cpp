// The ordered and serialisable containers and the collection helpers: order kept through a
// write and a read, the read's failures, and copies that stand on their own.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/Serializable.h"
#include "utils/Utils.h"

namespace {

using Tessaly::OrderedDictionary;
using Tessaly::_SerializableDictionary;
using Tessaly::_SerializableList;

// Checks that the dictionaries keep insertion order, that the serialisable ones rebuild themselves
// from their key and value lists or end up empty, and that the helpers convert and clone without
// sharing data. keysOf() gathers string keys in iteration order, so comparing its result tests the
// order as well as the content. Nothing is written to a file: the round trip copies the two lists
// by hand from one dictionary to another.
template <class Map>
std::vector<std::string> keysOf(const Map& map) {
    std::vector<std::string> out;
    for (const auto& [k, v] : map) out.push_back(k);
    return out;
}

TEST(OrderedDictionary, KeepsInsertionOrderThroughRemovalsAndOverwrites) {
    OrderedDictionary<std::string, int> d;
    d.add("zebra", 1);
    d.add("apple", 2);
    // Indexing with a new key appends it, just as add() does.
    d["mango"] = 3;
    d["zebra"] = 10;  // overwrite keeps the place
    // Taken from the middle, so mango moves up a place. The lookups of mango below show that
    // entries behind a removed one are still found.
    EXPECT_TRUE(d.remove("apple"));
    EXPECT_FALSE(d.remove("apple"));
    d.add("apple", 4);  // back in, at the end
    EXPECT_EQ(keysOf(d), (std::vector<std::string>{"zebra", "mango", "apple"}));
    EXPECT_EQ(d.at("zebra"), 10);
    // The three ways to meet an existing key differ: tryAdd() returns false and keeps the old
    // value, add() throws, and indexing overwrites.
    EXPECT_FALSE(d.tryAdd("mango", 99));
    EXPECT_EQ(d.at("mango"), 3);
    EXPECT_THROW(d.add("mango", 5), std::invalid_argument);
    EXPECT_THROW(d.at("kiwi"), std::out_of_range);
    // find() reports a missing key through end(), where at() throws.
    EXPECT_EQ(d.find("kiwi"), d.end());
}

TEST(OrderedDictionary, CopiesAreIndependentAndMovesKeepTheIndex) {
    // Held by pointer so that the source can be destroyed after the move. An index still referring
    // to the old container's storage would then be caught.
    auto original = std::make_unique<OrderedDictionary<std::string, int>>();
    original->add("a", 1);
    original->add("b", 2);
    OrderedDictionary<std::string, int> copy = *original;
    copy["a"] = 100;
    copy.remove("b");
    EXPECT_EQ(original->at("a"), 1);
    EXPECT_TRUE(original->contains("b"));

    OrderedDictionary<std::string, int> moved = std::move(*original);
    original.reset();  // lookups below must not reach the old container
    EXPECT_EQ(moved.at("b"), 2);
    // Assigning over a filled dictionary replaces its content: b, present a moment ago, is gone
    // because the copy had removed it.
    moved = copy;
    EXPECT_EQ(moved.at("a"), 100);
    EXPECT_FALSE(moved.contains("b"));
}

TEST(SerializableDictionary, RoundTripKeepsOrderAndValues) {
    _SerializableDictionary<std::string, int> written;
    // The keys are deliberately out of order, so a container that sorted them would fail.
    for (const char* k : {"3", "1", "2"}) written.add(k, std::stoi(k) * 10);
    // Fills keys and values from the entries, with each key and its value at the same index.
    written.OnBeforeSerialize();
    EXPECT_EQ(written.keys, (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(written.values, (std::vector<int>{30, 10, 20}));

    _SerializableDictionary<std::string, int> read;
    // An entry from before the read, which OnAfterDeserialize() must drop and not merge with the
    // lists.
    read.add("stale", 0);
    read.keys = written.keys;
    read.values = written.values;
    read.OnAfterDeserialize();
    EXPECT_EQ(keysOf(read), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(read.at("1"), 10);
    EXPECT_FALSE(read.contains("stale"));
}

TEST(SerializableDictionary, BadListsFailAndLeaveItEmpty) {
    _SerializableDictionary<int, std::string> d;
    // Present beforehand, so the emptiness checked after the failure shows that old entries go
    // too.
    d.add(1, "kept?");
    d.keys = {1, 2, 3};
    d.values = {"a", "b"};
    try {
        d.OnAfterDeserialize();
        FAIL() << "a count mismatch must fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "there are 3 keys and 2 values after deserialization. Make sure that both key and value types "
                     "are serializable.");
    }
    EXPECT_TRUE(d.empty());

    // The counts match, but key 1 comes twice. The first two pairs are valid, and they must not
    // remain when the third fails.
    d.keys = {1, 2, 1};
    d.values = {"a", "b", "c"};
    EXPECT_THROW(d.OnAfterDeserialize(), std::invalid_argument);
    EXPECT_TRUE(d.empty()) << "never half-filled";
}

TEST(SerializableList, IndexerReadsAndWritesTheListAndChecksBounds) {
    _SerializableList<int> list{{1, 2, 3}};
    list[1] = 20;
    EXPECT_EQ(list.l, (std::vector<int>{1, 20, 3}));
    // Goes through the const indexer; the line above used the one that writes.
    EXPECT_EQ(std::as_const(list)[2], 3);
    // With three elements, index 3 is the first one out of range.
    EXPECT_THROW(list[3], std::out_of_range);
}

struct Song {
    std::string fileName;
    int stateID;
    // Needed to compare whole vectors of songs below; it compares both fields.
    bool operator==(const Song&) const = default;
};

TEST(CollectionHelpers, ListToDictionaryAndBack) {
    const std::vector<Song> songs{{"bach", 0}, {"alla", 1}, {"ode", 2}};
    // A member pointer serves as the key selector. Without a value selector the whole element
    // becomes the value.
    const auto byName = Tessaly::Utils::ListToDictionary(songs, &Song::fileName);
    EXPECT_EQ(keysOf(byName), (std::vector<std::string>{"bach", "alla", "ode"}));
    EXPECT_EQ(byName.at("alla").stateID, 1);

    const auto idByName = Tessaly::Utils::ListToDictionary(
        songs, [](const Song& s) { return s.fileName; }, [](const Song& s) { return s.stateID; });
    EXPECT_EQ(idByName.at("ode"), 2);

    // Equal to the input including its order, which holds because the dictionary keeps the order
    // in which the list was read.
    const auto back = Tessaly::Utils::DictionaryToList(byName, [](const auto& entry) { return entry.second; });
    EXPECT_EQ(back, songs);

    const std::vector<Song> twice{{"bach", 0}, {"bach", 1}};
    // Only the key matters: the two entries differ in stateID, yet the repeated name throws.
    EXPECT_THROW(Tessaly::Utils::ListToDictionary(twice, &Song::fileName), std::invalid_argument);
}

TEST(CollectionHelpers, CloneDictionaryIsIndependent) {
    std::unordered_map<std::string, std::vector<float>> original{{"a", {1.5f}}};
    auto clone = Tessaly::Utils::CloneDictionary(original);
    // Growing a vector inside the clone shows that the values were copied too, not just the table
    // that holds them.
    clone["a"].push_back(2.5f);
    EXPECT_EQ(original["a"].size(), 1u);

    OrderedDictionary<std::string, float> ordered;
    ordered.add("x", 1.0f);
    ordered.add("y", 2.0f);
    // The clone of an ordered dictionary keeps the order, and overwriting x leaves it in first
    // place.
    auto orderedClone = Tessaly::Utils::CloneDictionary(ordered);
    orderedClone["x"] = 5.0f;
    EXPECT_EQ(ordered.at("x"), 1.0f);
    EXPECT_EQ(keysOf(orderedClone), (std::vector<std::string>{"x", "y"}));
}

TEST(CollectionHelpers, ContainsAndPoints) {
    const int ids[] = {4, 8, 15};
    // Takes a plain array as well as a vector; an empty collection contains nothing.
    EXPECT_TRUE(Tessaly::Utils::Contains(ids, 8));
    EXPECT_FALSE(Tessaly::Utils::Contains(ids, 16));
    EXPECT_FALSE(Tessaly::Utils::Contains(std::vector<std::string>{}, std::string("x")));
    // One point is one pixel, so a fractional size passes through unrounded.
    EXPECT_EQ(Tessaly::Utils::PTtoPX(12.5f), 12.5f);
}

}  // namespace
