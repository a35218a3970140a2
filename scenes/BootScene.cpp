// The boot scene: the play-field camera and a title card.
#include "scenes/BootScene.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas.h"

namespace scenes {
namespace {

// Draws the title text on the screen layer while the boot scene lives.
class TitleCard : public engine::Behaviour {
protected:
    void onEnable() override {
        _layer = engine::Canvas::addLayer(0, [] {
            engine::Canvas::drawText(engine::Fonts::getDefault(120), "Beat Kitchen", {540, 700},
                                     engine::Color::rgb(0xFFF4E0), engine::TextAlign::Center,
                                     engine::TextVAlign::Middle);
        });
    }
    void onDisable() override { engine::Canvas::removeLayer(_layer); }

private:
    int _layer = 0;
};

}  // namespace

void buildBootScene(engine::Scene&) {
    engine::GameObject* cameraObject = engine::GameObject::create("Main Camera");
    cameraObject->setTag("MainCamera");
    auto* camera = cameraObject->addComponent<engine::Camera>();
    camera->setOrthographicSize(10);
    camera->setBackgroundColor(engine::Color::rgb(0x2B1B2E));

    engine::GameObject::create("Title")->addComponent<TitleCard>();
}

}  // namespace scenes
