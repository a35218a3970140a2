// Writing the chart MIDI; see ChartMidi.h.
#include "songimport/ChartMidi.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace songimport {
namespace {

using Bytes = std::vector<uint8_t>;

// Dividing by 1e6 first makes the whole expression floating point, so no integer division can cut
// it to zero.
constexpr double kSecPerTick = kChartMicrosPerQuarter / 1e6 / kChartTicksPerQuarter;

// Appends the low `bytes` bytes of value, highest first; higher bits are dropped.
void bigEndian(Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Cuts value into 7-bit groups, lowest first, then writes them in reverse; every byte but the last
// has its top bit set. 200 gives 0x48, then 0x81, and is written 81 48. Five bytes hold any 32-bit
// value.
void vlq(Bytes& out, uint32_t value) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = value & 0x7F;
    while (value >>= 7) buf[n++] = static_cast<uint8_t>((value & 0x7F) | 0x80);
    while (n) out.push_back(buf[--n]);
}

struct Event {
    uint32_t tick;
    Bytes bytes;
};

void appendTrack(Bytes& file, std::vector<Event> events) {
    // Deltas need ascending ticks, or the unsigned subtraction would wrap. Stability keeps events
    // on one tick in the order given: the name before the tempo, and a note's end before a later
    // note's start.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    Bytes track;
    uint32_t now = 0;
    for (const Event& e : events) {
        vlq(track, e.tick - now);
        now = e.tick;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The length precedes the events, hence the separate buffer; it includes the end-of-track
    // event.
    bigEndian(file, static_cast<uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
}

Event trackName(std::string_view name) {
    Bytes b{0xFF, 0x03};
    vlq(b, static_cast<uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    return {0, b};
}

// Rounds to the nearest tick and lifts negative times to 0; 1.25 s gives 2500.
uint32_t ticksOf(double sec) { return static_cast<uint32_t>(std::max(0L, std::lround(sec / kSecPerTick))); }

}  // namespace

std::vector<uint8_t> writeChartMidi(const Chart& chart) {
    Bytes file{'M', 'T', 'h', 'd'};
    bigEndian(file, 6, 4);
    bigEndian(file, 1, 2);
    bigEndian(file, static_cast<uint32_t>(chart.size() + 1), 2);
    bigEndian(file, kChartTicksPerQuarter, 2);
    Bytes tempo{0xFF, 0x51, 0x03};
    bigEndian(tempo, kChartMicrosPerQuarter, 3);
    appendTrack(file, {trackName("Chart"), {0, tempo}});
    for (size_t level = 0; level < chart.size(); ++level) {
        const uint8_t key = static_cast<uint8_t>(kChartLevels[level].key);
        std::vector<Event> events{trackName(kChartLevels[level].name)};
        for (const ChartTarget& t : chart[level]) {
            const uint32_t on = ticksOf(t.time_sec);
            // A hold under 87 ticks would be read as a tap: 0.04 s is 80 ticks and is raised to
            // 87.
            const uint32_t length = t.hold_sec > 0 ? std::max<uint32_t>(ticksOf(t.hold_sec), 87) : kTapTicks;
            events.push_back({on, {0x90, key, 100}});
            events.push_back({on + length, {0x80, key, 0}});
        }
        appendTrack(file, std::move(events));
    }
    return file;
}

}  // namespace songimport
