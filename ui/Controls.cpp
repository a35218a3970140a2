// Buttons, scroll views, spring panels and the play-tween trigger.
#include "ui/Controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "ui/Layout.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "ui/Tweeners.h"
#include "ui/Widget.h"

namespace ui {

// Turns presses, drags, wheel moves and clicks into tints, slider fills, scrolling and tween
// plays. In a scroll view, press() and drag() move the content, update() measures the drag speed
// and lets the content glide after release, and restrictWithinBounds() corrects an overshoot at
// once or hands it to a SpringPanel. Both movers change the panel's position and its clip offset
// by opposite amounts; changing one alone would shift the visible window. They also write the same
// position, so code that moves the content directly switches the spring off first.
void runCallbacks(const CallbackList& list) {
    // Calling an empty std::function throws, so empty entries are skipped.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) list[i]();
}

// ---- button ----

Button* Button::current = nullptr;

// A button without a collider counts as enabled for as long as its object and component are
// active.
bool Button::isEnabled() const {
    if (!isActiveAndEnabled()) return false;
    const Collider* c = gameObject().getComponent<Collider>();
    return !c || c->enabled();
}

void Button::setIsEnabled(bool on) {
    if (Collider* c = gameObject().getComponent<Collider>()) c->setEnabled(on);
    // Before start() has read the resting colour there is nothing to fade back to, so no tint is
    // begun here; start() applies the disabled colour itself.
    if (tint && _normalKnown) tintTo(on ? _normal : disabledColor, fadeDuration);
}

// The widget's colour is read once, as the colour to return to. If the target has no widget,
// _normalKnown stays false and the press and drag handlers never tint.
void Button::start() {
    engine::GameObject* t = tweenTarget ? tweenTarget.get() : &gameObject();
    if (const Widget* w = t->getComponent<Widget>()) {
        _normal = w->color();
        _normalKnown = true;
    }
    if (tint && !isEnabled()) tintTo(disabledColor, 0);
}

void Button::tintTo(engine::Color c, float duration_sec) {
    if (!tint) return;
    engine::GameObject* t = tweenTarget ? tweenTarget.get() : &gameObject();
    if (t) TweenColor::begin(*t, duration_sec, c);
}

// A button disabled while held ignores the release, so its disabled colour is not overwritten by
// the normal one.
void Button::onPress(bool pressed) {
    if (isEnabled() && _normalKnown) tintTo(pressed ? pressedColor : _normal, fadeDuration);
}

void Button::onDragOver() {
    if (isEnabled() && _normalKnown) tintTo(pressedColor, fadeDuration);
}

void Button::onDragOut() {
    if (isEnabled() && _normalKnown) tintTo(_normal, fadeDuration);
}

void Button::onClick() {
    // A click sent from inside a click callback is dropped, for this button and any other, because
    // current is shared by all buttons.
    if (current || !isEnabled()) return;
    current = this;
    runCallbacks(clickCallbacks);
    current = nullptr;
}

// ---- slider ----

void Slider::setValue(float v) {
    // Clamping comes before the comparison, so pushing past a limit raises no event: at 1,
    // setValue(1.7) becomes 1 and returns.
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == _value) return;
    _value = v;
    // The widget is updated before the event, so listeners already see the new width or fill.
    apply();
    onChange.raise(v);
}

void Slider::start() {
    // The full width has to be taken before apply() narrows the widget.
    if (Widget* w = foreground.get(); w && fullWidth <= 0) fullWidth = w->width();
    apply();
}

void Slider::apply() {
    Widget* w = foreground.get();
    if (!w) return;
    if (auto* s = dynamic_cast<Sprite*>(w); s && s->type == Sprite::Type::Filled) {
        s->setFillAmount(_value);
        return;
    }
    // Covers a setValue() that comes before start(). Widths are always worked out from the stored
    // full width, so shrinking does not add up: 200 wide at 0.25 gives 50, and back at 1 gives
    // 200.
    if (fullWidth <= 0) fullWidth = w->width();
    w->setWidth(fullWidth * _value);
}

// ---- scroll view ----

Panel* ScrollView::panel() const { return gameObject().getComponent<Panel>(); }

Bounds ScrollView::bounds() const { return relativeWidgetBounds(transform(), transform(), considerInactive); }

engine::Vec2 ScrollView::axisMask(engine::Vec2 v) const {
    if (movement == Movement::Horizontal) v.y = 0;
    if (movement == Movement::Vertical) v.x = 0;
    return v;
}

bool ScrollView::shouldMove() const {
    if (!disableDragIfFits) return true;
    const Panel* p = panel();
    if (!p) return false;
    const Bounds b = bounds();
    // The clip region holds its centre in x and y and its size in z and w. The half unit of slack
    // below lets content 400.3 wide count as fitting a region of 400.
    const Vec4 clip = p->finalClipRegion();
    const bool h = b.valid && b.size().x > clip.z + 0.5f;
    const bool v = b.valid && b.size().y > clip.w + 0.5f;
    if (movement == Movement::Horizontal) return h;
    if (movement == Movement::Vertical) return v;
    return h || v;
}

// Returns zero when there is no panel, no clipping or no content. Example for a vertical view: the
// clip's top is at 200 and taller content ends at 50, so dy is -150 and the result is +150, which
// lifts the content to the edge.
engine::Vec3 ScrollView::constrainOffset() const {
    const Panel* p = panel();
    if (!p || !p->clips()) return {};
    const Bounds b = bounds();
    if (!b.valid) return {};
    const Vec4 c = p->finalClipRegion();
    const float cx0 = c.x - c.z * 0.5f, cx1 = c.x + c.z * 0.5f, cy0 = c.y - c.w * 0.5f, cy1 = c.y + c.w * 0.5f;
    // How far the clip region must move (in the panel's space) to lie within the content.
    float dx = 0, dy = 0;
    if (b.size().x <= c.z) dx = b.min.x - cx0;  // fits: left-aligned
    else if (cx0 < b.min.x) dx = b.min.x - cx0;
    else if (cx1 > b.max.x) dx = b.max.x - cx1;
    if (b.size().y <= c.w) dy = b.max.y - cy1;  // fits: top-aligned
    else if (cy1 > b.max.y) dy = b.max.y - cy1;
    else if (cy0 < b.min.y) dy = b.min.y - cy0;
    // The locked axis is dropped, so a vertical view never corrects a sideways misfit.
    const engine::Vec2 m = axisMask({dx, dy});
    return {-m.x, -m.y, 0};  // the content moves the other way
}

// Moving the panel by y +30 takes its clip offset down by 30, so the content moves while the
// window stays where it was.
void ScrollView::moveRelative(engine::Vec3 relative) {
    Panel* p = panel();
    if (!p) return;
    transform().setLocalPosition(transform().localPosition() + relative);
    const engine::Vec2 off = p->clipOffset();
    p->setClipOffset({off.x - relative.x, off.y - relative.y});
}

bool ScrollView::restrictWithinBounds(bool instant) {
    if (!panel()) return false;
    const engine::Vec3 off = constrainOffset();
    // Offsets this small are rounding noise; treating them as an overshoot would restart the
    // spring or kill a glide for nothing.
    if (std::fabs(off.x) < 0.001f && std::fabs(off.y) < 0.001f) return false;
    if (!instant && dragEffect == DragEffect::MomentumAndSpring) {
        // The target is an absolute position fixed now. Later moves do not shift it, which is why
        // press(), scroll() and the others disable the spring first.
        SpringPanel::begin(gameObject(), transform().localPosition() + off, springStrength);
    } else {
        moveRelative(off);
        _velocity = {};
    }
    return true;
}

// Unlike constrainOffset(), this lines up the start edges even when the content is already within
// bounds. The spring and the glide stop even if there is no panel or content to align.
void ScrollView::resetPosition() {
    disableSpring();
    _velocity = {};
    // The content's start edges (top, left) meet the clip region's.
    const Panel* p = panel();
    const Bounds b = bounds();
    if (!p || !b.valid) return;
    const Vec4 c = p->finalClipRegion();
    const float dx = b.min.x - (c.x - c.z * 0.5f), dy = b.max.y - (c.y + c.w * 0.5f);
    const engine::Vec2 m = axisMask({dx, dy});
    moveRelative({-m.x, -m.y, 0});
}

// The component stays on the object for SpringPanel::begin() to reuse, and its onFinished does not
// run.
void ScrollView::disableSpring() {
    if (SpringPanel* s = gameObject().getComponent<SpringPanel>()) s->setEnabled(false);
}

void ScrollView::press(bool pressed) {
    if (!isActiveAndEnabled()) return;
    if (pressed) {
        // A refused press leaves _pressed false, so the drags and the release that follow it are
        // ignored too.
        if (!shouldMove()) return;
        _pressed = true;
        _dragStarted = false;
        _velocity = {};
        _dragSinceFrame = {};
        disableSpring();
        return;
    }
    if (!_pressed) return;
    // Cleared before the callbacks, so isDragging() is already false when onDragFinished runs.
    _pressed = false;
    if (_dragStarted) runCallbacks(onDragFinished);
    _dragStarted = false;
    _velocity = _velocity * momentumAmount;
    if (dragEffect == DragEffect::None) _velocity = {};
    // When the content is past an end, the spring or the snap takes over and the remaining speed
    // is dropped, so the two do not pull against each other.
    if (restrictWithinPanel && restrictWithinBounds(dragEffect == DragEffect::None)) _velocity = {};
    // Set even with no speed left, because the end branch of update() is what runs
    // onStoppedMoving.
    _moving = true;
}

void ScrollView::drag(engine::Vec2 delta) {
    if (!_pressed || !isActiveAndEnabled()) return;
    delta = axisMask(delta);
    // A purely sideways drag in a vertical view ends here, so it does not count as a started drag.
    if (delta.x == 0 && delta.y == 0) return;
    if (!_dragStarted) {
        _dragStarted = true;
        runCallbacks(onDragStarted);
    }
    // Past an end the content follows at half the finger's pace.
    const engine::Vec3 off = constrainOffset();
    if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring && (off.x != 0 || off.y != 0)) delta = delta * 0.5f;
    moveRelative({delta.x, delta.y, 0});
    // The delta is added after any halving, so the release speed matches the content's pace and
    // not the finger's.
    _dragSinceFrame += delta;
}

void ScrollView::scroll(engine::Vec2 relative) {
    if (!isActiveAndEnabled() || _pressed || !shouldMove()) return;
    relative = axisMask(relative);
    disableSpring();
    _velocity = {};
    moveRelative({relative.x, relative.y, 0});
    if (restrictWithinPanel) restrictWithinBounds(true);
}

void ScrollView::scrollIntoView(const Bounds& box) {
    const Panel* p = panel();
    if (!isActiveAndEnabled() || _pressed || !p || !p->clips() || !box.valid) return;
    // The box and the clip region in the panel's space: the clip moves against the content.
    Bounds local;
    for (const engine::Vec3 corner : {box.min, box.max}) local.encapsulate(transform().inverseTransformPoint(corner));
    const Vec4 c = p->finalClipRegion();
    const float cx0 = c.x - c.z * 0.5f, cx1 = c.x + c.z * 0.5f, cy0 = c.y - c.w * 0.5f, cy1 = c.y + c.w * 0.5f;
    float dx = 0, dy = 0;
    // Only one edge per axis is aligned. A box taller than the clip region shows its top, and a
    // wider one its right edge. Example: clip bottom at -200 and box bottom at -260 give dy 60, so
    // the content rises by 60.
    if (local.max.y > cy1) dy = cy1 - local.max.y;
    else if (local.min.y < cy0) dy = cy0 - local.min.y;
    if (local.max.x > cx1) dx = cx1 - local.max.x;
    else if (local.min.x < cx0) dx = cx0 - local.min.x;
    const engine::Vec2 m = axisMask({dx, dy});
    if (m.x == 0 && m.y == 0) return;
    disableSpring();
    _velocity = {};
    moveRelative({m.x, m.y, 0});
    if (restrictWithinPanel) restrictWithinBounds(true);
}

// While pressed, only the speed is measured, since drag() does the moving. After release the
// content glides until it is slower than 1 unit per second, then settles once.
void ScrollView::update() {
    const float dt = engine::Time::unscaledDeltaTime();
    if (_pressed) {
        // The release speed is the recent drag speed, smoothed over a few frames.
        if (dt > 0) _velocity = engine::Vec2::lerp(_velocity, _dragSinceFrame / dt, 0.5f);
        // Each frame measures only its own drags. A finger held still feeds in zeros, which halve
        // the speed every frame (800, 400, 200), so a pause before release leaves little glide.
        _dragSinceFrame = {};
        return;
    }
    if (!_moving) return;
    if (_velocity.length() > 1.0f && dt > 0) {
        moveRelative({_velocity.x * dt, _velocity.y * dt, 0});
        // Exponential decay does not depend on the frame rate: at 4 per second, a quarter of a
        // second leaves about 37% of the speed however many frames it takes.
        _velocity = _velocity * std::exp(-dampenPerSecond * dt);
        if (restrictWithinPanel && dragEffect == DragEffect::MomentumAndSpring) {
            const engine::Vec3 off = constrainOffset();
            if (off.x != 0 || off.y != 0) {
                // With no speed left, the next frame takes the settling branch below, which clears
                // _moving and runs onStoppedMoving.
                _velocity = {};
                restrictWithinBounds(false);
            }
        }
        return;
    }
    _velocity = {};
    if (restrictWithinPanel) restrictWithinBounds(false);
    _moving = false;
    runCallbacks(onStoppedMoving);
}

// ---- drag-to-scroll on content ----

ScrollView* DragScrollView::find() {
    // Looked up again whenever the handle is empty, so a press that arrives before start() still
    // finds its view.
    if (!scrollView) scrollView.reset(gameObject().getComponentInParent<ScrollView>());
    return scrollView.get();
}

void DragScrollView::start() { find(); }

void DragScrollView::onPress(bool p) {
    if (ScrollView* s = find()) s->press(p);
}

void DragScrollView::onDrag(engine::Vec2 d) {
    if (ScrollView* s = find()) s->drag(d);
}

// ---- spring panel ----

SpringPanel* SpringPanel::begin(engine::GameObject& panelObject, engine::Vec3 position, float strength) {
    // An object keeps a single spring; a new call retargets it even in mid-move.
    SpringPanel* s = panelObject.getComponent<SpringPanel>();
    if (!s) s = panelObject.addComponent<SpringPanel>();
    s->target = position;
    s->strength = strength;
    // Drops the callback of an earlier move, so a caller that wants one must set it on the
    // returned spring after begin().
    s->onFinished = nullptr;
    s->setEnabled(true);
    return s;
}

void SpringPanel::update() {
    const float dt = engine::Time::unscaledDeltaTime();
    const engine::Vec3 before = transform().localPosition();
    // Covers a fixed share of the remaining distance per unit of time: strength 13 at 60 frames
    // per second closes about a fifth each frame.
    engine::Vec3 after = engine::Vec3::lerp(before, target, 1 - std::exp(-strength * dt));
    const bool arrived = (after - target).length() < 0.5f;
    // The curve only approaches the target, so the last half unit is jumped. This happens before
    // moved is computed, so the clip offset includes the jump.
    if (arrived) after = target;
    const engine::Vec3 moved = after - before;
    transform().setLocalPosition(after);
    if (Panel* p = gameObject().getComponent<Panel>()) {
        const engine::Vec2 off = p->clipOffset();
        p->setClipOffset({off.x - moved.x, off.y - moved.y});
    }
    if (arrived) {
        // Disabled before the callback, so a callback that calls begin() on this panel is not
        // switched off again.
        setEnabled(false);
        if (onFinished) {
            // Runs a copy, because begin() called from the callback clears onFinished and would
            // destroy the function while it runs.
            auto done = onFinished;
            done();
        }
    }
}

// ---- play-tween trigger ----

engine::GameObject* PlayTween::target() const { return tweenTarget ? tweenTarget.get() : &gameObject(); }

void PlayTween::getTweeners(std::vector<Tweener*>& out) const {
    out.clear();
    engine::GameObject* t = target();
    if (!t) return;
    std::vector<Tweener*> all;
    if (includeChildren) t->getComponentsInChildren<Tweener>(all, true);
    else all = t->getComponents<Tweener>();
    for (Tweener* tw : all)
        if (tw->tweenGroup == tweenGroup) out.push_back(tw);
}

void PlayTween::onPress(bool p) {
    if ((trigger == Trigger::OnPress && p) || (trigger == Trigger::OnRelease && !p)) play(true);
}

void PlayTween::play(bool forward) {
    engine::GameObject* t = target();
    if (!t) return;
    if (!t->activeInHierarchy()) {
        if (ifDisabledOnPlay != IfDisabled::EnableThenPlay) return;
        t->setActive(true);
    }
    std::vector<Tweener*> list;
    getTweeners(list);
    // Finishes from an earlier play must not count towards the new one.
    _subs.reset();
    _active = 0;
    // Passing false flips the set direction. A zero direction stays zero and means toggle: a
    // tweener set to Reverse plays forward, any other plays in reverse.
    const int dir = static_cast<int>(playDirection) * (forward ? 1 : -1);
    for (Tweener* tw : list) {
        const bool fwd = dir == 0 ? tw->direction() == Tweener::Direction::Reverse : dir > 0;
        if (resetOnPlay) {
            tw->play(fwd);
            tw->resetToBeginning();
        }
        // Each tweener counts down once it finishes and the last one runs onFinished. When no
        // tweener matches the group, nothing is subscribed and onFinished does not run.
        _subs += tw->onFinished.subscribe([this] {
            if (--_active == 0) runCallbacks(onFinished);
        });
        ++_active;
        tw->play(fwd);
    }
}

}  // namespace ui
