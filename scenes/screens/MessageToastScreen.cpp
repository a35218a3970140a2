// The message toast's layout: a dark pill under the top of the screen, over every screen but
// the boot curtain, with one line of text.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/MessageToast.h"

namespace scenes::screens {
using namespace build;

MessageToast* buildMessageToast(engine::GameObject* uiRoot) {
    engine::GameObject* view = node("MessageToast", uiRoot);
    auto* toast = view->addComponent<MessageToast>();
    engine::GameObject* root = node("Root", view, {0, 560});
    ui::Panel* panel = panelOn(root, depth::notice - 1);
    panel->setAlpha(0);
    toast->uiPanel_root.reset(panel);
    spriteOn(root, "panel_dark", {980, 120}, 1, ui::Sprite::Type::Sliced);
    TextStyle style{.size = 38, .color = colors::cream, .bold = true};
    toast->uiLabel_text.reset(label(root, "Text", "", style, {0, 0}, {920, 90}, 3));
    return toast;
}

}  // namespace scenes::screens
