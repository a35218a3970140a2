// Floating-point std::to_chars and std::from_chars for the web build, whose C++ library
// (Emscripten 3.1.6's libc++ 13) has them only for integers. The web build includes this header
// before every source file (CMakeLists.txt, BK_WEB), so the game's code reads and writes numbers
// the same way in both builds; the desktop's library has its own and never sees this one.
//
// What is here is the part the game uses, with the standard's results:
//   to_chars(first, last, value)                          shortest form that reads back exactly,
//                                                         fixed or scientific, whichever is shorter
//                                                         (fixed on a tie)
//   to_chars(first, last, value, scientific | fixed)      shortest digits in that form
//   from_chars(first, last, value[, general|fixed|scientific])
//                                                         the standard's pattern (no leading '+'
//                                                         or space, no "0x"), correctly rounded
// Known differences: to_chars with chars_format::general or hex answers errc::not_supported;
// a number too large or too small for the type answers result_out_of_range, as the C library's
// ERANGE says (for subnormal results as well).
#pragma once

#include <charconv>

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION)

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace bk_web_charconv {

// The shortest decimal digits that read back as `value` (positive and finite), and its decimal
// exponent: value ≈ d.ddd × 10^exponent. The correctly rounded value at 1, 2, ... 17 digits,
// printed by the C library, until one reads back exactly.
template <class T>
int shortestDigits(T value, char (&digits)[24]) {
    char text[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
        const T back = std::is_same_v<T, float> ? static_cast<T>(std::strtof(text, nullptr))
                                                : static_cast<T>(std::strtod(text, nullptr));
        if (back == value || precision == 17) break;
    }
    // text is "d[.ddd]e±XX"
    int n = 0;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    digits[n] = '\0';
    return std::atoi(p + 1);
}

inline std::to_chars_result put(char* first, char* last, const std::string& text) {
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

inline std::string scientificText(const char* digits, int exponent) {
    std::string out(1, digits[0]);
    if (digits[1]) out += std::string(".") + (digits + 1);
    char tail[8];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out + tail;
}

inline std::string fixedText(const char* digits, int exponent) {
    const int n = static_cast<int>(std::strlen(digits));
    if (exponent >= n - 1) return digits + std::string(static_cast<size_t>(exponent - (n - 1)), '0');
    if (exponent >= 0)
        return std::string(digits, static_cast<size_t>(exponent + 1)) + "." + (digits + exponent + 1);
    return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
}

// `form`: 0 the plain shortest, else chars_format::fixed or ::scientific.
template <class T>
std::to_chars_result toChars(char* first, char* last, T value, int form) {
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return put(first, last, sign + "nan");
    if (std::isinf(value)) return put(first, last, sign + "inf");
    if (value == 0) return put(first, last, sign + (form == int(std::chars_format::scientific) ? "0e+00" : "0"));
    char digits[24];
    const int exponent = shortestDigits(std::fabs(value), digits);
    const std::string fixed = fixedText(digits, exponent), scientific = scientificText(digits, exponent);
    if (form == int(std::chars_format::fixed)) return put(first, last, sign + fixed);
    if (form == int(std::chars_format::scientific)) return put(first, last, sign + scientific);
    return put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

// The end of the longest text from_chars reads as a number in `fmt`, or null if none.
inline const char* numberEnd(const char* p, const char* last, std::chars_format fmt) {
    if (p < last && *p == '-') ++p;
    const auto word = [&](const char* w) {
        const size_t n = std::strlen(w);
        if (static_cast<size_t>(last - p) < n) return false;
        for (size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        return true;
    };
    if (word("infinity")) return p + 8;
    if (word("inf")) return p + 3;
    if (word("nan")) {
        p += 3;
        // "nan(letters, digits, _)" counts whole; a "(" without its ")" is not part of it.
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
            if (q < last && *q == ')') return q + 1;
        }
        return p;
    }
    const auto digitsFrom = [&](const char* q) {
        while (q < last && *q >= '0' && *q <= '9') ++q;
        return q;
    };
    const char* q = digitsFrom(p);
    bool any = q > p;
    if (q < last && *q == '.') {
        const char* r = digitsFrom(q + 1);
        any = any || r > q + 1;
        q = r;
    }
    if (!any) return nullptr;
    if (fmt != std::chars_format::fixed && q < last && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        if (r < last && (*r == '+' || *r == '-')) ++r;
        const char* s = digitsFrom(r);
        if (s > r) return s;
    }
    // The scientific form needs its exponent.
    return fmt == std::chars_format::scientific ? nullptr : q;
}

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value, std::chars_format fmt) {
    const char* end = numberEnd(first, last, fmt);
    if (!end) return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    errno = 0;
    char* stop = nullptr;
    const T parsed = std::is_same_v<T, float> ? static_cast<T>(std::strtof(text.c_str(), &stop))
                                              : static_cast<T>(std::strtod(text.c_str(), &stop));
    if (errno == ERANGE) return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

}  // namespace bk_web_charconv

namespace std {

#if _LIBCPP_VERSION < 14000
inline to_chars_result to_chars(char* first, char* last, float value) {
    return bk_web_charconv::toChars(first, last, value, 0);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return bk_web_charconv::toChars(first, last, value, 0);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt) {
    if (fmt != chars_format::fixed && fmt != chars_format::scientific) return {last, errc::not_supported};
    return bk_web_charconv::toChars(first, last, value, int(fmt));
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
    if (fmt != chars_format::fixed && fmt != chars_format::scientific) return {last, errc::not_supported};
    return bk_web_charconv::toChars(first, last, value, int(fmt));
}
#endif

#if _LIBCPP_VERSION < 17000
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return bk_web_charconv::fromChars(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return bk_web_charconv::fromChars(first, last, value, fmt);
}
#endif

}  // namespace std

#endif  // __EMSCRIPTEN__ && _LIBCPP_VERSION
