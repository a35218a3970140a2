// The engine log: three levels, written to stderr and handed to every subscriber
// (the GM console, tests). Safe from any thread: every line is written whole under one lock,
// so lines from the main thread and from worker threads (the outside services complete on
// their own threads) come out in the order they were written, each naming its thread:
//
//     [info] [main] GameInitialManager->GameInitialManager:InitialService
//     [info] [cloud-sdk] Quillon InitializeFirebase
//
// The main thread is the one that started the program; a thread may name itself with
// setThreadName; any other thread is "worker-N", numbered in the order threads first log.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogMessage {
    LogLevel level;
    std::string_view text;
    std::string_view thread;  // "main", "cloud-sdk", "worker-2", ...
};

class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;

    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // Returns an id for removeListener. Listeners are called under the log's lock, in the
    // order they were added, on the thread that wrote the line (so a listener that draws must
    // hand the line over to the main thread itself); they must not log themselves.
    static int addListener(Listener listener);
    static void removeListener(int id);

    // Silences stderr (listeners still hear everything); tests and benchmarks use it.
    static void setEchoToStderr(bool on);

    // Names the calling thread in its lines from now on (keep it short).
    static void setThreadName(std::string name);
    // The calling thread's name as it appears in its lines.
    static std::string_view threadName();
    static bool onMainThread();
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
    // Every line as "[level] text\n", in order.
    std::string all() const;
    // The texts of the lines containing fragment, in order.
    std::vector<std::string> lines(std::string_view fragment = {}) const;
    // The thread of the first line containing fragment, or "".
    std::string threadOf(std::string_view fragment) const;
    void clear();

private:
    struct Entry { LogLevel level; std::string text; std::string thread; };
    int _id;
    std::vector<Entry> _entries;
    mutable std::mutex _mutex;
};

}  // namespace engine
