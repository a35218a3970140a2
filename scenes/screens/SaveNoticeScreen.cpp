// The save notice's layout: a dark strip along the foot of the screen, over every screen
// but the boot curtain, that slides up when the progress cannot be saved and down again
// once it is. It takes no taps: what lies under it stays playable.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/SaveNotice.h"
#include "uikit/UITweenerAnimation.h"

namespace scenes::screens {
using namespace build;

namespace {

constexpr engine::Vec2 kStripAt{0, -893};  // under the belt's plates
constexpr engine::Vec2 kStripBelow{0, -1060};  // out of sight under the screen's foot

}  // namespace

SaveNotice* buildSaveNotice(engine::GameObject* uiRoot) {
    engine::GameObject* view = node("SaveNotice", uiRoot);
    auto* notice = view->addComponent<SaveNotice>();
    engine::GameObject* root = node("Root", view);
    panelOn(root, depth::notice);
    auto* anim = root->addComponent<UITweenerAnimation>();
    notice->uitweenerAnimation_root.reset(anim);

    engine::GameObject* strip = node("Strip", root, kStripAt);
    spriteOn(strip, "panel_dark", {1000, 128}, 1, ui::Sprite::Type::Sliced);
    TextStyle title{.size = 36, .color = colors::amber, .effect = ui::Label::Effect::Outline, .effectDistance = 3};
    notice->uiLabel_title.reset(label(strip, "Title", "PROGRESS CANNOT BE SAVED", title, {0, 26}, {900, 44}, 3));
    TextStyle reason{.size = 28, .color = colors::cream, .bold = false};
    notice->uiLabel_reason.reset(label(strip, "Reason", "", reason, {0, -16}, {920, 36}, 3));

    addSet(*anim, "open", {fade(root, 0, 1, 0.25f), slide(strip, kStripBelow, kStripAt, 0.4f)});
    addSet(*anim, "close",
           {fade(root, 1, 0, 0.3f, 0.1f), slide(strip, kStripAt, kStripBelow, 0.4f, 0, tween::Ease::InCubic)});
    root->setActive(false);  // "open" shows it
    return notice;
}

}  // namespace scenes::screens
