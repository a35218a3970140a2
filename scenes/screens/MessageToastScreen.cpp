// The message toast's layout: a dark pill low on the screen (under every screen's header and
// "now playing" card, above the song list's hints), over every screen but the boot curtain, with
// one line of text and a CANCEL button at its end for a message that can be given up.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/MessageToast.h"

namespace scenes::screens {
using namespace build;

MessageToast* buildMessageToast(engine::GameObject* uiRoot) {
    engine::GameObject* view = node("MessageToast", uiRoot);
    auto* toast = view->addComponent<MessageToast>();
    engine::GameObject* root = node("Root", view, {0, -700});
    ui::Panel* panel = panelOn(root, depth::notice - 1);
    panel->setAlpha(0);
    toast->uiPanel_root.reset(panel);
    spriteOn(root, "panel_dark", {980, 120}, 1, ui::Sprite::Type::Sliced);
    TextStyle style{.size = 38, .color = colors::cream, .bold = true};
    toast->textWidth = 920;
    toast->textWidthBesideCancel = 640;
    toast->textXBesideCancel = -120;
    toast->uiLabel_text.reset(label(root, "Text", "", style, {0, 0}, {920, 90}, 3));
    engine::GameObject* cancel = pillButton(root, "Cancel", "button_coral", "CANCEL", {240, 96}, {355, 0}, 4, 40);
    cancel->addComponent<MessageToastCancelButton>()->toast.reset(toast);
    cancel->setActive(false);
    toast->go_cancel.reset(cancel);
    return toast;
}

}  // namespace scenes::screens
