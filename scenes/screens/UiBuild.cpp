// Builders for the screens' layouts; see UiBuild.h.
#include "scenes/screens/UiBuild.h"

#include "engine/render/Font.h"
#include "ui/Controls.h"
#include "ui/Input.h"
#include "uikit/LayoutTweens.h"
#include "uikit/UIButtonColors.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens::build {

// Small factories from which the screens put together their object trees, widgets and animations.
// Those ending in "On" add a component to an existing object, while the other widget helpers first
// make a child through node, placed relative to its parent at z = 0. They return the new component
// or object so that the caller can adjust it or store it in a controller. The tween helpers add
// tweeners that are switched off, and addSet groups these under a name in a UITweenerAnimation;
// nothing moves until such a set or tween is played.
engine::GameObject* node(const std::string& name, engine::GameObject* parent, engine::Vec2 position) {
    engine::GameObject* o = engine::GameObject::create(name, parent);
    o->transform().setLocalPosition({position.x, position.y, 0});
    return o;
}

// All sprites built here take their images from this one atlas, so a sprite name must exist in it.
ui::Atlas* atlas() {
    static constexpr const char* kAtlas = "art/ui/atlas.json";
    return ui::Atlas::load(kAtlas);
}

// Adds a widget at each call, so an object that needs a second image gets it on a child, through
// sprite.
ui::Sprite* spriteOn(engine::GameObject* object, const std::string& spriteName, engine::Vec2 size, int depth,
                     ui::Sprite::Type type) {
    auto* s = object->addComponent<ui::Sprite>();
    s->setAtlas(atlas());
    s->setSpriteName(spriteName);
    s->type = type;
    s->setSize(size.x, size.y);
    s->setDepth(depth);
    return s;
}

ui::Sprite* sprite(engine::GameObject* parent, const std::string& name, const std::string& spriteName,
                   engine::Vec2 size, engine::Vec2 position, int depth, ui::Sprite::Type type) {
    return spriteOn(node(name, parent, position), spriteName, size, depth, type);
}

ui::Label* label(engine::GameObject* parent, const std::string& name, const std::string& text, const TextStyle& style,
                 engine::Vec2 position, engine::Vec2 size, int depth) {
    auto* l = node(name, parent, position)->addComponent<ui::Label>();
    l->setFont(style.bold ? engine::Fonts::kDefaultBoldPath : engine::Fonts::kDefaultPath);
    l->setFontSize(style.size);
    l->setColor(style.color);
    l->setAlignment(style.alignment);
    l->effect = style.effect;
    l->effectColor = style.effectColor;
    l->effectDistance = {style.effectDistance, style.effectDistance};
    l->setDepth(depth);
    // Only the width decides the mode. A box such as {200, 70} shrinks its text to fit, while the
    // empty {} gives width 0 and lets the label grow with its text; a height without a width is
    // ignored.
    if (size.x > 0) {
        l->setOverflow(ui::Label::Overflow::ShrinkContent);
        l->setSize(size.x, size.y);
    } else {
        l->setOverflow(ui::Label::Overflow::ResizeFreely);
    }
    l->setText(text);
    return l;
}

ui::Quad* quad(engine::GameObject* parent, const std::string& name, engine::Color color, engine::Vec2 size,
               engine::Vec2 position, int depth) {
    auto* q = node(name, parent, position)->addComponent<ui::Quad>();
    q->setColor(color);
    q->setSize(size.x, size.y);
    q->setDepth(depth);
    return q;
}

ui::Panel* panelOn(engine::GameObject* object, int depth) {
    auto* p = object->addComponent<ui::Panel>();
    p->setDepth(depth);
    return p;
}

namespace {
// Shared set-up for the tweeners; from and to are left to the caller. Each call adds a new
// component, which lets one object hold separate tweeners for opening and closing.
template <class T>
T* tweener(engine::GameObject* object, float duration_sec, float delay_sec, tween::Ease ease) {
    T* t = object->addComponent<T>();
    t->duration = duration_sec;
    t->delay = delay_sec;
    t->method = ease;
    // Left enabled, the tweener could run by itself as soon as its object is active, instead of
    // when its set is played.
    t->setEnabled(false);
    return t;
}
}  // namespace

ui::TweenAlpha* fade(engine::GameObject* object, float from, float to, float duration_sec, float delay_sec,
                     tween::Ease ease) {
    auto* t = tweener<ui::TweenAlpha>(object, duration_sec, delay_sec, ease);
    t->from = from;
    t->to = to;
    return t;
}

// Scales x and y alike and keeps z at 1.
ui::TweenScale* pop(engine::GameObject* object, float from, float to, float duration_sec, float delay_sec,
                    tween::Ease ease) {
    auto* t = tweener<ui::TweenScale>(object, duration_sec, delay_sec, ease);
    t->from = {from, from, 1};
    t->to = {to, to, 1};
    return t;
}

// Both ends are full positions in the parent's space, not offsets, so the resting end has to
// repeat the position given to the node.
ui::TweenPosition* slide(engine::GameObject* object, engine::Vec2 from, engine::Vec2 to, float duration_sec,
                         float delay_sec, tween::Ease ease) {
    auto* t = tweener<ui::TweenPosition>(object, duration_sec, delay_sec, ease);
    t->from = {from.x, from.y, 0};
    t->to = {to.x, to.y, 0};
    return t;
}

namespace {
// One millisecond is in effect an instant move. kSmall is shared by popIn, popOut and startAway so
// that their scales meet without a jump.
constexpr float kJump_sec = 0.001f;
constexpr float kSmall = 0.2f;
}  // namespace

// The object waits at at + kAway. After the delay it jumps into place while still small, then
// grows a little past full size and settles. With a delay of 0.1 and a duration of 0.3 it is in
// place at 0.101 s and full size at 0.4 s.
Tweens popIn(engine::GameObject* object, engine::Vec2 at, float duration_sec, float delay_sec) {
    return {slide(object, at + kAway, at, kJump_sec, delay_sec, tween::Ease::Linear),
            pop(object, kSmall, 1, duration_sec, delay_sec, tween::Ease::OutBack)};
}

Tweens popOut(engine::GameObject* object, engine::Vec2 at, float duration_sec, float delay_sec) {
    // The jump away waits for delay plus duration, for example 0.1 + 0.25 = 0.35 s. With the plain
    // delay the object would be gone before its shrinking could be seen.
    return {pop(object, 1, kSmall, duration_sec, delay_sec, tween::Ease::InBack),
            slide(object, at, at + kAway, kJump_sec, delay_sec + duration_sec, tween::Ease::Linear)};
}

// Start and end are the same, so playing it in a set holds the object out of view; its scale is
// not touched.
Tweens keepAway(engine::GameObject* object, engine::Vec2 at) {
    return {slide(object, at + kAway, at + kAway, kJump_sec, 0, tween::Ease::Linear)};
}

// Takes effect at once, without a tween, and leaves the place and scale from which popIn starts.
void startAway(engine::GameObject* object, engine::Vec2 at) {
    object->transform().setLocalPosition({at.x + kAway.x, at.y + kAway.y, 0});
    object->transform().setLocalScale({kSmall, kSmall, 1});
}

// Names are not checked for duplicates: adding the same one twice stores two sets.
void addSet(UITweenerAnimation& animation, const std::string& name, const Tweens& tweeners) {
    UITweenerCollection set;
    set.s_name = name;
    for (ui::Tweener* t : tweeners) set.twns.emplace_back(t);
    animation.l_animations.push_back(std::move(set));
}

void clickable(engine::GameObject* object) {
    object->addComponent<ui::Collider>();
    object->addComponent<ui::Button>();
    object->addComponent<UIButtonColors>();
}

TweenGrid* flyInTween(engine::GameObject* gridObject, float fromX, float perDelay_sec, float perDuration_sec) {
    auto* t = gridObject->addComponent<TweenGrid>();
    t->from = {fromX, 0, 0};
    t->f_perDelay = perDelay_sec;
    t->f_perDuration = perDuration_sec;
    t->perCurve = tween::Curve{{0, 0, 0, 2.2f}, {1, 1, 0, 0}};  // quick out of the start, settling at the end
    // Off like the other tweeners; its owner resets and plays it once the grid has its items.
    t->setEnabled(false);
    return t;
}

engine::GameObject* pillButton(engine::GameObject* parent, const std::string& name, const std::string& spriteName,
                               const std::string& caption, engine::Vec2 size, engine::Vec2 position, int depth,
                               int captionSize) {
    engine::GameObject* o = node(name, parent, position);
    spriteOn(o, spriteName, size, depth, ui::Sprite::Type::Sliced);
    TextStyle style;
    style.size = captionSize;
    style.color = colors::cream;
    style.effect = ui::Label::Effect::Outline;
    style.effectColor = colors::brown;
    style.effectDistance = 3;
    // The caption box is 60 narrower and 40 lower than the button, so 330 x 120 leaves 270 x 80
    // and longer text shrinks. Keep buttons wider than 60, or label sees no width and stops
    // fitting the text.
    label(o, "Caption", caption, style, {0, 6}, {size.x - 60, size.y - 40}, depth + 1);
    clickable(o);
    return o;
}

}  // namespace scenes::screens::build
