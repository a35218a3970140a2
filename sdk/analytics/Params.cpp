/*
 * Turns an analytics value into text. A number first becomes its shortest scientific digits, which
 * are then laid out again as plain digits or with an exponent, depending on its size. The code
 * keeps no state, so calls may come in any order.
 */
#include "sdk/analytics/Params.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace sdk::analytics {
namespace {

// Renders the shortest scientific digits ("d.ddde±x") the way the game's logs have always
// shown numbers: plain digits for exponents in [-4, 15), else "d.dddE+XX".
std::string render(const char* sci, size_t length) {
    std::string_view text(sci, length);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const size_t e = text.find('e');
    if (e == std::string_view::npos) return std::string(sci, length);  // inf, nan
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits.push_back(c);
    // The exponent belongs to the first digit: "1.5e-05" gives digits "15" and exponent -5, which
    // is below the plain range and ends as "1.5E-05".
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string out = negative ? "-" : "";
    if (exponent > -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0.";
            // The zeros fill the places between the point and the first digit: 2.5e-03 needs two
            // and gives "0.0025".
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            // An exponent of 2 means three whole digits, so "1234" becomes "123.4"; with too few
            // digits zeros fill up, and 5e+03 becomes "5000".
            const size_t whole = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += '.';
                out += digits.substr(whole);
            }
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    const int magnitude = std::abs(exponent);
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', magnitude);
    return out + exp;
}

// Works in the caller's own type: 0.1f gives "0.1", but widened to double first it would give
// "0.10000000149011612".
template <class F>
std::string shortest(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return render(buffer, static_cast<size_t>(result.ptr - buffer));
}

}  // namespace

std::string numberText(double value) { return shortest(value); }
std::string numberText(float value) { return shortest(value); }

std::string textOf(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return numberText(f); }
        std::string operator()(double d) const { return numberText(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace sdk::analytics
