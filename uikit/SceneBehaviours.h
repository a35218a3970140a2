// Small behaviours the scenes attach to objects:
//
//   ScaleWithResolution   scales its object down on screens narrower than a reference shape:
//                         s = clamp((width / height) / (reference width / height), 0, 1); the
//                         UI hears the resize one frame after the size changed
//   AutoRotate            turns steadily about z while active (a spinner)
//   RotateBy              turns by Euler degrees per second
//   Follow                stays on another object's position
//   MoveToTag             starts on the position of the object carrying a tag
//   PanelOffset           keeps a panel's depth at another panel's depth plus an offset
//   DontDestoryObj        keeps its object across scene loads
//   DisableCameraIfNotFirstCamera  switches its UI camera off when another one already routes
//                         the pointer (the first UI camera of the loaded scenes stays)
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace ui {
class Panel;
}

class ScaleWithResolution : public engine::Behaviour {
public:
    engine::Vec2 v2_orgResolution{640, 960};
    engine::Vec2 v2_screen{0, 0};  // the screen size last scaled for
    bool b_resized = false;

    // The scale for a screen size against the reference (clamped to 0..1).
    static float scaleFor(engine::Vec2 screen, engine::Vec2 reference);
    void onScreenResize();

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void apply();
    engine::Subscription _sceneLoaded;
};

class AutoRotate : public engine::Behaviour {
public:
    float rotateSpeed = 10;  // degrees per second
    bool autoActive = false;

    void activeLoading(bool on) { _isActive = on; }
    bool isActive() const { return _isActive; }

protected:
    void start() override;
    void update() override;

private:
    bool _isActive = false;
};

class RotateBy : public engine::Behaviour {
public:
    engine::Vec3 euler{};  // degrees per second

protected:
    void update() override;
};

class Follow : public engine::Behaviour {
public:
    engine::Handle<engine::GameObject> trans;

protected:
    void update() override;
};

class MoveToTag : public engine::Behaviour {
public:
    std::string s_tag;

protected:
    void start() override;
};

class PanelOffset : public engine::Behaviour {
public:
    engine::Handle<ui::Panel> targetPanel;
    engine::Handle<ui::Panel> panel;  // none: the panel on this object, found when created
    int i_offset = 0;

protected:
    void awake() override;
    void update() override;
};

class DontDestoryObj : public engine::Behaviour {
protected:
    void awake() override;
};

class DisableCameraIfNotFirstCamera : public engine::Behaviour {
protected:
    void awake() override;
};
