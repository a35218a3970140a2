// Hit testing and pointer message routing.
#include "ui/Input.h"

#include <cmath>
#include <tuple>

#include "engine/input/Input.h"
#include "ui/Controls.h"
#include "ui/Focus.h"
#include "ui/Panel.h"
#include "ui/Toolkit.h"
#include "ui/Widget.h"

namespace ui {
namespace {

// Turns the primary pointer into messages for the handlers on the object under it. Each frame the
// routing camera casts the pointer's UI position against the registered colliders, keeps the
// top-most hit, and compares it with the touch in progress to decide on press, drag, over, out,
// release and click. The messages go out through one send helper, which delivers them to the
// enabled handlers on the target object alone, not on its parents. Cameras share a single state,
// so a touch belongs to the UI as a whole rather than to the camera that began it.
struct CameraState {
    Registry<Camera> cameras;
    Touch touch;
    bool touching = false;
    engine::Handle<engine::GameObject> hovered;
    std::vector<PointerHandler*> scratch;
    int sending = 0;
};

CameraState& CS() {
    static CameraState s;
    return s;
}

template <class F>
void send(engine::GameObject* target, F&& message) {
    // A null target is accepted, so callers can pass a raycast miss or an empty handle straight
    // in.
    if (!target || target->isDestroyed() || !target->activeInHierarchy()) return;
    CameraState& s = CS();
    std::vector<PointerHandler*> local;
    // The outermost send reuses the shared vector. A nested one fills its own, because clearing
    // the shared vector would pull the list from under the loop still walking it.
    std::vector<PointerHandler*>& list = s.sending == 0 ? s.scratch : local;  // a handler may send again
    ++s.sending;
    list.clear();
    for (const auto& c : target->components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get())) list.push_back(h);
    for (PointerHandler* h : list) {
        // Enabled state is tested at delivery, not when the list is built, so a handler switched
        // off by an earlier one in the same send is skipped.
        auto* b = dynamic_cast<engine::Behaviour*>(h);
        if (b && b->isActiveAndEnabled()) message(*h);
    }
    --s.sending;
}

void maxWidgetDepth(const engine::GameObject& o, int& depth, bool& any) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
        if (const auto* w = dynamic_cast<const Widget*>(c.get()); w && w->isActiveAndEnabled()) {
            // The first widget found sets the depth outright, so negative depths survive: widgets
            // at -5 and -2 give -2, not 0.
            depth = any ? std::max(depth, w->depth()) : w->depth();
            any = true;
        }
    for (const engine::GameObject* child : o.children()) maxWidgetDepth(*child, depth, any);
}

template <class F>
bool anyHandler(const engine::GameObject& o, F&& test) {
    for (const auto& c : o.components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get()))
            if (auto* b = dynamic_cast<engine::Behaviour*>(h); b && b->isActiveAndEnabled() && test(*h)) return true;
    return false;
}

}  // namespace

bool hearsPointer(const engine::GameObject& o) {
    return anyHandler(o, [](const PointerHandler&) { return true; });
}

bool takesFocus(const engine::GameObject& o) {
    return anyHandler(o, [](const PointerHandler& h) { return h.takesFocus(); });
}

// A collider on a widget that is not seen (faded out, collapsed to no size) catches nothing.
bool catches(const Collider& c) {
    const engine::Vec3 s = c.transform().lossyScale();
    // A collapsed axis is tested before the widget, so it also rules out colliders that have none.
    if (std::fabs(s.x) < 1e-6f || std::fabs(s.y) < 1e-6f) return false;
    const Widget* w = c.gameObject().getComponent<Widget>();
    return !w || (w->isActiveAndEnabled() && w->finalAlpha() > 0.001f);
}

// Tuples compare left to right, so the panel decides first: (10, 0, 3) lies above (2, 50, 9). An
// object without its own widget takes the highest depth among the active widgets below it, or 0 if
// there are none.
std::tuple<int, int, int> raycastDepth(const Collider& c) {
    const engine::GameObject& o = c.gameObject();
    const Widget* w = o.getComponent<Widget>();
    int depth = 0;
    if (w) {
        depth = w->depth();
    } else {
        bool any = false;
        maxWidgetDepth(o, depth, any);
    }
    const Panel* p = o.getComponentInParent<Panel>();
    int nesting = 0;
    for (const engine::GameObject* up = o.parent(); up; up = up->parent()) ++nesting;
    return {p ? p->depth() : 0, depth, nesting};
}

// ---- collider ----

Vec4 Collider::localBox() const {
    if (const Widget* w = matchWidget ? gameObject().getComponent<Widget>() : nullptr) return w->localRect();
    return {center.x - size.x * 0.5f, center.y - size.y * 0.5f, center.x + size.x * 0.5f, center.y + size.y * 0.5f};
}

bool Collider::contains(engine::Vec2 worldPoint) const {
    // The point is given the collider's own z, since a pointer position has only x and y. Testing
    // in local space lets moved, scaled and turned boxes share one comparison, edges included.
    const engine::Vec3 local = transform().inverseTransformPoint({worldPoint.x, worldPoint.y, transform().position().z});
    const Vec4 r = localBox();
    const float x0 = r.x, y0 = r.y, x1 = r.z, y1 = r.w;
    return local.x >= x0 && local.x <= x1 && local.y >= y0 && local.y <= y1;
}

Bounds Collider::worldBounds() const {
    const Vec4 r = localBox();
    const float x0 = r.x, y0 = r.y, x1 = r.z, y1 = r.w;
    Bounds b;
    // All four corners are needed because the object may be turned: a 100 by 100 box turned 45
    // degrees gives bounds about 141 wide.
    for (const engine::Vec3 corner : {engine::Vec3{x0, y0, 0}, engine::Vec3{x1, y0, 0}, engine::Vec3{x0, y1, 0},
                                      engine::Vec3{x1, y1, 0}})
        b.encapsulate(transform().transformPoint(corner));
    return b;
}

void Collider::onEnable() { Toolkit::registerCollider(this); }
void Collider::onDisable() { Toolkit::unregisterCollider(this); }

// ---- camera ----

Camera* Camera::eventHandler() {
    for (Camera* c : CS().cameras.items())
        if (c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

const Touch* Camera::currentTouch() { return CS().touching ? &CS().touch : nullptr; }

engine::GameObject* Camera::hoveredObject() { return CS().hovered.get(); }

engine::GameObject* Camera::raycast(engine::Vec2 p) {
    engine::GameObject* best = nullptr;
    std::tuple<int, int, int> bestDepth{};
    Toolkit::colliders().forEach([&](Collider* c) {
        if (!c->isActiveAndEnabled() || !catches(*c) || !c->contains(p)) return;
        const Panel* panel = c->gameObject().getComponentInParent<Panel>();
        if (panel && !panel->isVisible(engine::Vec3{p.x, p.y, 0})) return;
        const auto d = raycastDepth(*c);
        // The test for no hit yet is needed because bestDepth starts at (0, 0, 0), which would
        // reject a first collider on a panel of depth -1.
        if (!best || d >= bestDepth) {  // ties: the one registered later is on top
            best = &c->gameObject();
            bestDepth = d;
        }
    });
    return best;
}

bool Camera::overControl(engine::Vec2 screenPosition) {
    const engine::GameObject* hit = raycast(screenToUi(screenPosition));
    // Only the top-most hit counts: a collider without handlers lying over a button makes this
    // false.
    return hit && hearsPointer(*hit);
}

bool Camera::pressOnControl() {
    return engine::Input::pointerDownAtPosition() && overControl(engine::Input::pointerPosition());
}

void Camera::onEnable() { Toolkit::ensureInstalled(); CS().cameras.add(this); }

void Camera::onDisable() {
    CS().cameras.remove(this);
    // This camera has already left the list, so the touch is dropped only when no other enabled
    // camera can carry it on.
    if (!eventHandler()) CS().touching = false;
}

void Camera::update() {
    if (eventHandler() != this) return;
    CameraState& s = CS();
    const engine::Vec2 pos = screenToUi(engine::Input::pointerPosition());
    engine::GameObject* hit = raycast(pos);
    s.hovered.reset(hit);

    // A play key or a pad presses no control by where the mouse rests: the focus handles it.
    if (engine::Input::pointerDownAtPosition()) {
        s.touching = true;
        // A fresh Touch clears the travel and the clickable flag left by the previous press.
        s.touch = Touch{};
        s.touch.pressed.reset(hit);
        s.touch.current.reset(hit);
        s.touch.pressPosition = s.touch.position = pos;
        sendPress(hit, true);
    } else if (s.touching && engine::Input::pointerHeld()) {
        Touch& t = s.touch;
        // The delta must be taken before position is overwritten.
        t.delta = pos - t.position;
        t.position = pos;
        // Travel keeps the furthest distance, not the present one: with a threshold of 40, moving
        // 60 away and coming back to 5 still leaves 60, so the release is no click.
        t.travel = std::max(t.travel, engine::Vec2::distance(pos, t.pressPosition));
        if (t.travel > clickThreshold) t.clickable = false;
        if (t.delta.x != 0 || t.delta.y != 0) sendDrag(t.pressed.get(), t.delta);
        if (hit != t.current.get()) {
            sendDragOut(t.current.get());
            t.current.reset(hit);
            sendDragOver(hit);
        }
    }
    // Tested apart from the branches above, so a press and release arriving in the same frame
    // still gives both messages. The pressed object hears the release first, then OnClick is
    // raised, then its handlers get the click.
    if (engine::Input::pointerUp() && s.touching) {
        Touch& t = s.touch;
        engine::GameObject* pressed = t.pressed.get();
        sendPress(pressed, false);
        if (pressed && t.clickable && hit == pressed) {
            if (hearsPointer(*pressed)) OnClick.raise(pressed);
            sendClick(pressed);
        }
        s.touching = false;
    }
    // The wheel is ignored during a touch, so it cannot scroll a list while the pointer is
    // dragging.
    if (const engine::Vec2 wheel = engine::Input::wheel(); wheel.y != 0 && !s.touching) {
        // The list under the mouse scrolls.
        if (ScrollView* list = hit ? hit->getComponentInParent<ScrollView>() : nullptr)
            list->scroll({0, -wheel.y * wheelStep});
    }
    // Runs after the pointer messages, so focus is worked out from the screen as this frame's
    // clicks left it.
    Focus::update();
}

void sendPress(engine::GameObject* target, bool pressed) { send(target, [&](PointerHandler& h) { h.onPress(pressed); }); }
void sendClick(engine::GameObject* target) { send(target, [](PointerHandler& h) { h.onClick(); }); }
void sendDragOver(engine::GameObject* target) { send(target, [](PointerHandler& h) { h.onDragOver(); }); }
void sendDragOut(engine::GameObject* target) { send(target, [](PointerHandler& h) { h.onDragOut(); }); }
void sendDrag(engine::GameObject* target, engine::Vec2 delta) { send(target, [&](PointerHandler& h) { h.onDrag(delta); }); }

}  // namespace ui
