// The stock UI tweeners: alpha, colour (with the blend colour and gamma channels buttons use),
// position, scale, rotation, width and height.
#pragma once

#include <optional>

#include "engine/core/Math.h"
#include "ui/Tweener.h"

namespace ui {

class Rect;
class Widget;
class Table;

// The alpha of the rectangle (widget or panel) on the object.
class TweenAlpha : public Tweener {
public:
    float from = 1, to = 1;
    float value() const;
    void setValue(float a);
    void setStartToCurrentValue() override { from = value(); }
    void setEndToCurrentValue() override { to = value(); }
    void setCurrentValueToStart() override { setValue(from); }
    void setCurrentValueToEnd() override { setValue(to); }
    static TweenAlpha* begin(engine::GameObject& object, float duration_sec, float alpha, float delay_sec = 0);

protected:
    void onTweenUpdate(float f, bool) override { setValue(from + (to - from) * f); }
    Rect* rect() const;
};

// The colour of the widget on the object; with useBlend and useGamma also its blend colour and
// gamma (each from its own start to its own end).
class TweenColor : public Tweener {
public:
    engine::Color from = engine::Color::white(), to = engine::Color::white();
    bool useColor = true;
    bool useBlend = false;
    engine::Color fromBlend{1, 1, 1, 0}, toBlend{1, 1, 1, 0};
    bool useGamma = false;
    float fromGamma = 1, toGamma = 1;

    engine::Color value() const;
    void setValue(engine::Color c);
    void setStartToCurrentValue() override;
    void setEndToCurrentValue() override;
    void setCurrentValueToStart() override { apply(0); }
    void setCurrentValueToEnd() override { apply(1); }

    static TweenColor* begin(engine::GameObject& object, float duration_sec, engine::Color color);
    // Fades any of colour, blend colour and gamma from their current values to the given ones
    // (blend and gamma only when the object has a widget); a duration of 0 or less applies the
    // end values at once.
    static TweenColor* begin(engine::GameObject& object, float duration_sec, std::optional<engine::Color> color,
                             std::optional<engine::Color> blend, std::optional<float> gamma);

protected:
    void onTweenUpdate(float f, bool) override { apply(f); }
    void apply(float f);
    Widget* widget() const;
};

// The object's position. On an anchored rectangle (and not worldSpace) the anchors move
// instead, so the rectangle keeps following its targets.
class TweenPosition : public Tweener {
public:
    engine::Vec3 from{}, to{};
    bool worldSpace = false;

    engine::Vec3 value() const;
    virtual void setValue(engine::Vec3 v);
    void setStartToCurrentValue() override { from = value(); }
    void setEndToCurrentValue() override { to = value(); }
    void setCurrentValueToStart() override { setValue(from); }
    void setCurrentValueToEnd() override { setValue(to); }

protected:
    void awake() override;
    void onTweenUpdate(float f, bool) override { setValue(engine::Vec3::lerp(from, to, f)); }
    Rect* _rect = nullptr;
};

// The object's local scale; with updateTable the nearest table above repositions next frame.
class TweenScale : public Tweener {
public:
    engine::Vec3 from{1, 1, 1}, to{1, 1, 1};
    bool updateTable = false;

    engine::Vec3 value() const { return transform().localScale(); }
    void setValue(engine::Vec3 v);
    void setStartToCurrentValue() override { from = value(); }
    void setEndToCurrentValue() override { to = value(); }
    void setCurrentValueToStart() override { setValue(from); }
    void setCurrentValueToEnd() override { setValue(to); }

protected:
    void onTweenUpdate(float f, bool) override { setValue(engine::Vec3::lerp(from, to, f)); }
    engine::Handle<Table> _table;
    bool _tableLooked = false;
};

// The object's local rotation (Euler degrees).
class TweenRotation : public Tweener {
public:
    engine::Vec3 from{}, to{};
    engine::Vec3 value() const { return transform().localEulerAngles(); }
    void setValue(engine::Vec3 v) { transform().setLocalEulerAngles(v); }
    void setStartToCurrentValue() override { from = value(); }
    void setEndToCurrentValue() override { to = value(); }
    void setCurrentValueToStart() override { setValue(from); }
    void setCurrentValueToEnd() override { setValue(to); }

protected:
    void onTweenUpdate(float f, bool) override { setValue(engine::Vec3::lerp(from, to, f)); }
};

// The width or height of the widget on the object.
class TweenWidth : public Tweener {
public:
    float from = 100, to = 100;
protected:
    void onTweenUpdate(float f, bool) override;
};

class TweenHeight : public Tweener {
public:
    float from = 100, to = 100;
protected:
    void onTweenUpdate(float f, bool) override;
};

}  // namespace ui
