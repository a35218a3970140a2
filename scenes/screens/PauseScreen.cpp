// The pause overlay's layout: the paused play field dimmed, a cream card with its ribbon,
// and the four choices: resume (the big one), retry, home and the settings.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/PauseOverlayController.h"
#include "ui/Controls.h"
#include "ui/Input.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

namespace {

// Lays out the pause overlay and connects it to its controller. The builder puts the controller on
// an outer object and everything visible under a root, then gives each button a type through
// bindPause, so a tap reaches the controller as a PauseOverlayButtonType. Showing and hiding go
// through two named sets, "open" and "close", on the root's animation, which the controller holds.
void bindPause(engine::GameObject* object, PauseOverlayController* overlay, PauseOverlayButtonType type) {
    auto* b = object->addComponent<PauseOverlayButton>();
    b->controller.reset(overlay);
    b->type = type;
}

}  // namespace

PauseOverlayController* buildPauseOverlay(engine::GameObject* uiRoot) {
    engine::GameObject* screen = node("PauseOverlay", uiRoot);
    auto* overlay = screen->addComponent<PauseOverlayController>();
    engine::GameObject* root = node("Root", screen);
    panelOn(root, depth::pause);
    auto* anim = root->addComponent<UITweenerAnimation>();
    overlay->uiTweenerAnimation_root.reset(anim);

    ui::Quad* dim = quad(root, "Dim", engine::Color{0.10f, 0.05f, 0.11f, 0.7f}, {1080, 1920}, {}, 0);
    dim->gameObject().addComponent<ui::Collider>();  // the paused field takes no taps
    constexpr float kCardY = 0;
    engine::GameObject* card = node("Card", root, {0, kCardY});
    spriteOn(card, "panel", {820, 1000}, 1, ui::Sprite::Type::Sliced);
    // Follows from the card's height: 1000 / 2 - 10 = 490. A card of another size needs this
    // changed by hand.
    engine::GameObject* ribbon = node("Ribbon", card, {0, 490});
    spriteOn(ribbon, "ribbon", {760, 170}, 2);
    TextStyle ribbonStyle{.size = 64, .color = colors::cream, .effect = ui::Label::Effect::Outline, .effectDistance = 4};
    label(ribbon, "Title", "PAUSED", ribbonStyle, {0, 14}, {540, 90}, 3);
    label(card, "Hint", "The kitchen waits for you.", TextStyle{.size = 40, .color = colors::brownSoft, .bold = false},
          {0, 330}, {700, 60}, 3);

    engine::GameObject* resume = pillButton(card, "Resume", "button_green", "RESUME", {620, 190}, {0, 150}, 4, 72);
    bindPause(resume, overlay, PauseOverlayButtonType::Resume);
    // Retry and Home are 300 wide at -165 and 165, which leaves 30 between them and nearly matches
    // the 620 of the buttons above and below.
    engine::GameObject* retry = pillButton(card, "Retry", "button_coral", "RETRY", {300, 150}, {-165, -70}, 4, 54);
    bindPause(retry, overlay, PauseOverlayButtonType::Retry);
    engine::GameObject* home = pillButton(card, "Home", "button_amber", "HOME", {300, 150}, {165, -70}, 4, 54);
    bindPause(home, overlay, PauseOverlayButtonType::Home);
    engine::GameObject* settings =
        pillButton(card, "Settings", "button_cream", "SETTINGS", {620, 150}, {0, -270}, 4, 54);
    // The caption is pillButton's first child; brown keeps it readable on the cream button.
    settings->children().front()->getComponent<ui::Label>()->setColor(colors::brown);
    bindPause(settings, overlay, PauseOverlayButtonType::Settings);

    // The fade ends at 0.15 s, so the card is fully visible while it still grows to full size
    // until 0.25 s.
    addSet(*anim, "open", {fade(root, 0, 1, 0.15f), pop(card, 0.85f, 1, 0.25f)});
    addSet(*anim, "close", {fade(root, 1, 0, 0.15f)});
    // The controller's object stays active; only the visible part is hidden.
    root->setActive(false);
    return overlay;
}

}  // namespace scenes::screens
