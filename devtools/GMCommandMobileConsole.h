// The developer's in-game console: a small FPS box with an "Open GM" button and, once opened,
// the full-screen "GM Command Tool" window, where a command is typed and run and the captured
// log is read, filtered by severity, a page of 20 entries at a time, newest first.
//
// The console hears every engine log line from the moment it is created, from any thread:
// lines are queued under a lock by the log listener and moved into the lists on the main
// thread at the start of each frame and before each drawing. It draws through Dear ImGui
// (devtools/GMConsoleWindows.cpp) in a window; headless, nothing is drawn and commands still
// run (the command line's --gm-exec). While a full-screen advert shows, the console draws
// nothing and takes no input: the advert covers it, as on a phone, and can be closed.
//
// A behaviour on an object kept across scene loads. The start-up shows or hides the object
// (the build setting enable_gm_tool, or --gm on the command line). "close" typed as a command
// disables the console.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devtools/GMCommand.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Brantle::GMConsole {

enum class LogInfoFilter { VERBOSE = 0, INFO = 1, WARNING = 2, ERROR = 3, EXCEPTION = 4 };
constexpr int kLogInfoFilterCount = 5;
const char* filterName(LogInfoFilter filter);  // "VERBOSE", "INFO", ...

// The engine's log severities as the console tells them apart.
enum class LogType { Error, Assert, Warning, Log, Exception };
LogType logTypeOf(engine::LogLevel level);

struct LogInfo {
    std::string logString;
    std::string logTrace;  // where the line came from: "thread main"
    LogType logType = LogType::Log;
};

// The GUI's look: text colours and the label style of the FPS box.
struct GUIStyle {
    engine::Color textColor = engine::Color::white();
};
struct GUISkin {
    float fontScale = 1.0f;
    float windowAlpha = 0.94f;
};

class GMCommandMobileConsole : public engine::Behaviour {
public:
    GMCommandMobileConsole();

    // ---- Scene values
    bool render = true;
    engine::Handle<engine::GameObject> objUIBackground;
    engine::Rect startRect{80, 40, 75, 50};  // the FPS box, window pixels
    bool allowDrag = true;
    GUISkin skin;
    float frequency = 0.5f;  // FPS sampling period, seconds
    GUIStyle style;
    int limitLog = 20;        // log entries per page

    // ---- State
    float accum = 0;
    int frames = 0;
    engine::Color color = engine::Color::white();
    std::string sFPS;
    int indexPage = 0;  // 0 = the newest page
    bool isShowLogOption = false;
    bool isShowLogFull = false;
    std::string gmCommandText = "help";
    engine::Vec2 scrollPosition{};
    LogInfoFilter logInfo = LogInfoFilter::VERBOSE;
    static inline std::unique_ptr<GMCommand> cmdInstance;
    std::map<LogInfoFilter, std::vector<LogInfo>> dicLogs;

    // The console of this run, without making one.
    static GMCommandMobileConsole* Live() { return s_live.get(); }

    bool IsshowGM() const { return isshowGM; }
    void setIsshowGM(bool show);

    // Set-up when the engine creates the console (the log listener, kept across scene loads,
    // the class-level command provider).
    void Initial();
    // Runs gmCommandText (the "Excecute Command" button).
    void Command();
    // Runs one command text as the console does: "close" closes the console, anything else
    // goes to the registry and its result is logged as a warning. Returns the result ("" for
    // "close").
    std::string RunCommandText(const std::string& text);
    // Files one log line into the list of its severity and into VERBOSE. Main thread.
    void OnLogCallback(std::string logString, std::string stackTrace, LogType type);
    void OnLogFilterChange(LogInfoFilter filter);
    // Replaces the current filter's list with an empty one.
    void ClearLogs();

    // The FPS of a sampling period and its colour: green at 30 or more, red above 10,
    // yellow at 10 and below.
    static engine::Color fpsColor(float fps);
    // Adds one frame to the accumulators; every `frequency` seconds the FPS routine reads them.
    void sampleFrame(float unscaledDelta_sec, float timeScale);
    void publishFps();

    // The pages of the current filter: how many there are (at least 1), and the entries of
    // page indexPage, newest first.
    int pageCount() const;
    std::vector<const LogInfo*> pageEntries() const;
    // An entry as the log view writes it: "<= ", the message (+ "\n" + trace when full) cut to
    // its first 1000 characters followed by "\n... (limit show)" when longer, then
    // "\n-------------------------".
    std::string entryText(const LogInfo& entry) const;
    void NextPage();
    void PreviousPage();

    // Moves the lines other threads (and this one) logged since the last call into the lists.
    void drainPendingLogs();

    static constexpr size_t kEntryLimit_chars = 1000;

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class ConsoleWindows;
    engine::Routine FPS();
    void startFpsRoutine();

    bool isshowGM = false;
    int _logListener = 0;
    engine::RoutineHandle _fpsRoutine;

    // Lines heard by the log listener, waiting for the main thread.
    struct PendingLine {
        std::string text;
        std::string thread;
        engine::LogLevel level;
    };
    std::mutex _pendingMutex;
    std::vector<PendingLine> _pending;    // under _pendingMutex
    std::vector<PendingLine> _draining;   // main thread; keeps its capacity

    static inline engine::Handle<GMCommandMobileConsole> s_live;
};

}  // namespace Brantle::GMConsole
