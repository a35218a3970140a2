// A small scene drawn headless and saved as PNG: sprites (PNG and SVG), a line, particles,
// world text and screen text, checked pixel by pixel; letterboxing on a wider target; no
// drawing at all when no screenshot is due.
#include <SDL.h>

#include "render_fixtures.h"

#include "engine/core/Random.h"

using namespace engine;
using render_test::Image;
using render_test::near;

namespace {

// Builds the test scene (camera: 96 logical px per world unit, origin at the screen centre).
void buildScene(const std::filesystem::path& dir) {
    // Size 10 is half the view's height, so world (x, y) lands at screen (540 + 96x, 960 − 96y).
    // The pixel checks in the test below all follow from this: the red sprite at (0, 5) is centred
    // at (540, 480).
    RenderTest::makeCamera();

    auto* red = GameObject::create("red");
    red->transform().setLocalPosition({0, 5, 0});
    red->transform().setLocalScale({3, 3, 1});
    auto* redSprite = red->addComponent<SpriteRenderer>();
    // Unscaled, the 100 px image is one world unit wide; the scale of 3 makes it 3 × 96 = 288 px,
    // covering x from 396 to 684.
    redSprite->setSprite(Sprite::load(render_test::writePng(dir / "red.png", 100, 100, {230, 20, 20, 255})));

    auto* green = GameObject::create("green");
    green->transform().setLocalPosition({2, 5, 0});
    auto* greenSprite = green->addComponent<SpriteRenderer>();
    // The document is only 20 × 10, but it is loaded at 200 × 100 pixels. At 100 pixels per unit
    // that makes 2 × 1 units, or 192 × 96 px centred on x = 732, from 636 to 828.
    greenSprite->setSprite(Sprite::load(render_test::writeSvg(dir / "green.svg", 20, 10, "#20c020"), 100,
                                        {0.5f, 0.5f}, 200, 100));
    greenSprite->setSortingOrder(1);

    auto* line = GameObject::create("line")->addComponent<LineRenderer>();
    const Vec3 points[] = {{-4, -2, 0}, {4, -2, 0}};
    line->setPositions(points);
    // Half a unit is 48 px. At world y = −2 the line is centred on screen row 1152 and fills rows
    // 1128 to 1176, from x = 156 to 924.
    line->setWidth(0.5f);
    line->setStartColor(Color(1, 1, 0));
    line->setEndColor(Color(0, 1, 1));

    auto* sparks = GameObject::create("sparks");
    sparks->transform().setLocalPosition({0, -6, 0});
    auto* ps = sparks->addComponent<ParticleSystem>();
    ps->burstCount = 60;
    // The lifetime has to outlast the sixteen frames run before the picture is complete, about
    // 0.27 s, or there would be no particles left to count.
    ps->startLifetime = 2;
    ps->startSpeed = {1, 3};
    ps->startSize = 0.3f;
    ps->startColor = Color(1, 0.6f, 0.1f);
    ps->play();

    auto* title = GameObject::create("title");
    title->transform().setLocalPosition({0, 8, 0});
    auto* text = title->addComponent<TextMesh>();
    text->setText("Beat Kitchen");
    // 96 font pixels at 96 pixels per unit give one font pixel per logical pixel. At world y = 8
    // the title is centred on row 192, inside the band of rows 140 to 250 searched later.
    text->setFontSize(96);
    text->setPixelsPerUnit(96);
}

}  // namespace

TEST_F(RenderTest, SceneScreenshotShowsEveryKindOfDrawing) {
    const auto dir = render_test::tempDir();
    // Seeded before the scene is built, so that anything drawing from Random gets the same
    // sequence on each run.
    Random::initState(7);
    buildScene(dir);
    const int layer = Canvas::addLayer(0, [] {
        Canvas::fillRect({20, 1760, 1040, 140}, Color(0, 0, 0, 0.5f));
        // The anchor's y of 1830 is the middle of the panel: 1760 + 140 / 2.
        Canvas::drawText(Fonts::getDefault(64), "Score 1234", {60, 1830}, Color::white(), TextAlign::Left,
                         TextVAlign::Middle);
    });
    // Gives the burst time to spread before the picture is taken. These frames draw nothing, as no
    // screenshot is due yet.
    frames(15);
    const std::string path = shoot("scene.png");
    Canvas::removeLayer(layer);

    Image img(path);
    ASSERT_TRUE(img.ok()) << path;
    EXPECT_EQ(img.width(), 1080);
    EXPECT_EQ(img.height(), 1920);
    EXPECT_TRUE(near(img.at(1000, 1000), 0x10, 0x20, 0x40)) << "camera background";
    EXPECT_TRUE(near(img.at(460, 480), 230, 20, 20)) << "red sprite, 288 px square centred at (540, 480)";
    EXPECT_TRUE(near(img.at(732, 480), 0x20, 0xc0, 0x20)) << "green sprite drawn above the red one";
    EXPECT_TRUE(near(img.at(900, 480), 0x10, 0x20, 0x40)) << "green sprite ends at x = 828";
    // The sample is 14 px in from the line's end, where the gradient has moved by about 2 %, or 5
    // of 255; the tolerance of 30 covers that.
    EXPECT_TRUE(near(img.at(170, 1152), 255, 255, 0, 30)) << "line starts yellow";
    EXPECT_TRUE(near(img.at(910, 1152), 0, 255, 255, 30)) << "line ends cyan";
    // Row 1122 is 6 px above the line's upper edge at 1128, so a line drawn too wide would show
    // here.
    EXPECT_TRUE(near(img.at(540, 1152 - 30), 0x10, 0x20, 0x40)) << "line is 48 px wide";

    // Text: bright pixels in the title band and in the screen-text band.
    auto brightIn = [&](int x0, int y0, int x1, int y1) {
        // Counts pixels whose channels are all at least 235, which leaves out most of the softened
        // glyph edges. The checks need only a rough amount of ink, not exact glyph shapes.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (near(img.at(x, y), 255, 255, 255, 20)) ++n;
        return n;
    };
    EXPECT_GT(brightIn(240, 140, 840, 250), 2000) << "world text";
    EXPECT_EQ(brightIn(0, 140, 200, 250), 0) << "world text is centred";
    EXPECT_GT(brightIn(60, 1800, 500, 1870), 1000) << "screen text";

    // Particles: orange pixels around (540, 1536).
    int orange = 0;
    // Looks at every second pixel both ways, a quarter of the area. The colour sought is the start
    // colour (1, 0.6, 0.1) times 255.
    for (int y = 1300; y < 1800; y += 2)
        for (int x = 240; x < 840; x += 2)
            if (near(img.at(x, y), 255, 153, 26, 40)) ++orange;
    EXPECT_GT(orange, 50);
}

// Changes only the width; SetUp reads it through the virtual call. The height still fits exactly,
// so the scale stays 1 and each bar is (1440 − 1080) / 2 = 180 px wide.
class WideRenderTest : public RenderTest {
    int offscreenWidth() const override { return 1440; }
};

TEST_F(WideRenderTest, WiderTargetIsLetterboxedWithBlackBars) {
    // A white background, so that the black bars cannot be mistaken for the camera's own colour.
    makeCamera(Color(1, 1, 1));
    Image img(shoot("wide.png"));
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img.width(), 1440);
    EXPECT_TRUE(near(img.at(10, 960), 0, 0, 0)) << "left bar";
    EXPECT_TRUE(near(img.at(1430, 960), 0, 0, 0)) << "right bar";
    EXPECT_TRUE(near(img.at(720, 960), 255, 255, 255)) << "play field";
    EXPECT_TRUE(near(img.at(190, 960), 255, 255, 255)) << "play field starts at x = 180";
}

TEST_F(RenderTest, HeadlessFramesDrawNothingUntilAScreenshotIsDue) {
    makeCamera();
    // Something visible has to be in the world, or zero draw calls would prove nothing.
    GameObject::create("s")->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(Textures::white()));
    frames(3);
    EXPECT_EQ(Renderer::lastFrameStats().drawCalls, 0);

    const std::string later = (render_test::tempDir() / "at.png").string();
    // The time is on the engine's clock, which the three frames above have already brought to 0.05
    // at 1/60 s each.
    Renderer::requestScreenshotAt(0.1, later);
    frames(2);  // t = 0.0833: not yet
    EXPECT_FALSE(std::filesystem::exists(later));
    EXPECT_TRUE(Renderer::screenshotPending());
    frames(1);  // t = 0.1
    EXPECT_TRUE(std::filesystem::exists(later));
    EXPECT_FALSE(Renderer::screenshotPending());
    EXPECT_EQ(Renderer::lastFrameStats().drawCalls, 1);
}

TEST_F(RenderTest, UnwritableScreenshotPathIsReported) {
    makeCamera();
    LogCapture log;
    // tempDir() creates only its own folder, so the parent of x.png does not exist and the save
    // must fail.
    const std::string bad = (render_test::tempDir() / "no-such-folder" / "x.png").string();
    Renderer::requestScreenshot(bad);
    frames(1);
    EXPECT_TRUE(log.contains("Cannot save the screenshot " + bad));
}
