// JSON file and text reading with errors that name their source, bounded in size and depth.
#include "engine/core/Json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"

namespace engine::json {

void detail::warnWrongType(std::string_view key, const char* found) {
    Log::warning("JSON key \"" + std::string(key) + "\" holds a " + found + "; using the default");
}

namespace {

struct TooDeep {};

std::string sizeText(size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<Json> parseBounded(std::string_view text, size_t maxBytes, std::string& why) {
    if (text.size() > maxBytes) {
        why = "it is larger than " + sizeText(maxBytes);
        return std::nullopt;
    }
    // The parser itself keeps its own stack; the limit is checked as each level opens, so a
    // document too deep is never built whole.
    std::string lastKey;
    const Json::parser_callback_t bound = [&lastKey](int depth, Json::parse_event_t event, Json& parsed) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            throw TooDeep{};
        if (event == Json::parse_event_t::key && parsed.is_string()) lastKey = parsed.get<std::string>();
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), bound);
    } catch (const TooDeep&) {
        why = "it nests deeper than " + std::to_string(kMaxDepth) + " levels";
    } catch (const Json::out_of_range&) {
        // The parser's own text quotes the number; the key says where it is.
        why = lastKey.empty() ? std::string("a number in it is out of range")
                              : "the number under \"" + lastKey + "\" is out of range";
    } catch (const Json::exception& e) {
        why = e.what();
    }
    return std::nullopt;
}

bool readText(const std::filesystem::path& path, size_t maxBytes, std::string& text, std::string& why) {
    // Opened without waiting, so that a pipe with no writer cannot hold the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) why = std::strerror(errno);
    else if (S_ISDIR(info.st_mode)) why = "it is a folder", ok = false;
    else if (!S_ISREG(info.st_mode)) why = "it is not a regular file", ok = false;
    else if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        why = "it is larger than " + sizeText(maxBytes), ok = false;
    text.clear();
    if (ok) text.resize(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (ok) {
        // One byte more than the cap is asked for, so that a file that grew is noticed.
        if (got == text.size()) text.resize(std::min(maxBytes + 1, std::max<size_t>(got * 2, 4096)));
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if ((got += static_cast<size_t>(n)) > maxBytes) {
            why = "it is larger than " + sizeText(maxBytes);
            ok = false;
        }
    }
    ::close(fd);
    text.resize(ok ? got : 0);
    return ok;
}

std::optional<Json> parse(std::string_view text, std::string_view what, size_t maxBytes) {
    std::string why;
    std::optional<Json> j = parseBounded(text, maxBytes, why);
    if (!j) Log::error("Cannot parse JSON in " + std::string(what) + ": " + why);
    return j;
}

std::optional<Json> readFile(const std::filesystem::path& path, size_t maxBytes) {
    std::string text, why;
    if (!readText(path, maxBytes, text, why)) {
        Log::error("Cannot read the JSON file " + path.string() + ": " + why);
        return std::nullopt;
    }
    return parse(text, path.string(), maxBytes);
}

}  // namespace engine::json
