// The boot screen's layout: the title over a warm curtain, a small "warming up" line, and the
// fade that uncovers the main scene.
#include "scenes/screens/ScreenBuilders.h"
#include "scenes/screens/UiBuild.h"
#include "screens/InitViewController.h"
#include "ui/Input.h"
#include "uikit/SceneBehaviours.h"

namespace scenes::screens {
using namespace build;

// Lays out the boot screen under its own UI root and returns the InitViewController that carries
// the next scene's name and the closing fade. buildUiRoot is shared with the main scene's screens,
// so a change to it reaches both.
engine::GameObject* buildUiRoot(const std::string& name) {
    engine::GameObject* root = engine::GameObject::create(name);
    root->addComponent<ui::Root>();
    root->addComponent<ui::Camera>();
    root->addComponent<DisableCameraIfNotFirstCamera>();  // the boot scene's camera routes the pointer
    return root;
}

InitViewController* buildBootScreen(const std::string& sceneToLoad) {
    engine::GameObject* uiRoot = buildUiRoot("Boot UI");
    engine::GameObject* view = node("InitView", uiRoot);
    auto* init = view->addComponent<InitViewController>();
    init->sceneToLoad = sceneToLoad;

    engine::GameObject* root = node("Root", view);
    panelOn(root, depth::boot);
    auto* curtain = node("Curtain", root)->addComponent<ui::Texture>();
    curtain->setTexture("art/ui/boot_background.svg", 1080, 1920);
    curtain->setSize(1080, 1920);
    auto* title = node("Title", root, {0, 300})->addComponent<ui::Texture>();
    title->setTexture("art/ui/title.svg", 1000, 560);
    title->setSize(1000, 560);
    title->setDepth(1);
    // The title swells by 3% over 1.2 s and back without end. It is enabled here, unlike the
    // tweens that wait for a controller.
    ui::TweenScale* breathe = pop(&title->gameObject(), 1, 1.03f, 1.2f, 0, tween::Ease::InOutSine);
    breathe->style = ui::Tweener::Style::PingPong;
    breathe->setEnabled(true);

    TextStyle lineStyle{.size = 44, .color = colors::cream, .bold = false};
    // The escaped bytes are a UTF-8 ellipsis.
    ui::Label* line = label(root, "Loading", "Warming up the kitchen\xE2\x80\xA6", lineStyle, {0, -560}, {}, 2);
    ui::TweenAlpha* glow = fade(&line->gameObject(), 0.35f, 0.9f, 0.9f, 0, tween::Ease::InOutSine);
    glow->style = ui::Tweener::Style::PingPong;
    glow->setEnabled(true);

    // Handed to the controller without being enabled here. It sits on the root panel, so curtain,
    // title and line fade out together in 0.6 s.
    init->ta_root.reset(fade(root, 1, 0, 0.6f, 0, tween::Ease::InQuad));
    return init;
}

}  // namespace scenes::screens
