// Small builders the screens' layouts are written with: objects, sprites from the screens'
// atlas, labels in the game's font, panels, and the tweeners of named animations (built
// disabled, so nothing plays until a screen asks).
//
// Positions are UI units: the 1080 × 1920 screen with the origin at its centre, y up.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "tween/Ease.h"
#include "ui/Label.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "ui/Tweeners.h"

class UITweenerAnimation;
class TweenGrid;

namespace scenes::screens::build {

// The kitchen palette.
namespace colors {
inline constexpr engine::Color plum = engine::Color::rgb(0x2B1B2E);
inline constexpr engine::Color plumLight = engine::Color::rgb(0x4A2C4F);
inline constexpr engine::Color cream = engine::Color::rgb(0xFFF4E0);
inline constexpr engine::Color brown = engine::Color::rgb(0x5B2A1E);
inline constexpr engine::Color brownSoft = engine::Color::rgb(0x8A5A44);
inline constexpr engine::Color coral = engine::Color::rgb(0xFF6F61);
inline constexpr engine::Color amber = engine::Color::rgb(0xFFB347);
inline constexpr engine::Color wasabi = engine::Color::rgb(0x8CC63F);
}  // namespace colors

// Depths of the screens' panels: later screens draw over earlier ones.
namespace depth {
inline constexpr int hud = 10;
inline constexpr int songList = 20;
inline constexpr int songListContent = 21;
inline constexpr int songListEntryName = 22;
inline constexpr int songListTop = 23;
inline constexpr int pages = 30;
inline constexpr int pageEntryName = 31;
inline constexpr int notice = 90;
inline constexpr int pause = 40;
inline constexpr int settings = 50;
inline constexpr int calibration = 60;
inline constexpr int boot = 100;
}  // namespace depth

engine::GameObject* node(const std::string& name, engine::GameObject* parent, engine::Vec2 position = {});

// The screens' atlas (art/ui/atlas.json).
ui::Atlas* atlas();

ui::Sprite* sprite(engine::GameObject* parent, const std::string& name, const std::string& spriteName,
                   engine::Vec2 size, engine::Vec2 position = {}, int depth = 0,
                   ui::Sprite::Type type = ui::Sprite::Type::Simple);
// A sprite on an existing object.
ui::Sprite* spriteOn(engine::GameObject* object, const std::string& spriteName, engine::Vec2 size, int depth = 0,
                     ui::Sprite::Type type = ui::Sprite::Type::Simple);

struct TextStyle {
    int size = 48;
    engine::Color color = colors::cream;
    bool bold = true;
    ui::Label::Alignment alignment = ui::Label::Alignment::Center;
    ui::Label::Effect effect = ui::Label::Effect::None;
    engine::Color effectColor = colors::brown;
    float effectDistance = 4;
};
// A label sized w × h (ShrinkContent); with w = 0 it takes the size of its text (ResizeFreely).
ui::Label* label(engine::GameObject* parent, const std::string& name, const std::string& text, const TextStyle& style,
                 engine::Vec2 position = {}, engine::Vec2 size = {}, int depth = 5);

ui::Quad* quad(engine::GameObject* parent, const std::string& name, engine::Color color, engine::Vec2 size,
               engine::Vec2 position = {}, int depth = 0);

ui::Panel* panelOn(engine::GameObject* object, int depth);

// Tweeners for named animations, built disabled.
ui::TweenAlpha* fade(engine::GameObject* object, float from, float to, float duration_sec, float delay_sec = 0,
                     tween::Ease ease = tween::Ease::Linear);
ui::TweenScale* pop(engine::GameObject* object, float from, float to, float duration_sec, float delay_sec = 0,
                    tween::Ease ease = tween::Ease::OutBack);
ui::TweenPosition* slide(engine::GameObject* object, engine::Vec2 from, engine::Vec2 to, float duration_sec,
                         float delay_sec = 0, tween::Ease ease = tween::Ease::OutCubic);

using Tweens = std::vector<ui::Tweener*>;
inline Tweens operator+(Tweens a, const Tweens& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Where hidden parts wait: far above the screen, so nothing on them can be tapped (a part
// only shrunk would still catch taps at its centre).
inline constexpr engine::Vec2 kAway{0, 4000};
// Shows a part standing at `at`: it comes from away to its place as the pop (from small to
// full size) begins.
Tweens popIn(engine::GameObject* object, engine::Vec2 at, float duration_sec, float delay_sec = 0);
// Hides it: it shrinks, then goes away.
Tweens popOut(engine::GameObject* object, engine::Vec2 at, float duration_sec, float delay_sec = 0);
// Keeps it away for the whole of a set (a page that opens afresh hides what a later set shows).
Tweens keepAway(engine::GameObject* object, engine::Vec2 at);
// Puts a part away at build time (it starts hidden).
void startAway(engine::GameObject* object, engine::Vec2 at);

// The fly-in of a list's entries (a staggered grid tween on the grid's object, built disabled):
// each visible entry slides in by fromX units, perDelay after the one before, taking
// perDuration, easing out. Play it once the entries exist.
TweenGrid* flyInTween(engine::GameObject* gridObject, float fromX, float perDelay_sec, float perDuration_sec);

// Adds a named set of tweeners to a screen's animation.
void addSet(UITweenerAnimation& animation, const std::string& name, const Tweens& tweeners);

// A pill button from the atlas (sliced) with a caption; the caller adds its behaviour.
engine::GameObject* pillButton(engine::GameObject* parent, const std::string& name, const std::string& spriteName,
                               const std::string& caption, engine::Vec2 size, engine::Vec2 position, int depth,
                               int captionSize = 60);
// Makes an object clickable: a collider matching its widget, the engine's button (for click
// listeners) and the pressed and disabled feedback of UIButtonColors.
void clickable(engine::GameObject* object);

}  // namespace scenes::screens::build
