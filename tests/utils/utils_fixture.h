// Shared test helpers: a fresh world and clock per test, and a log listener that keeps each
// line with its level.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        engine::World::reset();
        engine::Time::reset();
    }
    // One frame's end: deferred destroys and scene loads happen.
    static void endFrame() { engine::World::get().endOfFrame(); }
};

class LevelCapture {
public:
    using Line = std::pair<engine::LogLevel, std::string>;
    LevelCapture() {
        _id = engine::Log::addListener([this](const engine::LogMessage& m) { _lines.emplace_back(m.level, std::string(m.text)); });
    }
    ~LevelCapture() { engine::Log::removeListener(_id); }
    LevelCapture(const LevelCapture&) = delete;
    LevelCapture& operator=(const LevelCapture&) = delete;

    const std::vector<Line>& lines() const { return _lines; }
    void clear() { _lines.clear(); }

private:
    int _id;
    std::vector<Line> _lines;
};
