// The clock readings and random ids that can reach a file, a report or a seed: the OS tick
// count, the calendar time, unique ids. A window run reads the real clocks and the OS entropy
// source. A headless run derives every one of them from the virtual frame clock and from an id
// generator of its own, seeded the same way on every run, so that a headless run stays a pure
// function of its arguments. (The id generator is never the game's shared Random: drawing an
// id must not shift a stage layout.)
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace engine {

class SystemClock {
public:
    // Milliseconds since the program started, as the OS tick count.
    static int64_t tickCount_ms();
    // Milliseconds since the Unix epoch. Headless: the start time (kHeadlessEpoch_ms unless
    // set) plus the virtual time.
    static int64_t unixTime_ms();
    // The calendar time a headless run starts at (the game's --start-time).
    static void setHeadlessStart_ms(int64_t unixTime_ms);
    static int64_t headlessStart_ms();
    // Milliseconds since the Unix epoch on the real calendar, headless too: only for the age of
    // something kept on disk across runs (a cache's expiry), never for what a run shows, writes
    // or decides about itself.
    static int64_t storedTime_ms();
    // The calendar time now, for names of files and backups (headless: UTC of unixTime_ms).
    static std::tm calendarTime();
    // 64 random bits for ids.
    static uint64_t randomBits();
    // A random version-4 UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
    static std::string uuid();

    // Tests: start the headless id generator again from its fixed seed.
    static void resetHeadlessIds();

    // 2026-01-01T00:00:00Z
    static constexpr int64_t kHeadlessEpoch_ms = 1767225600000;
};

}  // namespace engine
