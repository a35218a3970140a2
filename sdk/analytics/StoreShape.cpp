/*
 * Parses a record line only to check it and read its parameters; the output is built from the
 * line's own text, not from the parsed form. shapeForStore passes each parameter through describe,
 * collects three parallel lists, then cuts the closing brace and lets appendArray write the lists
 * in its place. No state is kept between calls.
 */
#include "sdk/analytics/StoreShape.h"

#include <nlohmann/json.hpp>

#include "sdk/analytics/EventRecord.h"

namespace sdk::analytics {
namespace {

// The parameter's type and its value's text form, from the one value field it carries.
bool describe(const nlohmann::json& param, std::string& type, std::string& text) {
    // The order matters if a parameter carries several of these fields: the first one listed here
    // wins.
    static constexpr const char* kFields[][2] = {{"string_value", "string"}, {"int_value", "int"},
                                                 {"float_value", "float"},   {"double_value", "double"},
                                                 {"bool_value", "bool"},     {"null_value", "null"}};
    for (const auto& [field, name] : kFields) {
        const auto it = param.find(field);
        if (it == param.end()) continue;
        type = name;
        if (it->is_string()) text = it->get<std::string>();  // text, or NaN and infinities
        else if (type == "null") text.clear();
        else text = it->dump();
        return true;
    }
    return false;
}

// Starts with a comma, so the object must already hold a member; the event_id check in
// shapeForStore guarantees that.
void appendArray(std::string& out, const char* name, const std::vector<std::string>& items) {
    out += ",\"";
    out += name;
    out += "\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        appendJsonString(out, items[i]);
    }
    out += ']';
}

}  // namespace

std::optional<std::string> shapeForStore(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    // With exceptions off, malformed text gives a discarded value, which is_object() below turns
    // down.
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    // The parser accepts trailing whitespace such as a tab, but the cut below needs the brace to
    // be the last character.
    if (!record.is_object() || line.empty() || line.back() != '}') return std::nullopt;
    const auto id = record.find("event_id");
    if (id == record.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
    std::vector<std::string> keys, types, values;
    if (const auto params = record.find("params"); params != record.end()) {
        if (!params->is_array()) return std::nullopt;
        for (const nlohmann::json& p : *params) {
            const auto key = p.is_object() ? p.find("key") : p.end();
            std::string type, text;
            // One bad parameter rejects the whole line, so the three lists stay equal in length.
            if (!p.is_object() || key == p.end() || !key->is_string() || !describe(p, type, text)) return std::nullopt;
            keys.push_back(key->get<std::string>());
            types.push_back(std::move(type));
            values.push_back(std::move(text));
        }
    }
    // {"event_id":"a"} becomes {"event_id":"a" and then gains ,"param_keys":[] and the other two
    // arrays.
    std::string out(line.substr(0, line.size() - 1));
    out.reserve(out.size() + 64 + 24 * keys.size());
    appendArray(out, "param_keys", keys);
    appendArray(out, "param_types", types);
    appendArray(out, "param_values", values);
    out += '}';
    return out;
}

}  // namespace sdk::analytics
