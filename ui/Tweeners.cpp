// The stock UI tweeners.
#include "ui/Tweeners.h"

#include "ui/Layout.h"
#include "ui/Widget.h"

namespace ui {

// ---- alpha ----

Rect* TweenAlpha::rect() const { return gameObject().getComponent<Rect>(); }

// Falls back to full alpha when the object has no rectangle, so begin() on such an object starts
// from 1.
float TweenAlpha::value() const {
    const Rect* r = rect();
    return r ? r->alpha() : 1.0f;
}

void TweenAlpha::setValue(float a) {
    if (Rect* r = rect()) r->setAlpha(a);
}

TweenAlpha* TweenAlpha::begin(engine::GameObject& object, float duration_sec, float alpha, float delay_sec) {
    TweenAlpha* t = Tweener::begin<TweenAlpha>(object, duration_sec, delay_sec);
    // Starts from the alpha the rectangle has now. With 0.4 there and a target of 1, a factor of
    // 0.5 gives 0.4 + 0.6 * 0.5 = 0.7.
    t->from = t->value();
    t->to = alpha;
    t->endAtOnceWhenInstant(duration_sec);
    return t;
}

// ---- colour ----

Widget* TweenColor::widget() const { return gameObject().getComponent<Widget>(); }

engine::Color TweenColor::value() const {
    const Widget* w = widget();
    return w ? w->color() : engine::Color::white();
}

void TweenColor::setValue(engine::Color c) {
    if (Widget* w = widget()) w->setColor(c);
}

void TweenColor::setStartToCurrentValue() {
    from = value();
    // Without a widget the blend and gamma starts keep their stored values, while from has just
    // become white through value().
    if (const Widget* w = widget()) { fromBlend = w->blend(); fromGamma = w->gamma(); }
}

void TweenColor::setEndToCurrentValue() {
    to = value();
    if (const Widget* w = widget()) { toBlend = w->blend(); toGamma = w->gamma(); }
}

// Each channel moves only if its flag is set, so a gamma fade leaves colour and blend alone. Gamma
// from 1 to 3 at f = 0.25 gives 1.5.
void TweenColor::apply(float f) {
    Widget* w = widget();
    if (!w) return;
    if (useColor) w->setColor(engine::Color::lerp(from, to, f));
    if (useBlend) w->setBlend(engine::Color::lerp(fromBlend, toBlend, f));
    if (useGamma) w->setGamma(fromGamma + (toGamma - fromGamma) * f);
}

TweenColor* TweenColor::begin(engine::GameObject& object, float duration_sec, engine::Color color) {
    return begin(object, duration_sec, color, std::nullopt, std::nullopt);
}

TweenColor* TweenColor::begin(engine::GameObject& object, float duration_sec, std::optional<engine::Color> color,
                              std::optional<engine::Color> blend, std::optional<float> gamma) {
    TweenColor* t = Tweener::begin<TweenColor>(object, duration_sec);
    const Widget* w = t->widget();
    // useColor is true by default, so it has to be switched off here when no colour is given.
    t->useColor = color.has_value();
    t->useBlend = blend.has_value() && w;
    t->useGamma = gamma.has_value() && w;
    // Reads the starts before the instant case below can write end values to the widget.
    t->setStartToCurrentValue();
    if (color) t->to = *color;
    if (t->useBlend) t->toBlend = *blend;
    if (t->useGamma) t->toGamma = *gamma;
    // Comes last because an instant tween applies its end values here, so the flags and ends must
    // already be set.
    t->endAtOnceWhenInstant(duration_sec);
    return t;
}

// ---- position ----

void TweenPosition::awake() { _rect = gameObject().getComponent<Rect>(); }

engine::Vec3 TweenPosition::value() const {
    return worldSpace ? transform().position() : transform().localPosition();
}

void TweenPosition::setValue(engine::Vec3 v) {
    if (_rect && _rect->isAnchored() && !worldSpace) {
        const engine::Vec3 cur = transform().localPosition();
        // moveAnchors takes an offset, not a target: going from x = 10 to x = 25 passes 15.
        _rect->moveAnchors(v.x - cur.x, v.y - cur.y);
        _rect->updateAnchors();
    } else if (worldSpace) {
        transform().setPosition(v);
    } else {
        transform().setLocalPosition(v);
    }
}

// ---- scale ----

void TweenScale::setValue(engine::Vec3 v) {
    transform().setLocalScale(v);
    if (!updateTable) return;
    // The search runs once, on the first update that wants it, and starts at the parent, so a
    // table on this same object is not considered.
    if (!_tableLooked) {
        _tableLooked = true;
        engine::GameObject* up = gameObject().parent();
        _table.reset(up ? up->getComponentInParent<Table>() : nullptr);
        // With no table above, the flag is cleared and later updates return early. Setting it
        // again does not repeat the search, since _tableLooked stays true.
        if (!_table) updateTable = false;
    }
    if (Table* t = _table.get()) t->repositionNow = true;
}

// ---- width, height ----

void TweenWidth::onTweenUpdate(float f, bool) {
    // Linear in f: from 100 to 200 at f = 0.25 sets a width of 125.
    if (Widget* w = gameObject().getComponent<Widget>()) w->setWidth(from + (to - from) * f);
}

void TweenHeight::onTweenUpdate(float f, bool) {
    if (Widget* w = gameObject().getComponent<Widget>()) w->setHeight(from + (to - from) * f);
}

}  // namespace ui
