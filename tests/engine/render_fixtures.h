// Helpers for the rendering tests: a headless renderer with its off-screen target, small
// image files made on the spot, and reading back pixels of a saved screenshot.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine_fixture.h"
#include "engine/render/Render.h"

namespace render_test {

inline std::filesystem::path tempDir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("bk_render_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    return dir;
}

// A w × h PNG of one colour.
inline std::string writePng(const std::filesystem::path& file, int w, int h, SDL_Color c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    return file.string();
}

// An SVG document of viewBox w × h: one rectangle filling it in the given colour.
inline std::string writeSvg(const std::filesystem::path& file, int w, int h, const std::string& fill) {
    std::ofstream(file) << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h
                        << "' viewBox='0 0 " << w << " " << h << "'><rect width='" << w << "' height='" << h
                        << "' fill='" << fill << "'/></svg>";
    return file.string();
}

struct Rgba {
    int r, g, b, a;
};

// Pixels of a PNG on disk, RGBA.
class Image {
public:
    explicit Image(const std::string& path) {
        if (SDL_Surface* raw = IMG_Load(path.c_str())) {
            _s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Image() { if (_s) SDL_FreeSurface(_s); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    bool ok() const { return _s != nullptr; }
    int width() const { return _s->w; }
    int height() const { return _s->h; }
    Rgba at(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(_s->pixels) + y * _s->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    SDL_Surface* _s = nullptr;
};

inline bool near(Rgba p, int r, int g, int b, int tolerance = 8) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

}  // namespace render_test

// A fresh world with a headless renderer whose off-screen target is the logical size.
class RenderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Log::setEchoToStderr(false);
        engine::RendererConfig config;
        config.headless = true;
        config.offscreenWidth = offscreenWidth();
        config.offscreenHeight = offscreenHeight();
        ASSERT_TRUE(engine::Renderer::init(config));
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(render_test::tempDir(), ignored);
        engine::Renderer::shutdown();
        engine::Log::setEchoToStderr(true);
    }
    virtual int offscreenWidth() const { return 1080; }
    virtual int offscreenHeight() const { return 1920; }

public:
    // A camera at the origin showing 10 units of height (96 logical px per unit).
    static engine::Camera* makeCamera(engine::Color background = engine::Color::rgb(0x102040)) {
        auto* o = engine::GameObject::create("Main Camera");
        o->setTag("MainCamera");
        auto* cam = o->addComponent<engine::Camera>();
        cam->setOrthographicSize(10);
        cam->setBackgroundColor(background);
        return cam;
    }

protected:
    // Runs one frame that saves a screenshot; returns its path.
    std::string shoot(const std::string& name) {
        const std::string path = (render_test::tempDir() / name).string();
        engine::Renderer::requestScreenshot(path);
        frames(1);
        return path;
    }
};
