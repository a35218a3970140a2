// Position, scale and transform tweens: the toolkit's stock tweens with switches that hide the
// object's widgets at an end of the tween, and randomised variants.
//
// Hide switches (TweenPosition, TweenScale, TweenTransform): with b_disableAtZero the widgets on
// the object are hidden while the raw factor is exactly 0, with b_disableAtOne while it is
// exactly 1, and shown again in between; the include-children switches do the same to the
// direct children.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "tween/Curve.h"
#include "ui/Tweeners.h"
#include "utils/Range.h"

namespace ui {
class Widget;
}

// The four switches and what they hide (mixed into the three tweens).
class HideSwitches {
public:
    bool b_disableAtZero = false;
    bool b_includeChildrenDisableAtZero = false;
    bool b_disableAtOne = false;
    bool b_includeChildrenDisableAtOne = false;

    bool anySwitch() const { return b_disableAtZero || b_disableAtOne; }
    bool shown() const { return b_active; }

protected:
    // Collects the widgets of the object and shows or hides them for the raw factor.
    void setUpSwitches(ui::Tweener& self);
    void _SetActive(ui::Tweener& self, bool show, bool includeChildren);
    // Before each update: hide at a switched end, show otherwise.
    void _OnUpdateActive(ui::Tweener& self);

    bool b_inited = false;
    bool b_active = true;
    std::vector<engine::Handle<ui::Widget>> l_widgets;
};

class TweenPosition : public ui::TweenPosition, public HideSwitches {
public:
    static TweenPosition* Begin(engine::GameObject& object, float duration, engine::Vec3 position);
    static TweenPosition* Begin(engine::GameObject& object, float duration, engine::Vec3 position, bool worldSpace);
    // Authoring: stretches the curve's key times by the duration (values and tangents kept).
    void d_scale();

protected:
    void awake() override;
    void onTweenUpdate(float f, bool finished) override;
};

class TweenScale : public ui::TweenScale, public HideSwitches {
public:
    static TweenScale* Begin(engine::GameObject& object, float duration, engine::Vec3 scale);

protected:
    void awake() override;
    void onTweenUpdate(float f, bool finished) override;
};

// From one object's pose to another's: world position, rotation and local scale; without a
// `from`, from the pose the object had at its first update. With parentWhenFinished the object
// ends up under `to`.
class TweenTransform : public ui::Tweener, public HideSwitches {
public:
    engine::Handle<engine::GameObject> from, to;
    bool parentWhenFinished = false;

    static TweenTransform* Begin(engine::GameObject& object, float duration, engine::GameObject* to);
    static TweenTransform* Begin(engine::GameObject& object, float duration, engine::GameObject* from,
                                 engine::GameObject* to);

protected:
    void awake() override;
    void onTweenUpdate(float f, bool finished) override;
    // Applies position (plus an offset), scale and rotation for factor f.
    void applyPose(float f, engine::Vec3 positionOffset, bool finished);
    bool _remembered = false;
    engine::Vec3 _startPos{}, _startScale{1, 1, 1};
    float _startRotZ = 0;
};

// A position tween with random offsets along an arc: sideways, per axis, and random end points.
class TweenPositionVariant : public TweenPosition {
public:
    Range_Float var_x, var_y, var_z;
    bool b_variantFactorByPiCurve = true;
    bool b_variantFactorByCurve = false;
    tween::Curve curve_variant;
    bool use_right = false;
    Range_Float var_right;
    bool use_right_abs = false;
    Range_Float var_right_abs;
    bool b_var_abs_plus = false;
    bool b_randomize_to = false;
    Range_Float var_to_x;
    bool b_abs_x = false;
    Range_Float var_to_y;
    bool b_abs_y = false;
    Range_Float var_to_z;
    bool b_abs_z = false;
    bool b_randomizebyCircle = false;
    Range_Float var_circle_radius;
    bool b_abs_radius = false;
    Range_Float var_circle_angle;  // degrees

protected:
    void onTweenUpdate(float f, bool finished) override;

private:
    void roll();
};

// A transform tween whose path bows out by a fixed plus a random offset (rolled once).
class TweenTransformVariant : public TweenTransform {
public:
    float variant_x = 0, variant_y = 0, variant_z = 0, variant_right = 0;
    float randomOffet = 0;

protected:
    void onTweenUpdate(float f, bool finished) override;

private:
    bool _rolled = false;
    float _randomVariant_x = 0, _randomVariant_y = 0, _randomVariant_z = 0;
};
