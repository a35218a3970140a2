/*
 * Builds one JSON object for each analytics event and hands it to the shared event store. The text
 * is put together by hand: formatRecord appends the fields in a fixed order to one string, and the
 * helpers add their piece at its end. Kind, name, keys and string values go through
 * appendJsonString; the session id, device id and destination name are written between quotes as
 * they are, so they must need no escaping. The one state kept here is the id generator, which all
 * callers share under its mutex.
 */
#include "sdk/analytics/EventRecord.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/SystemClock.h"

namespace sdk::analytics {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t utf8Length(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 0xE, so
    // three. A continuation byte such as 0x80 fits no pattern and gives 0, as does a sequence cut
    // off by the end of the text.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return 0;
    return n;
}

// Record ids: a version-4 UUID from two generators seeded once per session: from the OS's
// entropy in a window, from the session id in a headless run (itself made from the device id
// and the session's number), so that no two sessions or devices share an id and a headless
// run still gives the same ids every time. Asking the OS for every id costs far too much for
// the main thread; the ids only need to be unique.
class RecordIds {
public:
    void append(std::string& out, const std::string& session) {
        uint64_t hi, lo;
        {
            // The lock covers the seeds and the stepping, so two threads can't draw the same
            // state; the formatting below works on locals and needs none.
            std::lock_guard lock(_mutex);
            if (session != _session) {
                _session = session;
                if (engine::Engine::headless()) {
                    uint64_t h = 0xcbf29ce484222325ull;
                    // The cast keeps bytes from 0x80 up from being sign-extended where char is
                    // signed, which would change the hash and with it the headless ids.
                    for (const char c : session) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
                    _a = mix(h);
                    _b = mix(h ^ 0x5851f42d4c957f2dull);
                } else {
                    _a = engine::SystemClock::randomBits();
                    _b = engine::SystemClock::randomBits();
                }
            }
            // Both steps are odd, so each counter passes through all 2^64 values before it
            // repeats; mix then scatters neighbouring values. Unsigned overflow simply wraps.
            hi = mix(_a += 0x9e3779b97f4a7c15ull);
            lo = mix(_b += 0xd1b54a32d192ed03ull);
        }
        // Sets the marks of a version-4 UUID: the third group starts with 4, the fourth with 8, 9,
        // a or b.
        hi = (hi & 0xffffffffffff0fffull) | 0x0000000000004000ull;
        lo = (lo & 0x3fffffffffffffffull) | 0x8000000000000000ull;
        char text[40];
        std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                      static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                      static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xffffffffffffull));
        out += text;
    }

private:
    // Each step can be undone (a shifted xor, an odd multiplier), so different inputs never give
    // the same output.
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::mutex _mutex;
    std::string _session;
    uint64_t _a = 0, _b = 0;
};

RecordIds& recordIds() {
    static RecordIds ids;
    return ids;
}

// UTC, as the closing Z says: 1500 gives "1970-01-01T00:00:01.500Z". gmtime_r fills the caller's
// tm, so threads don't share a result.
void appendIsoTime(std::string& out, int64_t time_ms) {
    const std::time_t seconds = static_cast<std::time_t>(time_ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(time_ms % 1000));
    out += text;
}

// Appends a single member without braces, its name telling the type; both integer widths share
// "int_value".
void appendValue(std::string& out, const Value& value) {
    struct Visitor {
        std::string& out;
        void operator()(std::monostate) const { out += "\"null_value\":true"; }
        void operator()(bool b) const { out += b ? "\"bool_value\":true" : "\"bool_value\":false"; }
        void operator()(int32_t i) const { out += "\"int_value\":" + std::to_string(i); }
        void operator()(int64_t i) const { out += "\"int_value\":" + std::to_string(i); }
        // The text is made from the float itself, since widening 0.1f first would expose digits
        // such as 0.10000000149. The double only serves the finite test.
        void operator()(float f) const { number("float_value", static_cast<double>(f), numberText(f)); }
        void operator()(double d) const { number("double_value", d, numberText(d)); }
        void operator()(const std::string& s) const {
            out += "\"string_value\":";
            appendJsonString(out, s);
        }
        // JSON has no NaN or infinity: those travel as text.
        void number(const char* field, double v, const std::string& text) const {
            out += '"';
            out += field;
            out += "\":";
            // True for finite numbers only: infinity minus infinity is NaN, and NaN equals
            // nothing.
            if (v - v == 0) {
                out += text;
            } else {
                appendJsonString(out, text);
            }
        }
    };
    std::visit(Visitor{out}, value);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const size_t n = utf8Length(text, i);
            if (n == 0) {
                // Replaces one bad byte with U+FFFD and moves on by just that byte, so the good
                // text after it survives: 0xC3 followed by "B" gives the replacement character,
                // then "B".
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", u);
                    out += esc;
                } else {
                    out += c;
                }
        }
        ++i;
    }
    out += '"';
}

std::string formatRecord(EventStore& store, Destination destination, std::string_view kind, std::string_view name,
                         const Params* params) {
    // The clock is read once, so "time" and "time_ms" name the same instant.
    const int64_t time_ms = engine::SystemClock::unixTime_ms();
    std::string out;
    out.reserve(320);
    const std::string session = store.sessionId();
    out += "{\"event_id\":\"";
    recordIds().append(out, session);
    out += "\",\"time\":\"";
    appendIsoTime(out, time_ms);
    out += "\",\"time_ms\":";
    out += std::to_string(time_ms);
    out += ",\"session_id\":\"";
    out += store.sessionId();
    out += "\",\"device_id\":\"";
    out += store.deviceId();
    out += "\",\"destination\":\"";
    out += nameOf(destination);
    out += "\",\"kind\":";
    appendJsonString(out, kind);
    out += ",\"name\":";
    appendJsonString(out, name);
    out += ",\"params\":[";
    // Null and empty params both give "params":[], so the field is there either way.
    if (params) {
        bool first = true;
        for (const auto& [key, value] : *params) {
            if (!first) out += ',';
            first = false;
            out += "{\"key\":";
            appendJsonString(out, key);
            out += ',';
            appendValue(out, value);
            out += '}';
        }
    }
    out += "]}";
    return out;
}

void record(Destination destination, std::string_view kind, std::string_view name, const Params* params) {
    EventStore& store = EventStore::shared();
    store.append(destination, formatRecord(store, destination, kind, name, params));
}

}  // namespace sdk::analytics
