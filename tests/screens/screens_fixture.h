// A fresh world for each screens test (and, for tests that save, a data folder of their own),
// the screens built from their scene data under a UI root, frame stepping by seconds, and taps
// through the real pointer path (engine input → UI camera → the button's click).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/SystemClock.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "progress/GameSave.h"
#include "scenes/screens/ScreenBuilders.h"
#include "screens/SongProfile.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/store_fixtures.h"
#include "tween/Tween.h"
#include "ui/Types.h"

class ScreensTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        engine::Log::setEchoToStderr(false);
        reset();
    }
    void TearDown() override {
        reset();
        engine::Log::setEchoToStderr(true);
    }
    static void reset() {
        engine::World::reset();
        engine::Time::reset();
        engine::Time::setTimeScale(1);
        engine::Input::reset();
        tween::Tweens::clear();
        CurrentSong::provider = nullptr;
    }

    // Builds objects as a scene builder would (awake and enable when the scope closes).
    template <class F>
    static auto build(F&& f) {
        engine::ConstructionScope scope;
        return f();
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(kFrame);
    }
    // Runs frames until `seconds` more of scaled time have passed.
    static void seconds(double s) {
        const double end = engine::Time::timeAsDouble() + s - 1e-6;
        while (engine::Time::timeAsDouble() < end) engine::Engine::runFrame(kFrame);
    }

    // Presses and releases the pointer over the object's position, each in the input phase of
    // its own frame (after the engine has cleared the previous frame's edges).
    static void tap(engine::GameObject& object) {
        const engine::Vec3 p = object.transform().position();
        const engine::Vec2 at = ui::uiToScreen({p.x, p.y});
        inputFrame([at] { engine::Input::move(at); });
        inputFrame([] { engine::Input::press(engine::PointerSource::Mouse); });
        inputFrame([] { engine::Input::release(engine::PointerSource::Mouse); });
    }
    static void inputFrame(std::function<void()> feed) { runFrameWithInput(std::move(feed), kFrame); }

    static SongProfilePtr song(const std::string& name, bool canPlay = true,
                               Quillon::Data::Difficulty d = Quillon::Data::Difficulty::Easy, int id = 0) {
        auto s = std::make_shared<SongProfile>();
        s->fileName = name;
        s->name = name;
        s->canPlay = canPlay;
        s->difficulty = d;
        s->stateID = id;
        return s;
    }

    static engine::GameObject* find(engine::GameObject* under, const std::string& path) {
        engine::GameObject* o = under;
        size_t start = 0;
        while (o && start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            engine::GameObject* next = nullptr;
            for (engine::GameObject* c : o->children())
                if (!c->isDestroyed() && c->name() == part) { next = c; break; }
            o = next;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return o;
    }
    static engine::GameObject& need(engine::GameObject* under, const std::string& path) {
        engine::GameObject* o = find(under, path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // A part is shown when it stands on the screen at full size (hidden parts wait away).
    static bool shown(engine::GameObject& o) {
        return !away(o) && o.transform().localScale().x > 0.99f;
    }
    static bool away(engine::GameObject& o) { return o.transform().localPosition().y > 2000; }
    static int liveChildren(const engine::GameObject& o) {
        int n = 0;
        for (engine::GameObject* c : o.children()) n += c->isDestroyed() ? 0 : 1;
        return n;
    }
};

// A screens test with a save of its own: a fresh data folder, the settings store and the game
// save started again, and the headless run's ids from their start.
class SavedScreensTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        engine::Paths::setDataDir(_dir.path());
        engine::SettingsStore::resetShared();
        GameSave::Unload();
        engine::SystemClock::resetHeadlessIds();
        engine::Engine::setHeadless(true);
    }
    void TearDown() override {
        ScreensTest::TearDown();
        GameSave::Unload();
        engine::SettingsStore::resetShared();
    }
    bktest::TempDir _dir;
};

// Counts raises of an event while alive.
template <class... Args>
struct EventCounter {
    template <class E>
    explicit EventCounter(E& event) : sub(event.subscribe([this](Args...) { ++count; })) {}
    int count = 0;
    engine::Subscription sub;
};
