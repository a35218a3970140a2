// The UI gallery run headless: the counter counts, the ring fills, the card opens at start and
// the button closes and reopens it, the list scrolls by dragging inside its clip; a screenshot
// of the running scene is saved under the build folder (ui-gallery/gallery.png).
#include <filesystem>

#include "../ui/ui_fixture.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "scenes/gallery/UiGallery.h"
#include "ui/Label.h"
#include "ui/UIRenderer.h"

namespace {

class GalleryTest : public UiTest {
protected:
    void SetUp() override {
        reset();  // the gallery brings its own UI root
        engine::RendererConfig config;
        config.headless = true;
        ASSERT_TRUE(engine::Renderer::init(config));
        scenes::gallery::registerUiGallery();
    }
    void TearDown() override {
        reset();
        engine::Renderer::shutdown();
    }
    static void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    static engine::GameObject* find(const char* name) { return engine::GameObject::find(name); }
};

TEST_F(GalleryTest, RunsItsDemonstrationsAndAnswersThePointer) {
    engine::LogCapture log;
    const std::filesystem::path shot = std::filesystem::path(BK_BINARY_DIR) / "ui-gallery" / "gallery.png";
    std::filesystem::create_directories(shot.parent_path());
    std::filesystem::remove(shot);
    engine::Renderer::requestScreenshotAt(1.5, shot.string());

    engine::SceneManager::loadSceneNow(scenes::gallery::kUiGalleryScene);
    seconds(1.6);
    EXPECT_TRUE(std::filesystem::exists(shot));
    const auto& drawn = ui::UIRenderer::lastFrame();
    EXPECT_GT(drawn.widgetsDrawn, 30);
    EXPECT_GT(drawn.widgetsCulled, 0) << "tiles below the list's clip are not drawn";

    engine::GameObject* card = find("card");
    ASSERT_NE(card, nullptr);
    EXPECT_NEAR(card->transform().localScale().x, 1, 1e-3) << "opened at start";
    const std::string counted = find("score")->getComponent<ui::Label>()->text();
    seconds(0.5);
    EXPECT_EQ(find("score")->getComponent<ui::Label>()->text(), "345");
    EXPECT_NE(counted, "0");

    engine::GameObject* list = find("list");
    EXPECT_NEAR(list->getComponent<ui::Panel>()->clipOffset().y, -130, 0.5f) << "the spring scrolled it";

    // The button closes the card (it deactivates when its set has played) and opens it again.
    const engine::Vec2 button = find("button")->transform().position().xy();
    pointerDown(button);
    pointerUp(button);
    EXPECT_EQ(find("caption")->getComponent<ui::Label>()->text().empty(), false);
    seconds(0.5);
    EXPECT_FALSE(card->activeSelf());
    pointerDown(button);
    pointerUp(button);
    EXPECT_TRUE(card->activeSelf());

    // Dragging a tile scrolls the list further.
    const float before = list->transform().localPosition().y;
    pointerDown({0, -520});
    pointerMove({0, -470});
    pointerMove({0, -420});
    pointerUp({0, -420});
    EXPECT_GT(list->transform().localPosition().y, before + 90);
    EXPECT_FALSE(log.contains("could not")) << log.all();
    EXPECT_FALSE(log.contains("Cannot")) << log.all();
}

}  // namespace
