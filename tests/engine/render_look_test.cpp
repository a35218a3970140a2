// The look of a draw and clipping by material, by the pixels they give: blend colour and gamma
// from a material ("_Blend", "_Gamma") on textured, solid and translucent draws; the texture
// copies they need staying few and following the texture's pixels; a particle system clipped
// by its material's clip range; and the same pixels from the GPU renderer when a display is
// there to make one (under a virtual display: SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl).
#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "render_fixtures.h"

#include "engine/render/Drawable.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderLook.h"

using namespace engine;
using render_test::Image;
using render_test::Rgba;

namespace {

// What the formula of RenderLook.h gives for an opaque pixel, in 8-bit channels.
Rgba expected(Rgba c, const RenderLook& look) {
    const Color out = RenderLook::apply({c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1}, look);
    return {static_cast<int>(std::lround(out.r * 255)), static_cast<int>(std::lround(out.g * 255)),
            static_cast<int>(std::lround(out.b * 255)), 255};
}

bool near(Rgba p, Rgba e, int tolerance = 3) {
    return std::abs(p.r - e.r) <= tolerance && std::abs(p.g - e.g) <= tolerance && std::abs(p.b - e.b) <= tolerance;
}

std::string text(Rgba p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

std::shared_ptr<Material> lookMaterial(const RenderLook& look) {
    auto m = std::make_shared<Material>();
    m->setColor(MaterialIds::blend(), look.blend);
    m->setFloat(MaterialIds::gamma(), look.gamma);
    return m;
}

// Draws a 200 × 200 quad at (x, y) on the canvas with the material's look.
void quadAt(Texture* texture, float x, float y, Color vertexColor, const Material* m) {
    const Color32 c = Color32::from(vertexColor);
    const Vertex v[4] = {{{x, y}, c, {0, 0}}, {{x + 200, y}, c, {1, 0}}, {{x + 200, y + 200}, c, {1, 1}},
                         {{x, y + 200}, c, {0, 1}}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    Canvas::drawIndexed(texture, v, idx, BlendMode::Alpha, m);
}

struct LookCase {
    const char* what;
    Rgba colour;
    RenderLook look;
};

const LookCase kCases[] = {
    {"no look", {120, 60, 200, 255}, {}},
    {"a pressed button's faint white blend and raised gamma", {120, 60, 200, 255}, {{1, 1, 1, 32 / 255.0f}, 1.064f}},
    {"a disabled button's half black blend", {120, 60, 200, 255}, {{0, 0, 0, 0.5f}, 1}},
    {"gamma alone", {64, 128, 192, 255}, {{1, 1, 1, 0}, 2}},
    {"a coloured blend with gamma below 1", {200, 180, 40, 255}, {{0, 0.5f, 1, 0.25f}, 0.8f}},
};

class LookTest : public RenderTest {
protected:
    // Each case twice: once from a texture of its colour, once as a solid fill.
    void drawCases() {
        materials.clear();
        textures.clear();
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const LookCase& c = kCases[i];
            const std::string png = render_test::writePng(
                render_test::tempDir() / ("case" + std::to_string(i) + ".png"), 8, 8,
                SDL_Color{static_cast<Uint8>(c.colour.r), static_cast<Uint8>(c.colour.g),
                          static_cast<Uint8>(c.colour.b), 255});
            textures.push_back(Textures::get(png));
            materials.push_back(lookMaterial(c.look));
        }
        layer = Canvas::addLayer(0, [this] {
            for (size_t i = 0; i < std::size(kCases); ++i) {
                const Rgba c = kCases[i].colour;
                const float y = 40 + 260.0f * static_cast<float>(i);
                quadAt(textures[i], 40, y, Color::white(), materials[i].get());
                quadAt(nullptr, 300, y, Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f), materials[i].get());
            }
        });
    }
    void checkCases(const Image& img) {
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const LookCase& c = kCases[i];
            const int y = 140 + 260 * static_cast<int>(i);
            const Rgba want = expected(c.colour, c.look);
            EXPECT_TRUE(near(img.at(140, y), want)) << c.what << " (texture): " << text(img.at(140, y)) << " want " << text(want);
            EXPECT_TRUE(near(img.at(400, y), want)) << c.what << " (solid): " << text(img.at(400, y)) << " want " << text(want);
        }
    }
    void TearDown() override {
        if (layer) Canvas::removeLayer(layer);
        RenderTest::TearDown();
    }
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<Texture*> textures;
    int layer = 0;
};

}  // namespace

TEST_F(LookTest, BlendAndGammaChangeThePixelsByTheirFormula) {
    makeCamera(Color::black());
    drawCases();
    Image img(shoot("look.png"));
    ASSERT_TRUE(img.ok());
    checkCases(img);
}

TEST_F(LookTest, ATranslucentPixelIsMixedThenCoversWhatItCovered) {
    makeCamera(Color::rgb(0x204060));
    const RenderLook look{{1, 1, 1, 0.5f}, 1.25f};
    auto m = lookMaterial(look);
    const int l = Canvas::addLayer(0, [&] { quadAt(nullptr, 100, 100, Color(0.8f, 0.2f, 0.4f, 0.5f), m.get()); });
    Image img(shoot("translucent.png"));
    Canvas::removeLayer(l);
    const Color mixed = RenderLook::apply({0.8f, 0.2f, 0.4f, 0.5f}, look);
    const Color bg = Color::rgb(0x204060);
    const Rgba want{static_cast<int>(std::lround((mixed.r * 0.5f + bg.r * 0.5f) * 255)),
                    static_cast<int>(std::lround((mixed.g * 0.5f + bg.g * 0.5f) * 255)),
                    static_cast<int>(std::lround((mixed.b * 0.5f + bg.b * 0.5f) * 255)), 255};
    EXPECT_TRUE(near(img.at(200, 200), want)) << text(img.at(200, 200)) << " want " << text(want);
}

TEST_F(LookTest, CopiesOfATextureAreFewAndFollowItsPixels) {
    const std::string png = render_test::writePng(render_test::tempDir() / "atlas.png", 64, 64, SDL_Color{100, 50, 25, 255});
    Texture* t = Textures::get(png);
    // Two regions and the same region again: two copies, then a hit.
    const detail::VariantMap a = detail::textureVariant(*t, 110, 0, 0, 0.25f, 0.25f);
    const detail::VariantMap b = detail::textureVariant(*t, 110, 0.5f, 0.5f, 0.75f, 0.75f);
    const detail::VariantMap again = detail::textureVariant(*t, 110, 0.05f, 0.05f, 0.2f, 0.2f);
    ASSERT_TRUE(a.texture && b.texture);
    EXPECT_NE(a.texture, t);
    EXPECT_NE(a.texture, b.texture);
    EXPECT_EQ(again.texture, a.texture) << "a region inside a copy reuses it";
    EXPECT_EQ(t->variants().entries.size(), 2u);
    // The copy holds the power of the pixels; coordinates map into it.
    const auto* px = static_cast<const uint8_t*>(a.texture->surface()->pixels);
    EXPECT_EQ(px[0], static_cast<int>(std::lround(255 * std::pow(100 / 255.0, 1 / 1.1))));
    EXPECT_NEAR(0.25f * a.su + a.ou, 16.0f / a.texture->width() * 64 / 64 + 0.0f, 0.1f);
    // New pixels: the old copies go.
    t->markDirty();
    const detail::VariantMap fresh = detail::textureVariant(*t, 110, 0, 0, 0.25f, 0.25f);
    EXPECT_EQ(t->variants().entries.size(), 1u);
    EXPECT_TRUE(fresh.texture);
    // Never more than a few per texture, however many gammas a fade passes through.
    for (int step = 101; step < 140; ++step) detail::textureVariant(*t, step, 0, 0, 1, 1);
    EXPECT_LE(t->variants().entries.size(), 8u);
    // A white texture (a font's glyphs) needs no copy: the power and the mask leave it as it is.
    const std::string white = render_test::writePng(render_test::tempDir() / "white.png", 8, 8, SDL_Color{255, 255, 255, 128});
    Texture* w = Textures::get(white);
    EXPECT_EQ(detail::textureVariant(*w, 150, 0, 0, 1, 1).texture, w);
    EXPECT_EQ(detail::textureVariant(*w, 0, 0, 0, 1, 1).texture, w);
}

TEST_F(LookTest, AParticleSystemIsClippedByItsMaterialsClipRange) {
    makeCamera(Color::black());
    auto* o = GameObject::create("sparks");
    auto* ps = o->addComponent<ParticleSystem>();
    ps->burstCount = 0;
    ps->startSize = 6;  // world units: 576 logical px, the middle of the screen
    ps->startSpeed = 0;
    ps->startLifetime = 10;
    ps->startColor = Color(1, 0.5f, 0);
    auto m = std::make_shared<Material>();
    // Keep world x in [−1, 1] and y in [0, 2]: centre (0, 1), extent (1, 1).
    m->setInt(MaterialIds::clip(), 1);
    m->setVector(MaterialIds::clipRange(0), {0, -1, 1, 1});
    ps->setSharedMaterials({m});
    frames(1);
    ps->emit(1);
    Image img(shoot("clipped.png"));
    // World (0, 1) is the screen's (540, 864); (0, −1) is (540, 1056), below the range.
    EXPECT_TRUE(render_test::near(img.at(540, 864), 255, 128, 0, 40));
    EXPECT_TRUE(render_test::near(img.at(540, 1056), 0, 0, 0)) << "below the clip range";
    EXPECT_TRUE(render_test::near(img.at(700, 864), 0, 0, 0)) << "right of the clip range";
    // A tint in the material colours the particles.
    m->setInt(MaterialIds::clip(), 0);
    m->setColor(MaterialIds::tintColor(), Color(0, 1, 1, 1));
    Image tinted(shoot("tinted.png"));
    EXPECT_TRUE(render_test::near(tinted.at(540, 1056), 0, 128, 0, 40)) << "unclipped and tinted";
}

// The GPU renderer: a window on a real display (SDL_VIDEODRIVER=x11 under a virtual display).
TEST_F(LookTest, TheGpuRendererGivesTheSamePixels) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) == "dummy" || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display (run under a virtual display with SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl)";
    Renderer::shutdown();
    RendererConfig config;
    config.windowWidth = 1080;
    config.windowHeight = 1920;
    config.vsync = false;
    ASSERT_TRUE(Renderer::init(config));
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(Renderer::sdlRenderer(), &info);
    if (std::string(info.name) == "software") GTEST_SKIP() << "no GPU renderer on this display";
    makeCamera(Color::black());
    drawCases();
    Image img(shoot("gpu.png"));
    ASSERT_TRUE(img.ok());
    RecordProperty("renderer", info.name);
    checkCases(img);
}
