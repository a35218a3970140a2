// A fresh world and clock for each engine test, and a helper that runs headless frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

// Runs one frame whose input phase first calls feed (presses, releases, moves), so the input
// lands in the frame exactly as a person's mouse would.
inline void runFrameWithInput(std::function<void()> feed, double dt_sec) {
    static std::function<void()> pending;
    static const int hook = engine::Engine::addHook(engine::FramePhase::Input, [] {
        if (pending) { auto f = std::move(pending); pending = nullptr; f(); }
    });
    (void)hook;
    pending = std::move(feed);
    engine::Engine::runFrame(dt_sec);
}

class EngineTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    void SetUp() override { resetEngine(); }
    void TearDown() override { resetEngine(); }
    static void resetEngine() {
        engine::World::reset();
        engine::Time::reset();
        engine::Input::reset();
    }
    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(dt);
    }
};
