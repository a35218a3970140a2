// Pointer messages and the UI camera that routes the primary pointer to them.
//
// Each frame the UI camera finds the top-most widget with a collider under the pointer: the
// one drawn last (panel depth, then widget depth), among colliders whose point is not clipped
// away by their panel and whose widget is seen (enabled, final alpha above 0, a size). It then sends, to every enabled PointerHandler on that object:
//   onPress(true) when the pointer goes down, onPress(false) to the pressed object when it
//   goes up, onClick when it goes up over the pressed object without having travelled more
//   than the click threshold, onDrag(delta) to the pressed object while it moves, and, while
//   held, onDragOut to the object the pointer leaves and onDragOver to the one it enters.
// Only the first enabled UI camera (the event handler) routes the pointer.
#pragma once

#include <tuple>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "ui/Types.h"

namespace ui {

// Mixed into behaviours that hear pointer messages.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPress(bool pressed) {}
    virtual void onClick() {}
    virtual void onDragOver() {}
    virtual void onDragOut() {}
    virtual void onDrag(engine::Vec2 delta) {}  // UI units, y up
    // Whether the object it is on can hold the keyboard focus for it (see ui/Focus.h): a
    // control that a click works. Drag-only handlers (scrolling) say no.
    virtual bool takesFocus() const { return true; }
};

// Makes an object hit-testable: a box, by default the rectangle of the widget on the same
// object (the size and centre below when there is none or matchWidget is off).
class Collider : public engine::Behaviour {
public:
    bool matchWidget = true;
    engine::Vec2 center{};
    engine::Vec2 size{100, 100};

    // The point (UI space) lies in the box.
    bool contains(engine::Vec2 worldPoint) const;
    // The box in UI space (the smallest upright box around it).
    Bounds worldBounds() const;
    // The box in the object's own space: x0, y0, x1, y1.
    Vec4 localBox() const;

protected:
    void onEnable() override;
    void onDisable() override;
};

// The pointer's state while it is down.
struct Touch {
    engine::Handle<engine::GameObject> pressed;  // what went down under it
    engine::Handle<engine::GameObject> current;  // what it is over now
    engine::Vec2 pressPosition{};                // UI space
    engine::Vec2 position{};
    engine::Vec2 delta{};
    float travel = 0;                            // furthest distance from the press, UI units
    bool clickable = true;
};

class Camera : public engine::Behaviour {
public:
    // Raised for every click delivered to an object that hears pointer messages (just before
    // its handlers run): the game plays its tap sound from here.
    static inline engine::Event<engine::GameObject*> OnClick;
    // Whether the pointer at a screen position (logical pixels) is over an object that hears
    // pointer messages: a press there works a control rather than the play field.
    static bool overControl(engine::Vec2 screenPosition);

    // A release further than this from the press is a drag, not a click (logical pixels).
    float clickThreshold = 40;

    // The camera routing the pointer: the first enabled one.
    static Camera* eventHandler();
    // The touch in progress (pointer held), or none.
    static const Touch* currentTouch();
    // What the pointer is over now (updated every frame).
    static engine::GameObject* hoveredObject();
    // The top-most collider object at a point in UI space, or none.
    static engine::GameObject* raycast(engine::Vec2 worldPoint);
    // This frame's press works a control: it came from a source with a place on the screen
    // (never a play key) and lands on an object that hears pointer messages.
    static bool pressOnControl();
    // A mouse-wheel notch scrolls a list this far (UI units).
    float wheelStep = 160;

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;
};

// Whether an enabled handler on the object hears pointer messages (that takes the focus).
bool hearsPointer(const engine::GameObject& object);
bool takesFocus(const engine::GameObject& object);
// Whether the collider catches the pointer at all (enabled, its widget seen, a size).
bool catches(const Collider& collider);
// Draw order of what a collider's object shows: panel depth, widget depth, nesting.
std::tuple<int, int, int> raycastDepth(const Collider& collider);

// Sends a message to every enabled pointer handler on the object.
void sendPress(engine::GameObject* target, bool pressed);
void sendClick(engine::GameObject* target);
void sendDragOver(engine::GameObject* target);
void sendDragOut(engine::GameObject* target);
void sendDrag(engine::GameObject* target, engine::Vec2 delta);

}  // namespace ui
