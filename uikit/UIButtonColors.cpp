// Button feedback by state; see UIButtonColors.h.
#include "uikit/UIButtonColors.h"

#include <optional>

#include "ui/Tweeners.h"
#include "ui/Widget.h"

// Turns a button's state into widget colours and runs its click callbacks. Pointer messages and
// the start, enable and disable hooks lead to SetState, which skips an unchanged state and
// otherwise has UpdateColor write the values or start fades. OnInit has to run before that, so
// SetState calls it when needed. It gives an entry without targets the button's own object and
// takes the colours from the first widget found there; entries with targets stay as authored.
void UIButtonColors::OnInit() {
    mInitDone = true;
    if (l_entries.empty()) l_entries.emplace_back();
    for (Entry& e : l_entries) {
        if (!e.l_targets.empty()) continue;
        e.l_targets.push_back({engine::Handle<engine::GameObject>(&gameObject()), true});
        if (const ui::Widget* w = gameObject().getComponentInChildren<ui::Widget>(true)) {
            e.normal_color = e.pressed_color = w->color();
            e.normal_blend = w->blend();
            e.normal_gamma = w->gamma();
        }
    }
}

void UIButtonColors::SetState(State s, bool instant) {
    if (!mInitDone) OnInit();
    // Asking for the current state repaints nothing, so after editing an entry's colours call
    // UpdateColor directly.
    if (s == mState) return;
    mState = s;
    UpdateColor(instant);
}

void UIButtonColors::UpdateColor(bool instant) {
    for (const Entry& e : l_entries) {
        engine::Color color, blend;
        float gamma;
        float duration;
        switch (mState) {
            case State::Pressed:
                color = e.pressed_color; blend = e.pressed_blend; gamma = e.pressed_gamma; duration = duration_pressed;
                break;
            case State::Disabled:
                color = e.disabled_color; blend = e.disabled_blend; gamma = e.disabled_gamma; duration = duration_disabled;
                break;
            default:
                color = e.normal_color; blend = e.normal_blend; gamma = e.normal_gamma; duration = duration_released;
                break;
        }
        // Emptied for each entry, so its values reach only its own targets. Where entries share a
        // widget, the later one is applied last.
        _widgets.clear();
        for (const Target& t : e.l_targets) {
            engine::GameObject* o = t.go.get();
            if (!o) continue;
            if (t.b_includeChildren) {
                o->getComponentsInChildren(_widgets, true);
            } else {
                for (ui::Widget* w : o->getComponents<ui::Widget>()) _widgets.push_back(w);
            }
        }
        for (ui::Widget* w : _widgets) {
            if (instant) {
                // A fade still running would undo the values on its next step.
                if (auto* fade = w->gameObject().getComponent<ui::TweenColor>()) fade->setEnabled(false);
                if (e.b_tweenColor) w->setColor(color);
                if (e.b_tweenBlend) w->setBlend(blend);
                if (e.b_tweenGamma) w->setGamma(gamma);
                continue;
            }
            ui::TweenColor::begin(w->gameObject(), duration,
                                  e.b_tweenColor ? std::optional<engine::Color>(color) : std::nullopt,
                                  e.b_tweenBlend ? std::optional<engine::Color>(blend) : std::nullopt,
                                  e.b_tweenGamma ? std::optional<float>(gamma) : std::nullopt);
        }
    }
}

void UIButtonColors::SetCallback(std::function<void()> action) {
    onClick.clear();
    onClick.push_back([action = std::move(action)] {
        if (action) action();
    });
}

void UIButtonColors::OnPress(bool isPressed) {
    // A press needs a current touch as well as an enabled button; the drag messages check only the
    // latter.
    if (isEnabled() && ui::Camera::currentTouch()) SetState(isPressed ? State::Pressed : State::Normal, false);
}

void UIButtonColors::OnDragOver() {
    if (isEnabled()) SetState(State::Pressed, false);
}

void UIButtonColors::OnDragOut() {
    if (isEnabled()) SetState(State::Normal, false);
}

void UIButtonColors::OnClick() {
    // current is shared by all buttons, so a click raised from inside a running callback is
    // dropped, even on another button.
    if (current || !isEnabled()) return;
    current = this;
    ui::runCallbacks(onClick);
    current = nullptr;
}

void UIButtonColors::start() {
    if (!mInitDone) OnInit();
    if (!isEnabled()) SetState(State::Disabled, true);
}

void UIButtonColors::onEnable() {
    const ui::Touch* touch = ui::Camera::currentTouch();
    // Picks up a touch that is already down on this object when the button becomes enabled.
    if (touch && touch->pressed.get() == &gameObject()) OnPress(true);
}

void UIButtonColors::onDisable() {
    // Goes back to Normal without a fade, whether the button was pressed or disabled. Before
    // set-up there is nothing to restore.
    if (mInitDone) SetState(State::Normal, true);
}
