// The bridge between typed records and the save-file library: a record becomes XML text
// (root element named after the record type, one element per field in field order, a list
// as one <string> element per entry, no namespace attributes) that the library keeps,
// encrypted, under a name.
//
// A record takes part by naming itself and listing its fields:
//
//     struct GameData {
//         int coins = 0; std::vector<std::string> items;
//         static constexpr const char* XmlName = "GameData";
//         template <class Self, class Field> static void xmlFields(Self& self, Field&& field) {
//             field("coins", self.coins); field("items", self.items);
//         }
//     };
//
// Field types: bool, int, std::string, std::vector<std::string>, and a list of records that
// take part the same way (one element per entry, named after the entry's XmlName). Reading
// keeps a record's default for every element the text lacks and ignores elements it does
// not know.
//
// Every failure is logged and swallowed: a failed save leaves the stored copy as it was (and
// says why through LastFailure), a failed load gives none.
#pragma once

#include <concepts>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "engine/platform/DiskProblem.h"
#include "sdk/save/SaveFile.h"

// A record that lists its fields for the serializer.
template <class T>
concept XmlRecord = requires { T::XmlName; };

class XMLSerializer {
public:
    // The save-file library's encryption switch and password. The password is the build
    // secret "save_password", read by Init when it is empty.
    static inline bool EncryptionOn = true;
    static inline std::string EncryptionPW;
    // Where saves are kept: the engine's settings store (the game); a file in the writable
    // folder is the other choice (development builds, tests).
    static inline sdk::savefile::Location SaveLocation = sdk::savefile::Location::SettingsStore;

    // Applies EncryptionOn, EncryptionPW and SaveLocation to the library settings. Runs by
    // itself on first use; call again after changing them.
    static void Init();
    static const sdk::savefile::Settings& LibrarySettings();

    // False when the text could not be stored (logged unless logFailure is false: a retry
    // that fails for a cause already logged); LastFailure() says why.
    template <class T>
    static bool Serialize(const std::string& fileName, const T& instance, bool logFailure = true) {
        try {
            store(fileName, ToXml(instance));
            s_lastFailure = {};
            return true;
        } catch (const sdk::savefile::SaveFileError& e) {
            noteFailure(e, e.errnum(), logFailure);
        } catch (const std::exception& e) {
            noteFailure(e, 0, logFailure);
        }
        return false;
    }
    // Why the last Serialize failed (with the OS's errno when the disk refused the write);
    // empty after one that stored its text.
    static const engine::DiskProblem& LastFailure() { return s_lastFailure; }

    template <class T>
    static std::optional<T> Deserialize(const std::string& fileName) {
        std::string text;
        if (!loadForDeserialize(fileName, text)) return std::nullopt;
        return Deserialize2<T>(text);
    }

    // Parses XML text directly (no storage), with Deserialize's checks and messages.
    template <class T>
    static std::optional<T> Deserialize2(const std::string& data) {
        try {
            pugi::xml_document doc;
            const pugi::xml_node root = parseRoot(doc, data, T::XmlName);
            if (!root) {
                logCannotDeserialize();
                return std::nullopt;
            }
            T record{};
            T::xmlFields(record, [&](const char* name, auto& field) { readField(root, name, field); });
            return record;
        } catch (const std::exception& e) {
            logError(e);
            return std::nullopt;
        }
    }

    // The stored text under fileName, as Deserialize loads it (the missing-file warning, the
    // first-load marker); "" when there is none or it cannot be loaded (logged).
    static std::string Load(const std::string& fileName);

    // The record as XML text. Throws when a value cannot be written.
    template <class T>
    static std::string ToXml(const T& instance) {
        pugi::xml_document doc;
        pugi::xml_node root = startDocument(doc, T::XmlName);
        T::xmlFields(instance, [&](const char* name, const auto& field) { writeField(root, name, field); });
        return finishDocument(doc);
    }

    // The settings key that records a name has been loaded once.
    static std::string ForceUseNewESKey(const std::string& fileName) { return "forceUseNewES" + fileName; }

private:
    static void store(const std::string& fileName, const std::string& xml);
    static bool loadForDeserialize(const std::string& fileName, std::string& text);
    static bool loadStored(const std::string& fileName, std::string& text);
    static pugi::xml_node startDocument(pugi::xml_document& doc, const char* rootName);
    static std::string finishDocument(const pugi::xml_document& doc);
    // The root element, or none for a document that states a nil record. Throws on a text
    // that is not XML or whose root is another type.
    static pugi::xml_node parseRoot(pugi::xml_document& doc, const std::string& text, const char* rootName);
    static void logError(const std::exception& e);
    static void logCannotDeserialize();
    static void noteFailure(const std::exception& e, int errnum, bool log);

    static inline engine::DiskProblem s_lastFailure;

    static void writeField(pugi::xml_node parent, const char* name, bool value);
    static void writeField(pugi::xml_node parent, const char* name, int value);
    static void writeField(pugi::xml_node parent, const char* name, const std::string& value);
    static void writeField(pugi::xml_node parent, const char* name, const std::vector<std::string>& value);
    static void readField(pugi::xml_node parent, const char* name, bool& value);
    static void readField(pugi::xml_node parent, const char* name, int& value);
    static void readField(pugi::xml_node parent, const char* name, std::string& value);
    static void readField(pugi::xml_node parent, const char* name, std::vector<std::string>& value);

    template <XmlRecord R>
    static void writeField(pugi::xml_node parent, const char* name, const std::vector<R>& value) {
        pugi::xml_node list = parent.append_child(name);
        for (const R& entry : value) {
            pugi::xml_node node = list.append_child(R::XmlName);
            R::xmlFields(entry, [&](const char* field, const auto& v) { writeField(node, field, v); });
        }
    }
    template <XmlRecord R>
    static void readField(pugi::xml_node parent, const char* name, std::vector<R>& value) {
        const pugi::xml_node list = parent.child(name);
        if (!list) return;
        value.clear();
        for (const pugi::xml_node node : list.children(R::XmlName)) {
            R entry{};
            R::xmlFields(entry, [&](const char* field, auto& v) { readField(node, field, v); });
            value.push_back(std::move(entry));
        }
    }
};
