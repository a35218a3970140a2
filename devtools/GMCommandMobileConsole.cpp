// The console's state and behaviour: set-up, the log capture, the FPS sampling, the pages of
// the log view and running commands. Drawing is in GMConsoleWindows.cpp.
#include "devtools/GMCommandMobileConsole.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "devtools/ConsoleCommands.h"
#include "devtools/GMConsoleWindows.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "sdk/ads/AdOverlay.h"

namespace Brantle::GMConsole {

const char* filterName(LogInfoFilter filter) {
    switch (filter) {
        case LogInfoFilter::VERBOSE: return "VERBOSE";
        case LogInfoFilter::INFO: return "INFO";
        case LogInfoFilter::WARNING: return "WARNING";
        case LogInfoFilter::ERROR: return "ERROR";
        case LogInfoFilter::EXCEPTION: return "EXCEPTION";
    }
    return "";
}

LogType logTypeOf(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Error: return LogType::Error;
        case engine::LogLevel::Warning: return LogType::Warning;
        default: return LogType::Log;
    }
}

GMCommandMobileConsole::GMCommandMobileConsole() {
    for (int i = 0; i < kLogInfoFilterCount; ++i) dicLogs[static_cast<LogInfoFilter>(i)] = {};
}

// ---------------------------------------------------------------------------------------
// Set-up and lifecycle
// ---------------------------------------------------------------------------------------

void GMCommandMobileConsole::Initial() {
    if (_logListener == 0) {
        // Called under the log's lock on the thread that logged: queue the line, nothing more.
        _logListener = engine::Log::addListener([this](const engine::LogMessage& m) {
            std::lock_guard lock(_pendingMutex);
            _pending.push_back({std::string(m.text), std::string(m.thread), m.level});
        });
    }
    engine::SceneManager::dontDestroyOnLoad(&gameObject());
    if (!cmdInstance) cmdInstance = std::make_unique<GMCommand>();
    ConsoleCommands::AddCommandProvider(cmdInstance.get());
}

void GMCommandMobileConsole::awake() {
    if (!s_live) s_live.reset(this);
    Initial();
}

void GMCommandMobileConsole::start() { startFpsRoutine(); }

// The FPS routine stops whenever the object is hidden (the start-up hides the console before
// it may show it again): it starts again each time the console comes back.
void GMCommandMobileConsole::onEnable() {
    if (_fpsRoutine.running()) return;
    accum = 0;
    frames = 0;
    startFpsRoutine();
}

void GMCommandMobileConsole::startFpsRoutine() { _fpsRoutine = startRoutine(FPS()); }

void GMCommandMobileConsole::onDisable() {
    if (engine::GameObject* background = objUIBackground.get()) background->setActive(false);
}

void GMCommandMobileConsole::onDestroy() {
    if (_logListener) engine::Log::removeListener(_logListener);
    _logListener = 0;
    ConsoleWindows::forget(*this);
    if (s_live.get() == this) s_live.reset();
}

void GMCommandMobileConsole::update() {
    sampleFrame(engine::Time::unscaledDeltaTime(), engine::Time::timeScale());
    drainPendingLogs();
}

void GMCommandMobileConsole::lateUpdate() {
    if (!render) return;
    drainPendingLogs();
    // A full-screen advert covers the whole game, the console too (as an advert network's own
    // screen does on a phone): it is seen and closed, and the console comes back after it.
    if (sdk::ads::AdOverlay::isOpen()) return;
    ConsoleWindows::build(*this);
}

void GMCommandMobileConsole::setIsshowGM(bool show) {
    isshowGM = show;
    if (engine::GameObject* background = objUIBackground.get()) background->setActive(show);
}

// ---------------------------------------------------------------------------------------
// FPS
// ---------------------------------------------------------------------------------------

engine::Color GMCommandMobileConsole::fpsColor(float fps) {
    constexpr engine::Color green{0, 1, 0, 1}, red{1, 0, 0, 1}, yellow{1, 0.92f, 0.016f, 1};
    if (fps >= 30) return green;
    return fps > 10 ? red : yellow;
}

// The frame rate of a frame is the time scale over the scaled frame time, which is one over the
// unscaled frame time whenever the game runs; a paused game (time scale 0) still has a frame
// rate, so the unscaled time is used directly.
void GMCommandMobileConsole::sampleFrame(float unscaledDelta_sec, float timeScale) {
    (void)timeScale;
    if (!(unscaledDelta_sec > 0)) return;
    accum += 1.0f / unscaledDelta_sec;
    frames += 1;
}

void GMCommandMobileConsole::publishFps() {
    if (frames > 0) {
        const float fps = accum / static_cast<float>(frames);
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(fps));
        sFPS.assign(text);  // a short text: no allocation
        color = fpsColor(fps);
    }
    accum = 0;
    frames = 0;
}

engine::Routine GMCommandMobileConsole::FPS() {
    for (;;) {
        co_await engine::waitRealSeconds(frequency > 0 ? frequency : 0.5f);
        publishFps();
    }
}

// ---------------------------------------------------------------------------------------
// The log
// ---------------------------------------------------------------------------------------

void GMCommandMobileConsole::drainPendingLogs() {
    {
        std::lock_guard lock(_pendingMutex);
        if (_pending.empty()) return;
        std::swap(_pending, _draining);
    }
    for (PendingLine& line : _draining)
        OnLogCallback(std::move(line.text), "thread " + line.thread, logTypeOf(line.level));
    _draining.clear();
}

void GMCommandMobileConsole::OnLogCallback(std::string logString, std::string stackTrace, LogType type) {
    LogInfoFilter filter = LogInfoFilter::INFO;
    switch (type) {
        case LogType::Error: filter = LogInfoFilter::ERROR; break;
        case LogType::Exception: filter = LogInfoFilter::EXCEPTION; break;
        case LogType::Warning: filter = LogInfoFilter::WARNING; break;
        case LogType::Log:
        case LogType::Assert: filter = LogInfoFilter::INFO; break;
    }
    dicLogs[filter].push_back({logString, stackTrace, type});
    dicLogs[LogInfoFilter::VERBOSE].push_back({std::move(logString), std::move(stackTrace), type});
}

void GMCommandMobileConsole::OnLogFilterChange(LogInfoFilter filter) {
    if (filter == logInfo) return;
    indexPage = 0;
    logInfo = filter;
    isShowLogOption = false;
    scrollPosition = {0, 0};
}

void GMCommandMobileConsole::ClearLogs() {
    dicLogs[logInfo] = std::vector<LogInfo>();
    indexPage = 0;
}

int GMCommandMobileConsole::pageCount() const {
    const auto it = dicLogs.find(logInfo);
    const size_t size = it == dicLogs.end() ? 0 : it->second.size();
    const size_t perPage = static_cast<size_t>(std::max(1, limitLog));
    return std::max<int>(1, static_cast<int>((size + perPage - 1) / perPage));
}

std::vector<const LogInfo*> GMCommandMobileConsole::pageEntries() const {
    std::vector<const LogInfo*> out;
    const auto it = dicLogs.find(logInfo);
    if (it == dicLogs.end()) return out;
    const std::vector<LogInfo>& list = it->second;
    const size_t perPage = static_cast<size_t>(std::max(1, limitLog));
    const size_t page = static_cast<size_t>(std::clamp(indexPage, 0, pageCount() - 1));
    const size_t skipped = page * perPage;  // newer entries on earlier pages
    for (size_t k = skipped; k < list.size() && k < skipped + perPage; ++k) out.push_back(&list[list.size() - 1 - k]);
    return out;
}

namespace {

// Byte length of the first `chars` characters of UTF-8 text (a cut never splits a character).
size_t utf8Prefix(std::string_view text, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < chars; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

std::string GMCommandMobileConsole::entryText(const LogInfo& entry) const {
    std::string body = entry.logString;
    if (isShowLogFull) body += "\n" + entry.logTrace;
    if (const size_t cut = utf8Prefix(body, kEntryLimit_chars); cut < body.size()) {
        body.resize(cut);
        body += "\n... (limit show)";
    }
    return "<= " + body + "\n-------------------------";
}

void GMCommandMobileConsole::NextPage() { indexPage = std::min(indexPage + 1, pageCount() - 1); }
void GMCommandMobileConsole::PreviousPage() { indexPage = std::max(indexPage - 1, 0); }

// ---------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------

void GMCommandMobileConsole::Command() { RunCommandText(gmCommandText); }

std::string GMCommandMobileConsole::RunCommandText(const std::string& text) {
    if (text.empty()) engine::Log::info("Input command are empty");
    std::string trimmed(detail::trim(text));
    if (detail::equalsNoCase(trimmed, "close")) {
        setEnabled(false);
        return {};
    }
    std::string result = ConsoleCommands::ExecuteCommand(text);
    engine::Log::warning(result);
    return result;
}

}  // namespace Brantle::GMConsole
