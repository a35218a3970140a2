// The game's own tween components (each a UI tweener animating one thing of its object from
// `from` to `to`): activation, any float through callbacks, counting labels, sliders, shaking.
// Particle, position, scale and transform tweens are in TweenParticles.h and TweenTransforms.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "ui/Controls.h"
#include "ui/Tweener.h"

namespace ui {
class Label;
class Widget;
class Slider;
}  // namespace ui

// Shows or hides the object's widgets and/or its direct children, switching only at the ends:
// `to` at factor 1, `from` at factor 0, nothing in between.
class TweenActive : public ui::Tweener {
public:
    bool from = false, to = false;
    bool b_includeChildren = true;
    bool b_childrenOnly = false;

    bool value();
    void SetActive(bool b);
    TweenActive* Begin(float delay, float duration, bool to, bool from);
    TweenActive* Begin(float delay, float duration, bool to);
    TweenActive* Begin(float duration, bool to);

    void setStartToCurrentValue() override { from = value(); }
    void setEndToCurrentValue() override { to = value(); }
    void setCurrentValueToStart() override { SetActive(from); }
    void setCurrentValueToEnd() override { SetActive(to); }

protected:
    void awake() override { setUp(); }
    void onTweenUpdate(float f, bool finished) override;

private:
    void setUp();
    std::vector<engine::Handle<ui::Widget>> _widgets;
    bool b_inited = false;
};

// Any float, through a getter, a setter and an update callback.
class TweenValue : public ui::Tweener {
public:
    float from = 0, to = 0;
    bool inited = false;
    std::function<float()> get;
    std::function<void(float)> set;
    std::function<void(float, bool)> update;  // value, finished
    ui::CallbackList onChange;

    float value() const { return _value; }
    void setValue(float v);
    // Clears the real-time flag, stores the callbacks, disables the tweener and reads the
    // current value through get.
    TweenValue* init(std::function<float()> get, std::function<void(float)> set, std::function<void(float, bool)> update);
    TweenValue* Begin(float delay, float duration, float to, float from);
    TweenValue* Begin(float delay, float duration, float to);
    TweenValue* Begin(float duration, float to);

    void setStartToCurrentValue() override { from = _value; }
    void setEndToCurrentValue() override { to = _value; }
    void setCurrentValueToStart() override { setValue(from); }
    void setCurrentValueToEnd() override { setValue(to); }

protected:
    void onTweenUpdate(float f, bool finished) override;

private:
    float _value = 0;
};

// A label showing a number that counts from `from` to `to` one digit position at a time, most
// significant first, each position's run shaped by the tweener's curve.
class TweenLabel : public ui::Tweener {
public:
    float from = 0, to = 0;
    std::string s_toStringFormat;  // numeric format ("N0", "F2", "D3", "#,##0", ...); empty: general
    int i_padding = 0;
    char c_paddingChar = ' ';
    std::string s_format;          // composite format with one slot, "{0}"
    bool b_FloorToInt = false;
    bool b_CeilToInt = true;
    bool b_RoundToInt = false;
    bool b_disableTenth = false;

    float currentValue() const { return _val; }
    // The text for a value with the component's formatting (whole-number mode, format,
    // padding, composite).
    std::string format(float value) const;

protected:
    void onTweenUpdate(float f, bool finished) override;

private:
    void buildTables();
    ui::Label* label();

    float _val = 0;
    engine::Handle<ui::Label> _label;
    std::vector<int> _digits;
    std::vector<float> _steps;
    int _totalSections = 0;
};

// A slider or progress bar filling once per whole unit of the value; OnRoundTrip hears each new
// whole value on the way.
class TweenSlider : public ui::Tweener {
public:
    float from = 0, to = 0;
    std::function<void(int)> OnRoundTrip;
    bool b_setZeroWhenFull = false;

protected:
    void onTweenUpdate(float f, bool finished) override;

private:
    engine::Handle<ui::Slider> _slider;
    int _lastWhole = 0;
};

// Jitters the object's local position by up to lerp(from, to, f) on each axis; rests at the
// origin at both ends.
class TweenShake : public ui::Tweener {
public:
    float from = 0, to = 0;

protected:
    void onTweenUpdate(float f, bool finished) override;
};

// Numeric formatting of the counting labels (invariant culture): "N<d>", "F<d>", "D<d>", "G",
// and custom patterns of '#', '0', ',' and '.'.
std::string FormatNumber(double value, const std::string& format);
// "{0}" (also "{0,width}" or "{0:...}", which a text argument ignores) of a composite format
// replaced by the text; "{{" and "}}"
// stand for braces.
std::string FormatComposite(const std::string& composite, const std::string& text);
