// Shapes made of quads that share edges drawn by SDL's software renderer (headless, as every
// screenshot is and as windows without a graphics device are): bordered panels cut in nine
// and a tiled strip, at positions, sizes and scales that put their inner edges between
// device pixels, must show no column or row of the background where two quads meet.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui_fixture.h"
#include "engine/render/Render.h"
#include "engine/render/Texture.h"

namespace {

namespace fs = std::filesystem;

const engine::Color kBackground = engine::Color::rgb(0x102040);

class QuadSeamsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::Log::setEchoToStderr(false);
        fs::create_directories(_dir);
    }
    void TearDown() override {
        UiTest::TearDown();
        engine::Renderer::shutdown();
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
        engine::Log::setEchoToStderr(true);
    }

    // An opaque orange square of 64 × 64, as an SVG.
    std::string orangeSquare() {
        const fs::path svg = _dir / "orange.svg";
        std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                              "<rect width='64' height='64' fill='#ff8000'/></svg>";
        return svg.string();
    }

    // A rectangle in logical pixels (left, top, right, bottom).
    struct Box {
        float x0, y0, x1, y1;
    };

    // The background pixels inside each box (two device pixels in from its outline, where the
    // outer edges' own rounding cannot reach) of a screenshot of the next frame taken at
    // width × height; listed as "x,y" for the first few.
    std::string seams(int width, int height, const std::vector<Box>& boxes, int& count) {
        engine::RendererConfig config;
        config.headless = true;
        config.offscreenWidth = width;
        config.offscreenHeight = height;
        EXPECT_TRUE(engine::Renderer::init(config));
        const fs::path file = _dir / ("shot-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
        engine::Renderer::requestScreenshot(file.string());
        frames(1);
        engine::Texture* shot = engine::Textures::get(file.string());
        // The letterboxed play field on the target.
        const float scale = std::min(width / 1080.0f, height / 1920.0f);
        const float left = (width - 1080 * scale) / 2, top = (height - 1920 * scale) / 2;
        std::string where;
        count = 0;
        for (const Box& b : boxes) {
            const int x0 = static_cast<int>(std::floor(left + b.x0 * scale)) + 2;
            const int x1 = static_cast<int>(std::floor(left + b.x1 * scale)) - 2;
            const int y0 = static_cast<int>(std::floor(top + b.y0 * scale)) + 2;
            const int y1 = static_cast<int>(std::floor(top + b.y1 * scale)) - 2;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const engine::Color c = shot->pixelAt(x, y);
                    if (std::fabs(c.r - kBackground.r) + std::fabs(c.g - kBackground.g) +
                            std::fabs(c.b - kBackground.b) > 0.1f)
                        continue;
                    if (++count <= 8) where += " " + std::to_string(x) + "," + std::to_string(y);
                }
        }
        return where;
    }

    fs::path _dir = fs::temp_directory_path() / ("bk_quad_seams_" + std::to_string(::getpid()));
};

TEST_F(QuadSeamsTest, SlicedPanelsAndTiledStripsMeetWithoutGaps) {
    auto* camera = engine::GameObject::create("Main Camera");
    camera->setTag("MainCamera");
    auto* view = camera->addComponent<engine::Camera>();
    view->setOrthographicSize(10);  // 96 logical pixels per unit
    view->setBackgroundColor(kBackground);

    const std::string square = orangeSquare();
    ui::Atlas* atlas = ui::Atlas::create("seams", square, 64, 64);
    atlas->add({"panel", 0, 0, 64, 64, 16, 16, 16, 16});

    // Panels in the upper half: each at its own fraction of a pixel, size and scale (the
    // scale as a pop-in animation passes through it), cut at 16 pixels from every side.
    std::vector<Box> boxes;
    for (int i = 0; i < 12; ++i) {
        const float w = 201.37f + i * 7.31f, h = 80.13f + i * 2.77f, s = 0.913f + i * 0.0437f;
        const engine::Vec3 at{-260.0f + (i % 2) * 520 + i * 0.173f, 820.0f - (i / 2) * 160 - i * 0.291f, 0};
        auto* panel = widget<ui::Sprite>("panel" + std::to_string(i), nullptr, at, w, h);
        panel->setAtlas(atlas);
        panel->setSpriteName("panel");
        panel->type = ui::Sprite::Type::Sliced;
        panel->transform().setLocalScale({s, s, 1});
        const engine::Vec2 c = ui::uiToScreen({at.x, at.y});
        boxes.push_back({c.x - w * s / 2, c.y - h * s / 2, c.x + w * s / 2, c.y + h * s / 2});
    }

    // Strips in the lower half: one image repeated seven times across, as the belt is.
    engine::Texture* orange = engine::Textures::get(square, 64, 64);
    for (int i = 0; i < 8; ++i) {
        const float w = 7 * (0.613f + i * 0.0179f), h = 0.71f + i * 0.037f;
        const engine::Vec2 at{-4.7f + i * 0.0313f + (i % 2) * 0.37f, -1.3f - i * 1.03f};
        auto* strip = engine::GameObject::create("strip" + std::to_string(i));
        strip->transform().setLocalPosition({at.x, at.y, 0});
        auto* sprite = strip->addComponent<engine::SpriteRenderer>();
        sprite->setSprite(engine::Sprite::fromTexture(orange, 64, {0, 0.5f}));
        sprite->setSize({w, h});
        auto material = std::make_shared<engine::Material>();
        material->mainTextureScale = {7, 1};
        sprite->setMaterial(material);
        boxes.push_back({540 + at.x * 96, 960 - (at.y + h / 2) * 96, 540 + (at.x + w) * 96, 960 - (at.y - h / 2) * 96});
    }

    frames(1);
    struct Target {
        int width, height;
    };
    // The window's first size, the screenshots' size, and a window resized to another shape.
    for (const Target t : {Target{540, 960}, Target{1080, 1920}, Target{700, 1000}}) {
        int count = 0;
        const std::string where = seams(t.width, t.height, boxes, count);
        EXPECT_EQ(count, 0) << t.width << " x " << t.height << ": the background shows at" << where;
    }
}

}  // namespace
