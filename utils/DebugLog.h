// The two logging facades of the game's libraries.
//
//  - DebugLog: what the UI kit and the utilities say while being developed. A shipped build
//    discards every message; a development build (configured with -DBK_DEBUG_LOG=ON) starts
//    with it switched on, and SetEnabled switches it at run time. The value is only turned
//    into text when it will be written.
//  - Development: the switchable development log of the music, advert and service code. On at
//    start; the service start-up sets it from the build settings.
#pragma once

#include <string_view>

#include "engine/core/Log.h"
#include "utils/LogText.h"

class DebugLog {
public:
    template <class V>
    static void Log(const V& value) { write(engine::LogLevel::Info, value); }
    template <class V>
    static void LogWarning(const V& value) { write(engine::LogLevel::Warning, value); }
    template <class V>
    static void LogError(const V& value) { write(engine::LogLevel::Error, value); }

    static bool IsEnabled();
    static void SetEnabled(bool on);

private:
    template <class V>
    static void write(engine::LogLevel level, const V& value) {
        if (IsEnabled()) engine::Log::write(level, Tessaly::ToLogText(value));
    }
};

class Development {
public:
    // Writes text to the engine log at level while the switch is on.
    static void Log(std::string_view text, engine::LogLevel level = engine::LogLevel::Info);
    static void SetActiveLog(bool on);
    static bool IsActiveLog();
};
