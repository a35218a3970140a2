// Keyboard focus; see Focus.h.
#include "ui/Focus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Canvas.h"
#include "ui/Controls.h"
#include "ui/Input.h"
#include "ui/Panel.h"
#include "ui/Toolkit.h"

namespace ui {
namespace {

// Controls on one reading row when their centres are this close in height (UI units).
constexpr float kRowTolerance = 40;
// The ring: this far outside the control, this thick (logical pixels).
constexpr float kRingGap = 10, kRingWidth = 7;
// When all slots hold live controls, remember() drops the oldest to make room.
constexpr int kHistory = 8;

// A snapshot made by collect(). The object is a plain pointer, so an entry is meant for use right
// after collecting and not for keeping across frames. Controls outside any panel get depth 0.
struct Candidate {
    engine::GameObject* object;
    engine::Vec2 centre;  // UI space
    int panelDepth;
};

// One instance serves the whole program. The handles are checked with get() before use, since a
// focused or remembered control may be gone by then.
struct State {
    engine::Handle<engine::GameObject> current;
    // The controls that held the focus before, the latest last.
    std::array<engine::Handle<engine::GameObject>, kHistory> history;
    // At -1 no wait is pending and presses count at once.
    double settledAt = -1;  // unscaled time from which presses count
    // Shared by chooseDefault(), nearest() and stepReading(). Each refills it through collect(),
    // so results of one search do not survive the next.
    std::vector<Candidate> scratch;
    bool layerAdded = false;
};

State& S() {
    static State s;
    return s;
}

// A disabled collider is treated like a missing one.
const Collider* colliderOf(const engine::GameObject& o) {
    const Collider* c = o.getComponent<Collider>();
    return c && c->isActiveAndEnabled() ? c : nullptr;
}

bool marked(const engine::GameObject& o, FocusMark::Role role) {
    const FocusMark* m = o.getComponent<FocusMark>();
    return m && m->isActiveAndEnabled() && m->role == role;
}

// Walks up from the control's nearest panel and returns the innermost one that clips, or null.
const Panel* clippingPanel(const Collider& c) {
    for (const Panel* p = c.gameObject().getComponentInParent<Panel>(); p; p = p->parentPanel())
        if (p->clips()) return p;
    return nullptr;
}

// The point to test for cover: the control's centre, or, when a list clips it, the nearest
// point of the list's visible region (the list can scroll it there).
bool testPoint(const Collider& c, engine::Vec2& point) {
    const Bounds b = c.worldBounds();
    point = {b.center().x, b.center().y};
    const Panel* clip = clippingPanel(c);
    if (!clip || clip->isVisible(engine::Vec3{point.x, point.y, 0})) return true;
    if (!c.gameObject().getComponentInParent<ScrollView>()) return false;  // clipped for good
    const Vec4 r = clip->finalClipRegion();
    const engine::Vec3 local = clip->transform().inverseTransformPoint({point.x, point.y, 0});
    // Clamps to one unit inside the edge, so the point falls within the region and not on its
    // border. With a region 400 high centred on 0, a control at y -350 is tested at -199.
    const engine::Vec3 inside{std::clamp(local.x, r.x - r.z * 0.5f + 1, r.x + r.z * 0.5f - 1),
                              std::clamp(local.y, r.y - r.w * 0.5f + 1, r.y + r.w * 0.5f - 1), 0};
    // Back to UI space, the space in which colliders and panels are asked about the point.
    const engine::Vec3 world = clip->transform().transformPoint(inside);
    point = {world.x, world.y};
    return true;
}

// Decides whether a control could be reached by a pointer: it must be active, accept focus, have a
// point that is or can be scrolled into view, and not be covered there by another panel.
bool canHold(const Collider& c) {
    const engine::GameObject& o = c.gameObject();
    if (o.isDestroyed() || !o.activeInHierarchy() || !catches(c) || !takesFocus(o) || marked(o, FocusMark::Role::Skip))
        return false;
    engine::Vec2 point;
    if (!testPoint(c, point)) return false;
    // Covered when a collider of another panel, drawn above, lies over the point.
    const Panel* own = o.getComponentInParent<Panel>();
    const auto depth = raycastDepth(c);
    // The forEach callback has no way to end the loop, so once this is set the remaining colliders
    // return at once.
    bool covered = false;
    Toolkit::colliders().forEach([&](Collider* other) {
        // Colliders of the control's own panel never cover it, whatever their depth.
        if (covered || other == &c || !other->isActiveAndEnabled() || other->gameObject().getComponentInParent<Panel>() == own)
            return;
        if (!catches(*other) || !other->contains(point)) return;
        const Panel* p = other->gameObject().getComponentInParent<Panel>();
        // A collider that its own panel clips away at this point is not seen there, so it covers
        // nothing.
        if (p && !p->isVisible(engine::Vec3{point.x, point.y, 0})) return;
        // Only a strictly greater depth covers; at equal depth the control can still hold the
        // focus.
        if (raycastDepth(*other) > depth) covered = true;
    });
    return !covered;
}

// canHold() itself loops over the colliders, so the work can grow with the square of their number.
void collect(std::vector<Candidate>& out) {
    out.clear();
    Toolkit::colliders().forEach([&](Collider* c) {
        if (!c->isActiveAndEnabled() || !canHold(*c)) return;
        const Bounds b = c->worldBounds();
        const Panel* p = c->gameObject().getComponentInParent<Panel>();
        // Stores the real centre and not the clamped test point, so list entries scrolled out of
        // view keep their true place for arrow moves and reading order.
        out.push_back({&c->gameObject(), {b.center().x, b.center().y}, p ? p->depth() : 0});
    });
}

// Rows from the top, each from the left.
bool readsBefore(const Candidate& a, const Candidate& b) {
    // With a tolerance of 40, centres at heights 300 and 270 share a row and are ordered by x; 300
    // and 250 do not, and the higher one comes first.
    if (std::fabs(a.centre.y - b.centre.y) > kRowTolerance) return a.centre.y > b.centre.y;
    return a.centre.x < b.centre.x;
}

// Keeps live entries packed at the front without duplicates. With A, B, C stored, remembering A
// again gives B, C, A.
void remember(engine::GameObject* o) {
    State& s = S();
    if (!o) return;
    auto& h = s.history;
    // Drop it from where it was, and what has gone, then put it last.
    auto end = std::remove_if(h.begin(), h.end(), [o](const auto& e) { return !e.get() || e.get() == o; });
    if (end == h.end()) {  // full: forget the oldest
        // Brings the oldest entry to the last slot, where it is cleared and overwritten below.
        std::rotate(h.begin(), h.begin() + 1, h.end());
        end = h.end() - 1;
    }
    // remove_if leaves unspecified leftovers behind the kept entries; they are cleared so that no
    // stale handle is read as history.
    std::fill(end, h.end(), engine::Handle<engine::GameObject>{});
    end->reset(o);
}

// Where the focus goes when it has none that can be seen.
engine::GameObject* chooseDefault() {
    State& s = S();
    collect(s.scratch);
    if (s.scratch.empty()) return nullptr;
    // Only controls on the deepest-numbered panel compete, so a dialog above a page takes the
    // focus even if the page was used last.
    int top = std::numeric_limits<int>::min();
    for (const Candidate& c : s.scratch) top = std::max(top, c.panelDepth);
    // Checks a remembered control against the fresh candidates. Once a dialog is gone, the most
    // recent control that qualifies on the panel now on top gets the focus back.
    const auto onTop = [&](const engine::GameObject* o) {
        return std::any_of(s.scratch.begin(), s.scratch.end(),
                           [&](const Candidate& c) { return c.object == o && c.panelDepth == top; });
    };
    for (auto it = s.history.rbegin(); it != s.history.rend(); ++it)
        if (engine::GameObject* o = it->get(); o && onTop(o)) return o;
    const Candidate* first = nullptr;
    for (const Candidate& c : s.scratch) {
        if (c.panelDepth != top) continue;
        // Reached only when the history offers nothing. A Main mark beats reading order, which
        // serves as the fallback.
        if (marked(*c.object, FocusMark::Role::Main)) return c.object;
        if (!first || readsBefore(c, *first)) first = &c;
    }
    return first ? first->object : nullptr;
}

engine::Vec2 centreOf(const engine::GameObject& o) {
    const Collider* c = colliderOf(o);
    if (!c) return {};
    const Bounds b = c->worldBounds();
    return {b.center().x, b.center().y};
}

// The nearest control in a direction (UI space, y up), favouring those in line.
engine::GameObject* nearest(engine::GameObject* from, engine::Vec2 direction) {
    State& s = S();
    collect(s.scratch);
    const engine::Vec2 origin = centreOf(*from);
    engine::GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Candidate& c : s.scratch) {
        if (c.object == from) continue;
        const engine::Vec2 d = c.centre - origin;
        // The dot product gives the distance ahead in the chosen direction, the cross product the
        // distance to the side.
        const float along = d.x * direction.x + d.y * direction.y;
        const float across = std::fabs(d.x * direction.y - d.y * direction.x);
        // Drops controls that are level with the current one or behind it.
        if (along < 1) continue;
        // Sideways distance costs double. Going up, a control at (0, 100) scores 100 and a closer
        // one at (40, 50) scores 50 + 80 = 130, so the one straight ahead wins.
        const float score = along + 2 * across;
        if (score < bestScore) bestScore = score, best = c.object;
    }
    return best;
}

engine::GameObject* stepReading(engine::GameObject* from, bool forward) {
    State& s = S();
    collect(s.scratch);
    if (s.scratch.empty()) return nullptr;
    std::sort(s.scratch.begin(), s.scratch.end(), readsBefore);
    const auto at = std::find_if(s.scratch.begin(), s.scratch.end(), [from](const Candidate& c) { return c.object == from; });
    // If the current control is no longer a candidate, stepping starts over at the first one.
    if (at == s.scratch.end()) return s.scratch.front().object;
    const long n = static_cast<long>(s.scratch.size());
    // Stepping back adds n - 1 instead of subtracting 1, which keeps the index from going
    // negative: with five controls, index 0 goes to 4.
    const long i = (at - s.scratch.begin() + (forward ? 1 : n - 1)) % n;
    return s.scratch[static_cast<size_t>(i)].object;
}

void moveTo(engine::GameObject* o) {
    // nearest() returns null when nothing lies that way, and the focus then stays where it is.
    if (!o || o == S().current.get()) return;
    Focus::set(o);
    if (ScrollView* list = o->getComponentInParent<ScrollView>())
        if (const Collider* c = colliderOf(*o)) list->scrollIntoView(c->worldBounds());
}

void drawRing() {
    if (!Focus::ringShown()) return;
    // ringShown() has just checked that there is a current control, so it can be dereferenced.
    const Collider* c = colliderOf(*Focus::current());
    if (!c) return;
    const Bounds b = c->worldBounds();
    // UI space has y pointing up and the screen has it pointing down, so the top left corner comes
    // from the smallest x and the largest y. The gap is added after the conversion and therefore
    // does not scale with the UI.
    const engine::Vec2 topLeft = uiToScreen({b.min.x, b.max.y}), bottomRight = uiToScreen({b.max.x, b.min.y});
    const float x0 = topLeft.x - kRingGap, y0 = topLeft.y - kRingGap;
    const float x1 = bottomRight.x + kRingGap, y1 = bottomRight.y + kRingGap;
    const float w = kRingWidth;
    // A dark edge under a bright one, seen on the cream panels and on the plum play field alike.
    const auto frame = [&](float grow, float width, engine::Color colour) {
        const float a = x0 - grow, b2 = y0 - grow, c2 = x1 + grow, d = y1 + grow;
        engine::Canvas::fillRect({a, b2, c2 - a, width}, colour);
        engine::Canvas::fillRect({a, d - width, c2 - a, width}, colour);
        // The side bars leave out the corners already painted by the top and bottom bars; painting
        // them twice would show in the translucent dark frame.
        engine::Canvas::fillRect({a, b2 + width, width, d - b2 - 2 * width}, colour);
        engine::Canvas::fillRect({c2 - width, b2 + width, width, d - b2 - 2 * width}, colour);
    };
    // The dark frame is 13 thick and starts 3 further out, so 3 pixels of it show on both sides of
    // the bright 7.
    frame(3, w + 6, engine::Color{0.23f, 0.11f, 0.16f, 0.9f});
    frame(0, w, engine::Color{1.0f, 0.83f, 0.28f, 1});
}

}  // namespace

engine::GameObject* Focus::current() { return S().current.get(); }

void Focus::set(engine::GameObject* control) {
    State& s = S();
    // The ring's layer is added on the first call only; a second one would draw the ring twice.
    // reset() leaves the flag set for that reason.
    if (!s.layerAdded) {
        s.layerAdded = true;
        engine::Canvas::addLayer(Toolkit::kCanvasLayerOrder + 50, drawRing);
    }
    s.current.reset(control);
    remember(control);
}

bool Focus::canHold(const engine::GameObject& control) {
    const Collider* c = colliderOf(control);
    // The ui:: qualifier is needed, since the plain name would find this member function and not
    // the collider test above.
    return c && ui::canHold(*c);
}

bool Focus::ringShown() {
    engine::GameObject* o = current();
    return o && engine::Input::keysInUse() && canHold(*o);
}

bool Focus::press() {
    engine::GameObject* o = current();
    if (!o || !canHold(*o)) return false;
    // The handlers may destroy the control, so the handle is checked again before each further
    // step. The order is press, release, the global click event, then the click itself.
    const engine::Handle<engine::GameObject> keep(o);
    sendPress(o, true);
    if (keep.get()) sendPress(o, false);
    if (keep.get() && hearsPointer(*o)) Camera::OnClick.raise(o);
    if (keep.get()) sendClick(o);
    return true;
}

// Runs in a fixed order: first make sure a usable control has the focus, then apply at most one
// move, then handle a press. press() reads the current control afresh, so a move and a confirm in
// the same frame act on the control moved to.
void Focus::update() {
    using engine::Input;
    using engine::Key;
    State& s = S();
    const double now = engine::Time::unscaledTimeAsDouble();
    // A wait is never set further ahead than kSettle_sec, so a later time can only mean that the
    // clock went back. Without this, presses would be ignored until the new clock caught up.
    if (s.settledAt > now + kSettle_sec) s.settledAt = -1;  // a clock started again (a new world)
    engine::GameObject* focused = current();
    if (!focused || !canHold(*focused)) {
        engine::GameObject* next = chooseDefault();
        if (next != focused) {
            set(next);
            // The focus has just jumped without a key move, so presses are held off briefly and
            // one meant for the previous control does not trigger the new one. Key moves do not
            // start this wait.
            s.settledAt = now + kSettle_sec;
        }
        focused = next;
    }
    if (!focused) return;
    if (Input::keyPressed(Key::Up)) moveTo(nearest(focused, {0, 1}));
    else if (Input::keyPressed(Key::Down)) moveTo(nearest(focused, {0, -1}));
    else if (Input::keyPressed(Key::Left)) moveTo(nearest(focused, {-1, 0}));
    else if (Input::keyPressed(Key::Right)) moveTo(nearest(focused, {1, 0}));
    else if (Input::keyPressed(Key::Next)) moveTo(stepReading(focused, true));
    else if (Input::keyPressed(Key::Previous)) moveTo(stepReading(focused, false));
    // A press without a position works like Confirm, except while PlayKeysPlay::any() holds.
    const bool pressed = Input::keyPressed(Key::Confirm) || (Input::pressedWithoutPosition() && !PlayKeysPlay::any());
    if (pressed && now >= s.settledAt) press();
}

void Focus::reset() {
    State& s = S();
    s.current.reset();
    for (auto& h : s.history) h.reset();
    s.settledAt = -1;
}

}  // namespace ui
