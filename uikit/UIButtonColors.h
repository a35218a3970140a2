// Button feedback: when a button is pressed, dragged over or out, or disabled, UIButtonColors
// fades the colour, blend colour and gamma of the button's widgets to the values of the new
// state (the renderer turns blend and gamma into pixels: a pressed button brightens, a disabled
// one darkens), and it runs the button's click callbacks.
//
// Each Entry colours its own targets (objects, with or without their descendants). A button
// with no authored entry gets one at set-up for its own object and everything under it, whose
// normal and pressed colours are its first widget's colour. By default only blend and gamma
// fade; the widget's own colour stays.
//
// Disabled is set by SetState(Disabled) (or at start when the behaviour itself is disabled);
// a disabled behaviour hears no presses and runs no clicks.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "ui/Controls.h"
#include "ui/Input.h"

namespace ui {
class Widget;
}

// The pointer messages, passed on under the names the button uses (its click callback list is
// called onClick, which a method of that name would clash with).
class ButtonPointerMessages : public ui::PointerHandler {
public:
    void onPress(bool pressed) final { OnPress(pressed); }
    void onDragOver() final { OnDragOver(); }
    void onDragOut() final { OnDragOut(); }
    void onClick() final { OnClick(); }
    virtual void OnPress(bool isPressed) = 0;
    virtual void OnDragOver() = 0;
    virtual void OnDragOut() = 0;
    virtual void OnClick() = 0;
};

class UIButtonColors : public engine::Behaviour, public ButtonPointerMessages {
public:
    enum class State { Normal = 0, Pressed = 1, Disabled = 2 };

    struct Target {
        engine::Handle<engine::GameObject> go;
        bool b_includeChildren = true;
    };

    struct Entry {
        std::vector<Target> l_targets;
        engine::Color normal_color = engine::Color::white();
        engine::Color normal_blend{1, 1, 1, 0};
        float normal_gamma = 1;
        engine::Color pressed_color = engine::Color::white();
        engine::Color pressed_blend{1, 1, 1, 32 / 255.0f};
        float pressed_gamma = 1.064f;
        engine::Color disabled_color{0.5f, 0.5f, 0.5f, 1};
        engine::Color disabled_blend{0, 0, 0, 0.5f};
        float disabled_gamma = 1;
        bool b_tweenColor = false;
        bool b_tweenBlend = true;
        bool b_tweenGamma = true;
    };

    // The button whose click callbacks are running, else none.
    static inline UIButtonColors* current = nullptr;

    float duration_pressed = 0.02f;
    float duration_released = 0.2f;
    float duration_disabled = 0;
    ui::CallbackList onClick;
    std::vector<Entry> l_entries;
    bool mInitDone = false;
    State mState = State::Normal;

    State state() const { return mState; }
    void setState(State s) { SetState(s, false); }
    // The behaviour's own enabled flag.
    virtual bool isEnabled() const { return enabled(); }
    virtual void setIsEnabled(bool on) { setEnabled(on); }

    virtual void OnInit();
    virtual void SetState(State state, bool instant);
    void UpdateColor(bool instant);
    // Replaces the click callbacks with one that runs action.
    void SetCallback(std::function<void()> action);

    void OnPress(bool isPressed) override;
    void OnDragOver() override;
    void OnDragOut() override;
    void OnClick() override;

protected:
    void start() override;
    void onEnable() override;
    void onDisable() override;

private:
    std::vector<ui::Widget*> _widgets;
};
