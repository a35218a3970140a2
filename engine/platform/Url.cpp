/*
 * Sorts URLs by scheme, turns file URLs into local paths and cuts a URL down to the form used in
 * logs. The functions keep no state; kindOf and localPath both rest on startsWithNoCase, which
 * folds only the text, so the prefixes given to it here are in lower case.
 */
#include "engine/platform/Url.h"

#include <algorithm>
#include <cctype>

namespace engine::url {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return p == std::tolower(static_cast<unsigned char>(t));
           });
}

Kind kindOf(std::string_view url) {
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) return Kind::Http;
    if (startsWithNoCase(url, "file://")) return Kind::File;
    const size_t sep = url.find("://");
    if (sep != std::string_view::npos && sep > 0 &&
        std::all_of(url.begin(), url.begin() + static_cast<long>(sep),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }))
        return Kind::Unsupported;
    return Kind::File;
}

bool localPath(std::string_view url, std::string& path, std::string& error) {
    if (!startsWithNoCase(url, "file://")) {
        path.assign(url);
        return true;
    }
    std::string_view rest = url.substr(7);
    // Nine characters go, not ten, so the slash stays: "localhost/a" becomes "/a" and passes the
    // check for an absolute path.
    if (startsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') {
        error = "Unsupported file URL (only local absolute paths): " + std::string(url);
        return false;
    }
    path.clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        // "%20" gives 2 * 16 + 0 = 32, a space; a "%" without two hex digits after it is kept as
        // written.
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    return true;
}

std::string redacted(std::string_view url) {
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of("?#", hostStart);
    if (end == std::string_view::npos) end = url.size();
    std::string_view rest = url.substr(hostStart, end - hostStart);
    const size_t slash = rest.find('/');
    const size_t at = rest.substr(0, slash).rfind('@');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
    return std::string(url.substr(0, hostStart)) + std::string(rest);
}

}  // namespace engine::url
