#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextId = 1;
    bool echo = true;
};

LogState& state() {
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
        default: return "[info] ";
    }
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.echo) {
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    }
    const LogMessage message{level, text};
    for (auto& [id, listener] : s.listeners) listener(message);
}

int Log::addListener(Listener listener) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    const int id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::removeListener(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](const auto& entry) { return entry.first == id; });
}

void Log::setEchoToStderr(bool on) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

LogCapture::LogCapture() {
    _id = Log::addListener([this](const LogMessage& m) {
        std::lock_guard lock(_mutex);
        _entries.push_back({m.level, std::string(m.text)});
    });
}

LogCapture::~LogCapture() { Log::removeListener(_id); }

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

int LogCapture::count(std::string_view fragment) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) {
        return e.text.find(fragment) != std::string::npos;
    }));
}

std::string LogCapture::all() const {
    std::lock_guard lock(_mutex);
    std::string out;
    for (const Entry& e : _entries) out += std::string(prefix(e.level)) + e.text + "\n";
    return out;
}

void LogCapture::clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

}  // namespace engine
