// Interactive parts of the toolkit: buttons, pointer event lists, scroll views with their
// drag-to-scroll children and spring mover, and the play-tween trigger.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "ui/Input.h"
#include "ui/Tweener.h"
#include "ui/Types.h"

namespace ui {

class Panel;
class Widget;

// A list of callbacks run in order (the toolkit's event callback lists).
using CallbackList = std::vector<std::function<void()>>;
void runCallbacks(const CallbackList& list);

// A clickable button: runs clickCallbacks on a click while enabled, and tints its target widget while
// pressed (pressedColor) or disabled (disabledColor).
class Button : public engine::Behaviour, public PointerHandler {
public:
    CallbackList clickCallbacks;
    engine::Handle<engine::GameObject> tweenTarget;  // none: this object
    bool tint = false;
    engine::Color pressedColor{0.85f, 0.85f, 0.85f, 1};
    engine::Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    float fadeDuration = 0.15f;

    // The button whose click callbacks are running, else none.
    static Button* current;
    // Enabled, and its collider (when it has one) enabled.
    bool isEnabled() const;
    void setIsEnabled(bool on);

    void onPress(bool pressed) override;
    void onClick() override;
    void onDragOver() override;
    void onDragOut() override;

protected:
    void start() override;
    void tintTo(engine::Color c, float duration_sec);
    engine::Color _normal = engine::Color::white();
    bool _normalKnown = false;
};

// A slider or progress bar: a value 0..1 shown by its foreground widget (a filled sprite's fill
// amount, else the widget's width as a share of fullWidth).
class Slider : public engine::Behaviour {
public:
    engine::Handle<Widget> foreground;
    float fullWidth = 0;  // for a foreground that is not a filled sprite; 0: its width at start
    engine::Event<float> onChange;

    float value() const { return _value; }
    void setValue(float v);

protected:
    void start() override;
    void apply();
    float _value = 1;
};

// Pointer messages as events, for code that listens from outside the object.
class PointerEvents : public engine::Behaviour, public PointerHandler {
public:
    engine::Event<bool> pressed;
    engine::Event<> clicked;
    engine::Event<> dragOver;
    engine::Event<> dragOut;
    engine::Event<engine::Vec2> dragged;

    void onPress(bool p) override { pressed.raise(p); }
    void onClick() override { clicked.raise(); }
    void onDragOver() override { dragOver.raise(); }
    void onDragOut() override { dragOut.raise(); }
    void onDrag(engine::Vec2 d) override { dragged.raise(d); }
};

// Scrolls the clipping panel on its object by dragging: the panel moves one way and its clip
// offset the other. With restrictWithinPanel the content is kept covering the clip region
// (springing back after a drag past an end); with momentum it glides on after release.
// Runs on real time, so lists scroll while the game is paused.
class ScrollView : public engine::Behaviour, public PointerHandler {
public:
    enum class Movement { Horizontal, Vertical, Unrestricted };
    enum class DragEffect { None, Momentum, MomentumAndSpring };

    Movement movement = Movement::Vertical;
    DragEffect dragEffect = DragEffect::MomentumAndSpring;
    bool restrictWithinPanel = true;
    bool disableDragIfFits = false;
    float momentumAmount = 1;      // share of the release speed kept
    float dampenPerSecond = 4;     // the glide slows by e^-dampen per second
    float springStrength = 13;
    // Inactive widgets count in the content's bounds (a list whose off-view cells switch off
    // keeps its length).
    bool considerInactive = false;
    CallbackList onDragStarted, onDragFinished, onStoppedMoving;

    Panel* panel() const;
    // Bounds of the content in the panel's space.
    Bounds bounds() const;
    bool isDragging() const { return _pressed && _dragStarted; }
    // The content is larger than the clip region along the movement.
    bool shouldMove() const;
    engine::Vec2 velocity() const { return _velocity; }

    void press(bool pressed);
    void drag(engine::Vec2 delta);
    // Moves the content by an amount in the panel's parent space.
    void moveRelative(engine::Vec3 relative);
    // How far the content must move to cover the clip region (zero when it does).
    engine::Vec3 constrainOffset() const;
    // Brings the content back within bounds (spring, or at once); true when it had to move.
    bool restrictWithinBounds(bool instant);
    // Back to the start of the content (top for vertical, left for horizontal), at once.
    void resetPosition();
    void disableSpring();

    // Scrolls by an amount in the panel's parent space (the wheel), kept within the content.
    void scroll(engine::Vec2 relative);
    // Scrolls as little as shows the whole box (UI space), when it lies in the content.
    void scrollIntoView(const Bounds& worldBox);

    void onPress(bool p) override { press(p); }
    void onDrag(engine::Vec2 d) override { drag(d); }
    bool takesFocus() const override { return false; }

protected:
    void update() override;

private:
    engine::Vec2 axisMask(engine::Vec2 v) const;
    bool _pressed = false;
    bool _dragStarted = false;
    bool _moving = false;
    engine::Vec2 _velocity{};
    engine::Vec2 _dragSinceFrame{};
};

// Placed on the content of a scroll view (entries with colliders): passes presses and drags
// to the scroll view above it.
class DragScrollView : public engine::Behaviour, public PointerHandler {
public:
    engine::Handle<ScrollView> scrollView;  // none: the nearest one above, found at start

    void onPress(bool p) override;
    void onDrag(engine::Vec2 d) override;
    bool takesFocus() const override { return false; }

protected:
    void start() override;
    ScrollView* find();
};

// Moves a panel to a target position with a spring, shifting its clip offset the other way
// (the content scrolls, the clip stays), then disables itself.
class SpringPanel : public engine::Behaviour {
public:
    engine::Vec3 target{};
    float strength = 10;
    std::function<void()> onFinished;

    static SpringPanel* begin(engine::GameObject& panelObject, engine::Vec3 position, float strength);

protected:
    void update() override;
};

// Plays the tweeners of one group on a target object (and its descendants with
// includeChildren) when its object is clicked or pressed, or when play() is called.
class PlayTween : public engine::Behaviour, public PointerHandler {
public:
    enum class Trigger { OnClick, OnPress, OnRelease, Manual };
    enum class IfDisabled { DoNothing, EnableThenPlay };

    engine::Handle<engine::GameObject> tweenTarget;  // none: this object
    int tweenGroup = 0;
    bool includeChildren = false;
    Trigger trigger = Trigger::OnClick;
    Tweener::Direction playDirection = Tweener::Direction::Forward;
    bool resetOnPlay = false;
    IfDisabled ifDisabledOnPlay = IfDisabled::DoNothing;
    CallbackList onFinished;

    engine::GameObject* target() const;
    // The tweeners of tweenGroup on the target (and below with includeChildren).
    void getTweeners(std::vector<Tweener*>& out) const;
    void play(bool forward);

    void onClick() override { if (trigger == Trigger::OnClick) play(true); }
    void onPress(bool p) override;

private:
    engine::Subscriptions _subs;
    int _active = 0;
};

}  // namespace ui
