// The URL forms the game reads: plain paths, file:// URLs of this machine and http(s) URLs,
// and the shape of a URL that may be written to a log.
#pragma once

#include <string>
#include <string_view>

namespace engine::url {

enum class Kind { File, Http, Unsupported };

// http:// and https:// (any case) are Http; file:// and plain paths are File; any other
// "scheme://" is Unsupported.
Kind kindOf(std::string_view url);

// The local path of a plain path or a file:// URL ("file:///a/b%20c", "file://localhost/a/b"
// → "/a/b c"). False, with error set, for a file URL naming another host or not absolute.
bool localPath(std::string_view url, std::string& path, std::string& error);

// The URL without what may be secret (user name and password, query, fragment): the form of
// a URL in logs and error texts.
std::string redacted(std::string_view url);

// True when text starts with prefix, comparing letters of text case-blind (prefix in lower case).
bool startsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace engine::url
