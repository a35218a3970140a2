/*
 * Formats log lines, names the thread behind each one and hands them to listeners. Log::write
 * takes the lock of one shared state, settles the calling thread's name, echoes to stderr if
 * enabled, then calls the listeners before letting go of the lock. LogCapture is itself such a
 * listener: it copies messages into its own list, guarded by a second mutex, and its queries
 * search that list. The log's lock is taken before the capture's, and the queries take only the
 * capture's.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Dynamic initialisation of this file runs before main(), on the thread that starts the
// program.
const std::thread::id g_mainThread = std::this_thread::get_id();

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextId = 1;
    int nextWorker = 1;
    bool echo = true;
};

// Built on first use, so code that logs during static initialisation finds a constructed state.
LogState& state() {
    static LogState s;
    return s;
}

// The calling thread's name; empty until the thread first logs or names itself.
thread_local std::string t_name;

// Under the log's lock (the worker count is shared).
const std::string& nameOfThisThread(LogState& s) {
    // The number is drawn once and kept: a thread that named itself before logging uses none up,
    // so the first unnamed worker to log is still worker-1.
    if (t_name.empty()) {
        t_name = std::this_thread::get_id() == g_mainThread ? "main" : "worker-" + std::to_string(s.nextWorker++);
    }
    return t_name;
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
    const std::string& thread = nameOfThisThread(s);
    if (s.echo) {
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::fprintf(stderr, "%s[%s] %.*s\n", prefix(level), thread.c_str(), static_cast<int>(text.size()),
                     text.data());
    }
    // The message only borrows text and thread name; a listener that keeps them must copy.
    const LogMessage message{level, text, thread};
    // The mutex is not recursive, so a listener must not add or remove listeners here either.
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

// Needs no lock because the name is thread-local. An empty name makes the thread draw a new one at
// its next line.
void Log::setThreadName(std::string name) { t_name = std::move(name); }

std::string_view Log::threadName() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return nameOfThisThread(s);
}

bool Log::onMainThread() { return std::this_thread::get_id() == g_mainThread; }

LogCapture::LogCapture() {
    _id = Log::addListener([this](const LogMessage& m) {
        std::lock_guard lock(_mutex);
        _entries.push_back({m.level, std::string(m.text), std::string(m.thread)});
    });
}

// Removal waits for the log's lock, so no write can still be calling the lambda when the members
// go.
LogCapture::~LogCapture() { Log::removeListener(_id); }

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

int LogCapture::count(std::string_view fragment) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [&](const Entry& e) {
        // An empty fragment is found in every text, so it counts all entries.
        return e.text.find(fragment) != std::string::npos;
    }));
}

std::string LogCapture::all() const {
    std::lock_guard lock(_mutex);
    std::string out;
    for (const Entry& e : _entries) out += std::string(prefix(e.level)) + e.text + "\n";
    return out;
}

std::vector<std::string> LogCapture::lines(std::string_view fragment) const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const Entry& e : _entries)
        if (e.text.find(fragment) != std::string::npos) out.push_back(e.text);
    return out;
}

std::string LogCapture::threadOf(std::string_view fragment) const {
    std::lock_guard lock(_mutex);
    for (const Entry& e : _entries)
        if (e.text.find(fragment) != std::string::npos) return e.thread;
    return {};
}

void LogCapture::clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

}  // namespace engine
