// The engine log: three levels, written to stderr and handed to every subscriber
// (the GM console, tests). Main-thread and worker-thread safe.
#pragma once

#include <functional>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogMessage {
    LogLevel level;
    std::string_view text;
};

class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;

    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // Returns an id for removeListener. Listeners are called under the log's lock, in the
    // order they were added; they must not log themselves.
    static int addListener(Listener listener);
    static void removeListener(int id);

    // Silences stderr (listeners still hear everything); tests and benchmarks use it.
    static void setEchoToStderr(bool on);
};

// Collects every message while alive; tests use it to assert on log lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(std::string_view fragment) const;
    int count(std::string_view fragment) const;
    std::string all() const;
    void clear();

private:
    struct Entry { LogLevel level; std::string text; };
    int _id;
    std::vector<Entry> _entries;
    mutable std::mutex _mutex;
};

}  // namespace engine
