// Reading and aligning a score's melody; see ScoreMelody.h.
#include "songimport/ScoreMelody.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "songimport/MusicFile.h"

namespace songimport {
namespace {

// Times stay in ticks until the melody is chosen. off_tick starts equal to on_tick, so a note
// whose note-off is missing ends with length zero.
struct RawNote {
    uint64_t on_tick, off_tick;
    int key, velocity;
};

// A bounds-checked cursor over bytes it does not own: b and what are references and must outlive
// it. The check sits in byte() alone, so code that skips by adding to pos may land past end, and
// the next byte() then throws.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    size_t end = 0;
    const std::string& what;
    uint8_t byte() {
        if (pos >= end) throw ImportError(what + " is not a complete MIDI file");
        return b[pos++];
    }
    // Most significant byte first: the three bytes 07 A1 20 give 500000. More than four bytes
    // would push the first ones out of the result.
    uint32_t be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | byte();
        return v;
    }
    // Seven bits per byte, the high bit meaning that another follows: 81 48 is 1 * 128 + 72 = 200.
    // A fourth byte that still has its high bit set throws.
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = byte();
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        throw ImportError(what + " is not a valid MIDI file (a bad length)");
    }
};

}  // namespace

std::vector<ScoreNote> readScoreMelody(const std::vector<uint8_t>& midi, const std::string& what) {
    Reader r{midi, 0, midi.size(), what};
    // The size test comes first so that a file too short for a header gets this message and not
    // the one from byte().
    if (midi.size() < 14 || r.be(4) != 0x4D546864) throw ImportError(what + " is not a MIDI file");
    const uint32_t headerLength = r.be(4);
    if (headerLength < 6) throw ImportError(what + " is not a valid MIDI file (a short header)");
    r.be(2);
    const uint32_t trackCount = r.be(2);
    const uint32_t division = r.be(2);
    // The high bit marks time-code timing instead of ticks per quarter note, and zero would be a
    // divisor in the seconds conversion below.
    if (division == 0 || (division & 0x8000)) throw ImportError(what + " uses a time division the game cannot read");
    // The next chunk is found by the declared header length, as a header may be longer than the
    // six bytes read here.
    r.pos = 8 + headerLength;

    // Microseconds per quarter note by tick, starting at 120 bpm until the score says otherwise.
    // The tracks share this map, so ticks can be turned into seconds only after the last track is
    // read.
    std::map<uint64_t, uint32_t> tempos{{0, 500000}};
    std::vector<std::vector<RawNote>> voices;  // by track and channel
    for (uint32_t t = 0; t < trackCount && r.pos + 8 <= midi.size(); ++t) {
        const uint32_t id = r.be(4), length = r.be(4);
        // A length running past the file is clamped, so the notes before the cut can still be
        // reached.
        const size_t trackEnd = std::min(midi.size(), r.pos + length);
        if (id != 0x4D54726B) {
            r.pos = trackEnd;
            continue;
        }
        Reader tr{midi, r.pos, trackEnd, what};
        std::map<int, std::vector<RawNote>> channels;
        // Indices, not pointers: the note vectors grow while notes are open, and growing may move
        // their elements.
        std::map<int, std::vector<size_t>> pending;  // channel * 128 + key → open notes
        uint64_t tick = 0;
        uint8_t status = 0;
        while (tr.pos < trackEnd) {
            tick += tr.vlq();
            uint8_t first = tr.byte();
            // Running status: a first byte without the high bit is already data for the previous
            // status, so it is handed back. After 90 3C 64, the bytes 00 3C 00 mean the same key
            // with velocity 0, which closes it.
            if (first & 0x80) status = first;
            else if (!status) throw ImportError(what + " is not a valid MIDI file (data without a status)");
            else --tr.pos;
            if (status == 0xFF) {
                const uint8_t type = tr.byte();
                const uint32_t len = tr.vlq();
                if (type == 0x51 && len == 3) tempos[tick] = tr.be(3);
                else tr.pos += len;
                // Running status does not carry over a meta event, so the next event must bring
                // its own status byte.
                status = 0;
                if (type == 0x2F) break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                // The right side is evaluated first, so the skip counts from the byte after the
                // length.
                tr.pos += tr.vlq();
                status = 0;
                continue;
            }
            const int kind = status & 0xF0, channel = status & 0x0F;
            const uint8_t a = tr.byte();
            // Program change and channel pressure have one data byte. Both reads come before the
            // drum test, or the next delta time would be read from the wrong place.
            const uint8_t v = (kind == 0xC0 || kind == 0xD0) ? 0 : tr.byte();
            if (channel == 9) continue;  // drums are no melody
            if (kind == 0x90 && v > 0) {
                pending[channel * 128 + a].push_back(channels[channel].size());
                channels[channel].push_back({tick, tick, a, v});
            } else if (kind == 0x80 || (kind == 0x90 && v == 0)) {
                // The latest open note of a key closes first: starts at 0 and 240 with ends at 480
                // and 720 give 240-480 and 0-720. An end without a start is ignored.
                auto& open = pending[channel * 128 + a];
                if (open.empty()) continue;
                channels[channel][open.back()].off_tick = tick;
                open.pop_back();
            }
        }
        // Chunks follow the declared length, even when the end-of-track event came earlier.
        r.pos = trackEnd;
        for (auto& [c, notes] : channels)
            if (!notes.empty()) voices.push_back(std::move(notes));
    }
    if (voices.empty()) throw ImportError(what + " has no notes to chart");

    // The melody: of the voices with at least half as many notes as the busiest, the highest.
    size_t busiest = 0;
    for (const auto& v : voices) busiest = std::max(busiest, v.size());
    const std::vector<RawNote>* melody = nullptr;
    double highest = -1;
    // With a busiest voice of 200 notes, one of 100 competes and one of 99 does not. The busiest
    // itself qualifies, so melody is set after the loop. On equal mean keys the earlier voice
    // stays.
    for (const auto& v : voices) {
        if (v.size() * 2 < busiest) continue;
        double mean = 0;
        for (const RawNote& n : v) mean += n.key;
        mean /= static_cast<double>(v.size());
        if (mean > highest) highest = mean, melody = &v;
    }

    // Ticks to seconds through the whole tempo map.
    auto seconds = [&](uint64_t tick) {
        // Adds up the stretches between tempo changes. At 480 ticks per quarter, with 250000 from
        // tick 960, tick 1440 lies at 1.0 + 0.25 = 1.25 s.
        double sec = 0;
        uint64_t from = 0;
        uint32_t mpqn = 500000;
        for (const auto& [at, value] : tempos) {
            if (at >= tick) break;
            sec += static_cast<double>(at - from) * mpqn / 1e6 / division;
            from = at;
            mpqn = value;
        }
        return sec + static_cast<double>(tick - from) * mpqn / 1e6 / division;
    };
    std::map<uint64_t, RawNote> byStart;  // the highest note of each onset
    for (const RawNote& n : *melody) {
        auto it = byStart.find(n.on_tick);
        if (it == byStart.end() || n.key > it->second.key) byStart[n.on_tick] = n;
    }
    std::vector<ScoreNote> notes;
    for (auto it = byStart.begin(); it != byStart.end(); ++it) {
        // Cut at the next onset, so melody notes do not overlap.
        uint64_t off = std::max(it->second.off_tick, it->first);
        if (auto next = std::next(it); next != byStart.end()) off = std::min(off, next->first);
        const double start = seconds(it->first);
        notes.push_back({start, seconds(off) - start, it->second.key, it->second.velocity});
    }
    return notes;
}

std::vector<Onset> alignMelody(const std::vector<ScoreNote>& melody, const Analysis& music, double* offset_sec) {
    // The binary searches below need the music's onsets in ascending order.
    std::vector<double> attacks;
    for (const Onset& o : music.onsets) attacks.push_back(o.time_sec);
    auto nearest = [&](double t) {
        auto it = std::lower_bound(attacks.begin(), attacks.end(), t);
        double best = 1e9;
        if (it != attacks.end()) best = *it - t;
        if (it != attacks.begin()) best = std::min(best, t - *std::prev(it));
        return best;
    };
    // Votes for offsets (10 ms bins, within 10 s), then the best bin refined.
    std::map<long, int> votes;
    // Each pair of note and attack votes for its distance: a note at 1.000 s and an attack at
    // 3.204 s vote for bin 220. The true offset gathers votes from many notes, while chance pairs
    // scatter.
    for (const ScoreNote& n : melody) {
        auto lo = std::lower_bound(attacks.begin(), attacks.end(), n.start_sec - 10.0);
        for (auto it = lo; it != attacks.end() && *it <= n.start_sec + 10.0; ++it)
            ++votes[std::lround((*it - n.start_sec) / 0.010)];
    }
    double offset = 0;
    if (!votes.empty()) {
        // Bins are visited in ascending order and the first maximum wins, so a tie goes to the
        // lowest offset.
        const auto best = std::max_element(votes.begin(), votes.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        // Refined to the millisecond: the offset with the least total distance to the attacks
        // (each note counting at most 50 ms, so a note with no attack near it cannot pull).
        double bestCost = 1e18;
        for (int ms = -15; ms <= 15; ++ms) {
            const double candidate = best->first * 0.010 + ms * 0.001;
            double cost = 0;
            for (const ScoreNote& n : melody) cost += std::min(nearest(n.start_sec + candidate), 0.050);
            if (cost < bestCost - 1e-12) bestCost = cost, offset = candidate;
        }
    }
    if (offset_sec) *offset_sec = offset;
    std::vector<Onset> onsets;
    for (const ScoreNote& n : melody) {
        // The attack at or after the note is tried before the one preceding it, and the nearer is
        // taken: with attacks at 5.000 and 5.030, a note at 5.020 moves to 5.030. With none within
        // 50 ms the note keeps its shifted time.
        double t = n.start_sec + offset;
        auto it = std::lower_bound(attacks.begin(), attacks.end(), t);
        for (auto c : {it, it == attacks.begin() ? it : std::prev(it)})
            if (c != attacks.end() && std::abs(*c - t) < 0.050 && std::abs(*c - t) <= nearest(t) + 1e-12) {
                t = *c;
                break;
            }
        if (t < 0 || t >= music.length_sec) continue;
        // Keeps the times strictly ascending: when two notes land on one attack, the first stays.
        if (!onsets.empty() && t <= onsets.back().time_sec) continue;
        // Velocity maps linearly onto -20 to 0: 127 gives 0 and 64 about -9.9.
        onsets.push_back({t, static_cast<double>(n.velocity) / 127.0 * 20.0 - 20.0, n.length_sec});
    }
    return onsets;
}

}  // namespace songimport
