/*
 * Picks the source of clock readings and random bits by asking Engine::headless() at each call;
 * storedTime_ms skips the question and reads the real calendar. Windowed values come from the
 * steady and system clocks and std::random_device, headless ones from the unscaled frame time and
 * a mutex-guarded generator. calendarTime builds on unixTime_ms, and uuid formats two randomBits
 * draws.
 */
#include "engine/core/SystemClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

const auto g_start = std::chrono::steady_clock::now();

// splitmix64: a small generator with a good spread, for the headless ids.
struct IdGenerator {
    std::mutex mutex;
    uint64_t state = 0x9e3779b97f4a7c15ull;
    uint64_t next() {
        std::lock_guard lock(mutex);
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
};

IdGenerator& headlessIds() {
    static IdGenerator g;
    return g;
}

std::atomic<int64_t> g_headlessStart_ms{SystemClock::kHeadlessEpoch_ms};

// Adding 0.5 makes the cast round to the nearest millisecond: a frame of 1/60 s is 16.67 ms and
// gives 17, not 16.
int64_t virtual_ms() { return static_cast<int64_t>(Time::unscaledTimeAsDouble() * 1000.0 + 0.5); }

}  // namespace

int64_t SystemClock::tickCount_ms() {
    if (Engine::headless()) return virtual_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start).count();
}

int64_t SystemClock::unixTime_ms() {
    if (Engine::headless()) return g_headlessStart_ms.load(std::memory_order_relaxed) + virtual_ms();
    return storedTime_ms();
}

int64_t SystemClock::storedTime_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::tm SystemClock::calendarTime() {
    const std::time_t seconds = static_cast<std::time_t>(unixTime_ms() / 1000);
    std::tm tm{};
    // UTC keeps a headless run's calendar fields the same in every time zone.
    if (Engine::headless()) gmtime_r(&seconds, &tm);
    else localtime_r(&seconds, &tm);
    return tm;
}

uint64_t SystemClock::randomBits() {
    if (Engine::headless()) return headlessIds().next();
    static std::mutex mutex;
    static std::random_device entropy;
    std::lock_guard lock(mutex);
    // random_device yields 32 bits a call, so two draws fill the two halves.
    return (static_cast<uint64_t>(entropy()) << 32) ^ entropy();
}

std::string SystemClock::uuid() {
    unsigned char b[16];
    const uint64_t hi = randomBits(), lo = randomBits();
    for (int k = 0; k < 8; ++k) {
        b[k] = static_cast<unsigned char>(hi >> (8 * k));
        b[8 + k] = static_cast<unsigned char>(lo >> (8 * k));
    }
    // Forces the version and variant bits: a random 0xff becomes 0x4f in byte 6 and 0xbf in byte
    // 8.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

void SystemClock::setHeadlessStart_ms(int64_t unixTime_ms) { g_headlessStart_ms = unixTime_ms; }

int64_t SystemClock::headlessStart_ms() { return g_headlessStart_ms.load(std::memory_order_relaxed); }

void SystemClock::resetHeadlessIds() {
    IdGenerator& g = headlessIds();
    // Takes the generator's own lock, since next() may be running on another thread.
    std::lock_guard lock(g.mutex);
    g.state = 0x9e3779b97f4a7c15ull;
}

}  // namespace engine
