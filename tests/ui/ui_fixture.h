// A fresh engine with a UI root (panel + camera) for each UI test, frame helpers, pointer
// helpers in UI space, and a small SVG atlas written to a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "tests/engine/engine_fixture.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "tween/Tween.h"
#include "ui/Input.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "ui/Widget.h"

class UiTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        reset();
        rootObject = engine::GameObject::create("UI Root");
        root = rootObject->addComponent<ui::Root>();
        rootObject->addComponent<ui::Camera>();
    }
    void TearDown() override { reset(); }
    static void reset() {
        engine::World::reset();
        engine::Time::reset();
        engine::Time::setTimeScale(1);
        engine::Input::reset();
        tween::Tweens::clear();
    }
    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(dt);
    }
    static engine::Vec2 toScreen(engine::Vec2 ui) { return ui::uiToScreen(ui); }
    // The pointer, in UI space, during the next frame (applied in the frame's input phase,
    // after the engine clears the previous frame's edges).
    static void pointerDown(engine::Vec2 at) {
        inputFrame([at] { engine::Input::move(toScreen(at)); engine::Input::press(engine::PointerSource::Mouse); });
    }
    static void pointerMove(engine::Vec2 at) {
        inputFrame([at] { engine::Input::move(toScreen(at)); });
    }
    static void pointerUp(engine::Vec2 at) {
        inputFrame([at] { engine::Input::move(toScreen(at)); engine::Input::release(engine::PointerSource::Mouse); });
    }
    static void inputFrame(std::function<void()> feed) { runFrameWithInput(std::move(feed), kFrame); }

    template <class W = ui::Quad>
    W* widget(const std::string& name, engine::GameObject* parent, engine::Vec3 pos, float w, float h, int depth = 0) {
        engine::GameObject* o = engine::GameObject::create(name, parent ? parent : rootObject);
        o->transform().setLocalPosition(pos);
        W* wd = o->addComponent<W>();
        wd->setSize(w, h);
        wd->setDepth(depth);
        return wd;
    }

    // An atlas of a 64 × 64 SVG with two sprites, rasterised at 64 × 64.
    static ui::Atlas* testAtlas() {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bk_ui_test";
        std::filesystem::create_directories(dir);
        const std::filesystem::path svg = dir / "atlas.svg";
        if (!std::filesystem::exists(svg)) {
            std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                                  "<rect x='0' y='0' width='32' height='32' fill='#ff0000'/>"
                                  "<rect x='32' y='0' width='32' height='32' fill='#00ff00'/></svg>";
        }
        if (ui::Atlas* a = ui::Atlas::find("test")) return a;
        ui::Atlas* a = ui::Atlas::create("test", svg.string(), 64, 64);
        a->add({"red", 0, 0, 32, 32, 8, 8, 8, 8});
        a->add({"green", 32, 0, 32, 32});
        return a;
    }

    engine::GameObject* rootObject = nullptr;
    ui::Root* root = nullptr;
};
