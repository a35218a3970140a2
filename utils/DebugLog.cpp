// The switches of DebugLog and Development. Atomic, because the outside SDKs' worker threads
// may log while the main thread flips a switch.
#include "utils/DebugLog.h"

#include <atomic>

namespace {

#ifdef BK_DEBUG_LOG
constexpr bool kDebugLogAtStart = true;
#else
constexpr bool kDebugLogAtStart = false;  // the shipped configuration discards
#endif

std::atomic<bool> s_debugLogOn{kDebugLogAtStart};
std::atomic<bool> s_developmentLogOn{true};

}  // namespace

bool DebugLog::IsEnabled() { return s_debugLogOn.load(std::memory_order_relaxed); }
void DebugLog::SetEnabled(bool on) { s_debugLogOn.store(on, std::memory_order_relaxed); }

void Development::Log(std::string_view text, engine::LogLevel level) {
    if (IsActiveLog()) engine::Log::write(level, text);
}
void Development::SetActiveLog(bool on) { s_developmentLogOn.store(on, std::memory_order_relaxed); }
bool Development::IsActiveLog() { return s_developmentLogOn.load(std::memory_order_relaxed); }
