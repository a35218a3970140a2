// XML writing and reading of record fields, and the calls into the save-file library.
#include "progress/XMLSerializer.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/platform/Secrets.h"
#include "engine/store/SettingsStore.h"

namespace {

// The settings handed to each library call in this file. They are a copy of the public switches
// taken by Init, so read them through LibrarySettings(), which makes sure that Init has run.
sdk::savefile::Settings g_settings;
bool g_initialised = false;

// Trims the whitespace XML allows around a number or a boolean.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text that is empty or all whitespace has no first character to keep. Without this return,
    // substr would be called with npos and throw.
    if (first == std::string_view::npos) return {};
    // The result is a view into the caller's text, not a copy, so it lives only as long as that
    // text. For " 12\n" the first kept index is 1 and the last is 2, giving a length of 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Only builds the exception; the caller throws it. Deserialize2 catches it, so one bad value gives
// no record at all rather than a half-read one.
std::runtime_error badValue(const char* name, std::string_view text, const char* kind) {
    return std::runtime_error("The XML element <" + std::string(name) + "> holds \"" + std::string(text) +
                              "\", which is not " + kind);
}

// Element text as written: keep whitespace-only values and carriage returns, so every
// string reads back exactly as it was saved.
constexpr unsigned kParseOptions = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol;

}  // namespace

// ---------------------------------------------------------------------------------------
// Settings and storage
// ---------------------------------------------------------------------------------------

void XMLSerializer::Init() {
    // A password set beforehand is kept; the build secret is asked for only when there is none.
    if (EncryptionPW.empty()) EncryptionPW = engine::Secrets::get("save_password");
    // Starts from the library's defaults, so nothing from an earlier Init carries over.
    g_settings = {};
    g_settings.encrypt = EncryptionOn;
    g_settings.password = EncryptionPW;
    g_settings.location = SaveLocation;
    g_initialised = true;
}

const sdk::savefile::Settings& XMLSerializer::LibrarySettings() {
    if (!g_initialised) Init();
    return g_settings;
}

void XMLSerializer::store(const std::string& fileName, const std::string& xml) {
    // Nothing is caught here: a library failure must reach Serialize, which records it for
    // LastFailure and returns false.
    sdk::savefile::saveText(xml, fileName, LibrarySettings());
}

std::string XMLSerializer::Load(const std::string& fileName) {
    std::string text;
    loadStored(fileName, text);
    return text;
}

bool XMLSerializer::loadForDeserialize(const std::string& fileName, std::string& text) {
    engine::Log::info("XS - Deserialize " + fileName);
    return loadStored(fileName, text);
}

bool XMLSerializer::loadStored(const std::string& fileName, std::string& text) {
    try {
        // The lookup sits inside the try as well, so an exception from it also ends as a logged
        // false. A missing file is only a warning, as on a first run.
        if (!sdk::savefile::exists(fileName, LibrarySettings())) {
            engine::Log::warning("Deserialize - Do not have the file: " + fileName);
            return false;
        }
        engine::Log::info("XS - Load: " + fileName);
        text = sdk::savefile::loadText(fileName, LibrarySettings());
        engine::SettingsStore& settings = engine::SettingsStore::shared();
        // Reached only once the text has loaded, so a failed load sets no marker. For "save1" the
        // key is "forceUseNewESsave1". Reading it first spares a settings write on every later
        // load.
        const std::string marker = ForceUseNewESKey(fileName);
        if (settings.getInt(marker) != 1) settings.setInt(marker, 1);
        return true;
    } catch (const std::exception& e) {
        logError(e);
        return false;
    }
}

void XMLSerializer::logError(const std::exception& e) { engine::Log::error(std::string("XS - ") + e.what()); }

void XMLSerializer::noteFailure(const std::exception& e, int errnum, bool log) {
    // The cause is kept even when logging is off, so LastFailure stays right for a quiet retry. An
    // errnum of 0 means that the exception carried no error number.
    s_lastFailure = {errnum, e.what()};
    if (log) logError(e);
}

void XMLSerializer::logCannotDeserialize() { engine::Log::error("XS - Cannot Deserialize"); }

// ---------------------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------------------

pugi::xml_node XMLSerializer::startDocument(pugi::xml_document& doc, const char* rootName) {
    // The XML declaration has to come before the root element, so it is appended first. The
    // returned node is a handle into doc and must not outlive it.
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    return doc.append_child(rootName);
}

std::string XMLSerializer::finishDocument(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return out.str();
}

pugi::xml_node XMLSerializer::parseRoot(pugi::xml_document& doc, const std::string& text, const char* rootName) {
    // load_buffer copies the text, so the tree does not depend on it afterwards. The options also
    // keep the whitespace between indented elements as text nodes; the readers are not disturbed
    // by them, because they look children up by element name.
    const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        throw std::runtime_error(std::string("There is an error in the XML document at offset ") +
                                 std::to_string(result.offset) + ": " + result.description());
    }
    // document_element passes over the declaration and gives the root itself. Its name must match
    // exactly, case included.
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != rootName) {
        throw std::runtime_error("The XML document holds <" + std::string(root.name()) + ">, not <" + rootName + ">");
    }
    // <GameData xsi:nil="true" /> is how a missing record is written: it reads as none.
    for (const pugi::xml_attribute a : root.attributes()) {
        const std::string_view name = a.name();
        // Any prefix is accepted, since namespaces are not resolved: "xsi:nil" has 7 characters
        // and its last four are ":nil". The length test keeps substr in range and asks for a
        // prefix before the colon.
        const bool nilAttribute = name == "nil" || (name.size() > 4 && name.substr(name.size() - 4) == ":nil");
        // An empty node is not an exception: Deserialize2 tests for it, logs "Cannot Deserialize"
        // and returns none.
        if (nilAttribute && trimmed(a.value()) == "true") return {};
    }
    return root;
}

// ---------------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------------

void XMLSerializer::writeField(pugi::xml_node parent, const char* name, bool value) {
    parent.append_child(name).text().set(value ? "true" : "false");
}

void XMLSerializer::writeField(pugi::xml_node parent, const char* name, int value) {
    parent.append_child(name).text().set(std::to_string(value).c_str());
}

void XMLSerializer::writeField(pugi::xml_node parent, const char* name, const std::string& value) {
    // The text is passed on as a C string, which would end at the first NUL and lose the rest.
    // Throwing makes ToXml fail before store is called, so the stored copy is untouched.
    if (value.find('\0') != std::string::npos)
        throw std::runtime_error("The field " + std::string(name) + " holds a NUL character, which XML cannot carry");
    pugi::xml_node node = parent.append_child(name);
    // An empty string is written as an element without text, which readField turns back into "".
    // The element must still be there, or reading would keep the record's default instead.
    if (!value.empty()) node.text().set(value.c_str());
}

void XMLSerializer::writeField(pugi::xml_node parent, const char* name, const std::vector<std::string>& value) {
    pugi::xml_node list = parent.append_child(name);
    // Each entry goes through the string overload, so it gets the same NUL check and an empty
    // entry keeps its place in the list.
    for (const std::string& entry : value) writeField(list, "string", entry);
}

void XMLSerializer::readField(pugi::xml_node parent, const char* name, bool& value) {
    const pugi::xml_node node = parent.child(name);
    // A missing element leaves the default alone, but one that is present and empty goes on to the
    // tests below and throws.
    if (!node) return;
    const std::string_view text = trimmed(node.child_value());
    if (text == "true" || text == "1") value = true;
    else if (text == "false" || text == "0") value = false;
    else throw badValue(name, text, "a boolean");
}

void XMLSerializer::readField(pugi::xml_node parent, const char* name, int& value) {
    const pugi::xml_node node = parent.child(name);
    if (!node) return;
    std::string_view text = trimmed(node.child_value());
    std::string_view digits = text;
    // std::from_chars takes a minus sign but not a plus, so "+12" is parsed as "12".
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int parsed = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The whole text must be used up: "12abc" and "12.5" stop early and are refused, and
    // 2147483648 is refused as out of range. The field is assigned only after this test.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw badValue(name, text, "a 32-bit integer");
    value = parsed;
}

void XMLSerializer::readField(pugi::xml_node parent, const char* name, std::string& value) {
    const pugi::xml_node node = parent.child(name);
    // Not trimmed, unlike numbers and booleans: spaces and line breaks belong to the string.
    if (node) value = node.child_value();
}

void XMLSerializer::readField(pugi::xml_node parent, const char* name, std::vector<std::string>& value) {
    const pugi::xml_node list = parent.child(name);
    // A missing list keeps the record's default entries, while a list that is present but empty
    // clears them. Elements under any name other than "string" are skipped.
    if (!list) return;
    value.clear();
    for (const pugi::xml_node entry : list.children("string")) value.emplace_back(entry.child_value());
}
