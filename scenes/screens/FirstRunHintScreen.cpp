// The first-run hint's layout: the title dimmed, a cream card under a ribbon with three lines
// (tap as the ring closes, hold a slide to its end, the keys that play) and GOT IT.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/FirstRunHintController.h"
#include "ui/Controls.h"
#include "ui/Focus.h"
#include "ui/Input.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

// Builds the hint hidden and returns its controller. The controller sits on the outer node and
// everything visible hangs under Root, so switching Root off hides the hint while the controller's
// own object stays active.
FirstRunHintController* buildFirstRunHint(engine::GameObject* uiRoot) {
    engine::GameObject* screen = node("FirstRunHint", uiRoot);
    auto* hint = screen->addComponent<FirstRunHintController>();
    engine::GameObject* root = node("Root", screen);
    panelOn(root, depth::pause);
    auto* anim = root->addComponent<UITweenerAnimation>();
    hint->uiTweenerAnimation_root.reset(anim);

    ui::Quad* dim = quad(root, "Dim", engine::Color{0.10f, 0.05f, 0.11f, 0.75f}, {1080, 1920}, {}, 0);
    dim->gameObject().addComponent<ui::Collider>();  // the title behind takes no taps
    engine::GameObject* card = node("Card", root);
    spriteOn(card, "panel", {900, 1120}, 1, ui::Sprite::Type::Sliced);
    // The card is 1120 high, so its top edge is at 560; a ribbon centred at 550 straddles that
    // edge.
    engine::GameObject* ribbon = node("Ribbon", card, {0, 550});
    spriteOn(ribbon, "ribbon", {760, 170}, 2);
    TextStyle ribbonStyle{.size = 60, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 4};
    label(ribbon, "Title", "HOW TO PLAY", ribbonStyle, {0, 14}, {560, 90}, 3);

    TextStyle head{.size = 50, .color = colors::coral};
    TextStyle body{.size = 38, .color = colors::brown, .bold = false};
    // The tap icon is offset down and right and one depth higher, so it overlaps the ring's lower
    // right part instead of hiding under it.
    sprite(card, "Ring", "ring_back", {150, 150}, {0, 360}, 2);
    sprite(card, "Tap", "icon_tap", {90, 104}, {70, 320}, 3);
    label(card, "TapHead", "TAP ON THE BEAT", head, {0, 230}, {800, 70}, 3);
    label(card, "TapBody", "Tap a target just as its outer ring\ncloses onto it.", body, {0, 145}, {800, 110}, 3);
    label(card, "SlideHead", "HOLD A SLIDE", head, {0, 20}, {800, 70}, 3);
    label(card, "SlideBody", "Press at its start, keep holding while\nthe ring runs along, let go at its end.", body,
          {0, -65}, {800, 110}, 3);
    // Created empty and handed to the controller, since the other lines are fixed text and this
    // one is not set here.
    hint->uiLabel_keys.reset(label(card, "Keys", "", TextStyle{.size = 34, .color = colors::brownSoft, .bold = false},
                                   {0, -200}, {800, 60}, 3));
    label(card, "Miss", "The first miss ends the run.", TextStyle{.size = 34, .color = colors::brownSoft, .bold = false},
          {0, -255}, {800, 60}, 3);

    // Spans -335 to -505, which leaves 50 units under the last line (ending at -285) and 55 above
    // the card's bottom edge at -560.
    engine::GameObject* ok = pillButton(card, "GotIt", "button_green", "GOT IT", {480, 170}, {0, -420}, 4, 64);
    ok->addComponent<FirstRunHintButton>()->controller.reset(hint);
    ok->addComponent<ui::FocusMark>();

    // The fade is on Root, so the dim and the card appear together; only the card scales, from
    // 0.85, so the dim keeps covering the full screen.
    addSet(*anim, "open", {fade(root, 0, 1, 0.2f), pop(card, 0.85f, 1, 0.3f)});
    addSet(*anim, "close", {fade(root, 1, 0, 0.2f)});
    root->setActive(false);
    return hint;
}

}  // namespace scenes::screens
