// World rendering: textures and their cache, the camera's mapping, sprite and line geometry,
// tiled scrolling materials, particles, and the draw order / batching of the renderer.
#include <SDL.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "render_fixtures.h"
#include "store_fixtures.h"

#include "engine/core/Random.h"
#include "engine/render/SvgSize.h"

using namespace engine;
using render_test::Image;
using render_test::near;

namespace {

// The default view: world origin at the screen centre, 96 px per unit.
CameraView defaultView() {
    // 96 px per unit shows 1920 / 96 = 20 units from top to bottom. World y points up and screen y
    // down, so the world point (1, 2) lands at (540 + 96, 960 - 192).
    CameraView v;
    v.pixelsPerUnit = 96;
    return v;
}

// A component's geometry, as the batcher would send it.
struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};
// The batch begins without a renderer and is never flushed here, so what the drawable adds is
// still pending and can be copied out. Tests can then check exact vertices without rendering an
// image.
Geometry geometryOf(Drawable& d, const CameraView& view = defaultView()) {
    RenderBatch batch;
    batch.begin(nullptr);
    d.draw(batch, view);
    return {batch.pendingVertices(), batch.pendingIndices()};
}

// The default tolerance is a hundredth of a pixel when the points are screen positions, enough for
// float rounding; the camera round trip passes a tighter one.
void expectNear(Vec2 a, Vec2 b, float tol = 0.01f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

}  // namespace

// ---- textures ------------------------------------------------------------------------------

TEST_F(RenderTest, ImagesLoadOnceAtTheirSizeAndSvgAtTheAskedSize) {
    const auto dir = render_test::tempDir();
    const std::string png = render_test::writePng(dir / "a.png", 30, 20, {1, 2, 3, 255});
    const std::string svg = render_test::writeSvg(dir / "b.svg", 40, 20, "#ff0000");

    Texture* t = Textures::get(png);
    EXPECT_EQ(t->width(), 30);
    EXPECT_EQ(t->height(), 20);
    EXPECT_FALSE(t->isPlaceholder());
    EXPECT_EQ(Textures::get(png), t) << "cached by path";
    EXPECT_EQ(Textures::get(png, 300, 300), t) << "a PNG ignores the raster size";

    struct Case { int w, h, expectW, expectH; };
    // A zero side is worked out from the declared 40 x 20: a width of 80 gives 80 * 20 / 40 = 40
    // high, and a height of 50 gives 100 wide. Two zeros keep the declared size.
    for (const Case c : {Case{0, 0, 40, 20}, Case{200, 100, 200, 100}, Case{80, 0, 80, 40}, Case{0, 50, 100, 50}}) {
        Texture* s = Textures::get(svg, c.w, c.h);
        EXPECT_EQ(s->width(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(s->height(), c.expectH) << c.w << "x" << c.h;
    }
    // For an SVG the raster size is part of what identifies the cached texture: two sizes of one
    // file are two textures, while the same request returns the same pointer.
    EXPECT_NE(Textures::get(svg, 200, 100), Textures::get(svg, 80, 0));
    EXPECT_EQ(Textures::get(svg, 200, 100), Textures::get(svg, 200, 100));

    // The aspect ratio comes from the sizes the document declares, in whatever form: read
    // from the text when they are plain pixels, else from the rasteriser.
    struct Declared { const char* name; const char* attributes; int w, expectH; };
    // Each row asks for a width and expects the height that follows from the ratio. For example,
    // 20mm by 10mm is 2:1, so 64 gives 32, and a 60 x 20 viewBox is 3:1, so 90 gives 30. With 99.5
    // x 50 the result is rounded: 100 / 1.99 = 50.25 becomes 50.
    for (const Declared d : {Declared{"px", R"(width="300px" height="150px")", 120, 60},
                             Declared{"plain", R"(height="90" width="45")", 30, 60},
                             Declared{"fraction", R"(width="99.5" height="50")", 100, 50},
                             Declared{"mm", R"(width="20mm" height="10mm")", 64, 32},
                             Declared{"viewbox", R"(viewBox="0 0 60 20")", 90, 30}}) {
        const auto file = dir / (std::string(d.name) + ".svg");
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " << d.attributes
                            << "><rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#00ff00\"/></svg>";
        Texture* byWidth = Textures::get(file.string(), d.w, 0);
        EXPECT_FALSE(byWidth->isPlaceholder()) << d.name;
        EXPECT_EQ(byWidth->width(), d.w) << d.name;
        EXPECT_EQ(byWidth->height(), d.expectH) << d.name;
        // The same document asked by height has to lead back to the same width; for the fraction,
        // 50 * 1.99 = 99.5 rounds up to 100.
        Texture* byHeight = Textures::get(file.string(), 0, d.expectH);
        EXPECT_EQ(byHeight->width(), d.w) << d.name;
    }
}

TEST_F(RenderTest, MissingImageLogsItsNameOnceAndDrawsTheChecker) {
    LogCapture log;
    Texture* t = Textures::get("art/definitely-missing.svg", 64, 64);
    // Asked again with the same path and size, the failure is not reported a second time, or the
    // count below would be 2.
    Textures::get("art/definitely-missing.svg", 64, 64);
    EXPECT_TRUE(t->isPlaceholder());
    EXPECT_EQ(log.count("definitely-missing.svg"), 1);
    EXPECT_EQ(t->width(), 64);

    // The checker is magenta and black, and a sprite of it draws that way.
    makeCamera();
    auto* o = GameObject::create("missing");
    o->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(t, 64.0f / 4));  // 4 units = 384 px
    Image img(shoot("missing.png"));
    ASSERT_TRUE(img.ok());
    std::set<std::pair<bool, bool>> seen;  // (magenta, black)
    // The sprite spans 540 ± 192, so x runs from 348 to 732, and row 800 lies within its height.
    // The scan stays inside those edges. A blended pixel between two squares adds (false, false)
    // to the set and does no harm.
    for (int x = 360; x < 720; x += 12) {
        const auto p = img.at(x, 800);
        seen.insert({near(p, 255, 0, 255), near(p, 0, 0, 0)});
    }
    EXPECT_TRUE(seen.count({true, false}));
    EXPECT_TRUE(seen.count({false, true}));

    const char junk[] = "not an image";
    Texture* bad = Textures::fromMemory("downloaded-icon", junk, sizeof junk);
    EXPECT_TRUE(bad->isPlaceholder());
    EXPECT_TRUE(log.contains("Cannot decode image downloaded-icon"));
}

// The rasteriser fails on an SVG without a size yet keeps what it parsed: such documents are
// refused before it, with the reason, and the sizes it would read are read the same way.
TEST_F(RenderTest, SvgSizesAreReadAsTheRasteriserReadsThemAndSizelessOnesAreRefused) {
    // A size comes from width and height, or from the last two numbers of the viewBox, split by
    // spaces or a comma. The viewBox stands in for a percentage but does not rescue a bad number:
    // width -3 is refused although the viewBox says 10 x 10.
    const struct {
        const char* document;
        const char* why;  // empty: it has a size
    } cases[] = {
        {"<svg width='40' height='20'/>", ""},
        {"<svg width='4in' height='2.5e1px' viewBox='0 0 1 1'/>", ""},
        {"<svg viewBox='0 0 30,15'/>", ""},
        {"<svg width='100%' height='50%' viewBox='-5 -5 64 32'/>", ""},  // a percentage takes the viewBox
        {"<svg width='10' height='10'><svg width='7'/></svg>", ""},
        {"<svg width='10' height='10'><svg width='-7'/></svg>", "no size"},  // a nested <svg> overrides
        {"<svg width='-3' height='10' viewBox='0 0 10 10'/>", "no size"},
        {"<svg viewBox='0 0 0 10'/>", "no size"},
        {"<svg width='inf' height='0x10'/>", "no size"},
        {"<svg width=' 5' height='5'/>", "no size"},
        {"<svg><rect width='10' height='10'/></svg>", "no size"},  // a size from its shapes only
        {"<html><body/></html>", "no <svg> element"},
        {"", "not a readable SVG document"},
        {"not an image <svg", "not a readable SVG document"},
    };
    for (const auto& c : cases) {
        std::string why;
        const bool sized = svgDeclaresSize(c.document, why);
        // An empty reason starts with its terminator, so !*c.why is true for the documents that
        // should have a size.
        EXPECT_EQ(sized, !*c.why) << c.document << ": " << why;
        if (*c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.document << ": " << why;
        }
    }

    // Through the texture loader: the checker, and an error naming the file and the cause.
    LogCapture log;
    const auto dir = render_test::tempDir();
    std::ofstream(dir / "sizeless.svg") << "<svg xmlns='http://www.w3.org/2000/svg'><circle r='4'/></svg>";
    Texture* t = Textures::get((dir / "sizeless.svg").string(), 32, 32);
    EXPECT_TRUE(t->isPlaceholder());
    EXPECT_TRUE(log.contains("sizeless.svg: the SVG document has no size")) << log.all();
    const char junk[] = "<svg this is not XML";
    // The size leaves out the string's terminating zero, so the decoder gets the text alone.
    EXPECT_TRUE(Textures::fromMemory("downloaded-badge", junk, sizeof junk - 1)->isPlaceholder());
    EXPECT_TRUE(log.contains("Cannot decode image downloaded-badge: not a readable SVG document")) << log.all();
}

// A file image lets go of its CPU pixels once the GPU has them, and reads its file again when
// a new renderer needs a copy.
TEST_F(RenderTest, FileImagesDropTheirPixelsOnceUploadedAndReloadForANewRenderer) {
    const auto dir = render_test::tempDir();
    Texture* t = Textures::get(render_test::writePng(dir / "green.png", 16, 16, {0, 255, 0, 255}));
    ASSERT_NE(t->surface(), nullptr) << "pixels kept until drawn";
    // Taken before the draw, while this image's 16 * 16 * 4 = 1024 bytes are still counted. The
    // later check compares the difference, so pixels held by other textures do not matter.
    const size_t before = Textures::cpuBytes();
    makeCamera(Color::black());
    auto* o = GameObject::create("green");
    o->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(t, 16.0f / 2));  // 2 units
    Image first(shoot("first.png"));
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(near(first.at(540, 960), 0, 255, 0));
    EXPECT_EQ(t->surface(), nullptr);
    EXPECT_EQ(t->cpuBytes(), 0u);
    EXPECT_EQ(Textures::cpuBytes(), before - 16 * 16 * 4);
    EXPECT_EQ(t->width(), 16) << "the size stays known";

    RendererConfig config;
    config.headless = true;
    // The new renderer has none of the old one's GPU copies, and the CPU pixels are already gone,
    // so green in the second picture has to come from the file. The camera and the sprite stay in
    // the scene across the restart.
    Renderer::shutdown();
    ASSERT_TRUE(Renderer::init(config));
    Image second(shoot("second.png"));
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(near(second.at(540, 960), 0, 255, 0)) << "read again for the new renderer";
    EXPECT_FALSE(t->isPlaceholder());
}

// Headless, an SVG whose document declares its size waits for its first draw to be
// rasterised: its size must be the one rasterising it now gives, for every way of asking.
TEST_F(RenderTest, HeadlessSvgsAreRasterisedWhenFirstDrawnAtTheSizeTheyWouldHaveHad) {
    const auto dir = render_test::tempDir();
    const std::string doc = render_test::writeSvg(dir / "wide.svg", 40, 20, "#00ff00");
    std::ifstream in(doc, std::ios::binary);
    // The file's exact bytes are kept so that fromMemory can decode the same document at once and
    // serve as the reference for the waiting texture.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Ask { int w, h; };
    // The requests cover the declared size, an exact 2:1, boxes too wide and too tall for the
    // drawing, a near miss that needs rounding (81 x 41), and one side left out. No expected sizes
    // are written down: the texture decoded at once supplies them.
    for (const Ask a : {Ask{0, 0}, Ask{200, 100}, Ask{200, 50}, Ask{50, 200}, Ask{81, 41}, Ask{77, 0}, Ask{0, 33}}) {
        Texture* waiting = Textures::get(doc, a.w, a.h);
        Texture* now = Textures::fromMemory("wide@" + std::to_string(a.w) + "x" + std::to_string(a.h), bytes.data(),
                                            bytes.size(), a.w, a.h);
        EXPECT_EQ(waiting->cpuBytes(), 0u) << a.w << "x" << a.h << ": not rasterised before it is drawn";
        EXPECT_FALSE(waiting->isPlaceholder());
        EXPECT_EQ(waiting->width(), now->width()) << a.w << "x" << a.h;
        EXPECT_EQ(waiting->height(), now->height()) << a.w << "x" << a.h;
    }
    // A document that would fail to rasterise fails at load, as it does in a window; a nested
    // one (the rasteriser takes the last size) is sized by the rasteriser itself.
    LogCapture log;
    // The root element already gives a readable size, but the text breaks off inside <rect.
    // Finding a size is therefore not enough to put off the work; the whole document has to parse
    // first.
    std::ofstream(dir / "cut.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect";
    EXPECT_TRUE(Textures::get((dir / "cut.svg").string(), 80, 0)->isPlaceholder());
    EXPECT_TRUE(log.contains("cut.svg: not a readable SVG document")) << log.all();
    // The two sizes have different ratios, so a mix-up would show: at a width of 60 the outer 40 x
    // 20 would give a height of 30, the inner 10 x 30 a height of 180.
    const std::string nested = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><svg width='10' "
                               "height='30'/></svg>";
    std::ofstream(dir / "nested.svg") << nested;
    Texture* inner = Textures::get((dir / "nested.svg").string(), 60, 0);
    Texture* innerNow = Textures::fromMemory("nested", nested.data(), nested.size(), 60, 0);
    EXPECT_EQ(inner->width(), innerNow->width());
    EXPECT_EQ(inner->height(), innerNow->height());

    makeCamera(Color::black());
    Texture* t = Textures::get(doc, 200, 100);
    auto* o = GameObject::create("wide");
    // 200 px at 50 px per unit is 4 units, or 384 px on screen. The sprite reaches from x = 348 to
    // 732, so the second sample at 540 + 150 = 690 is near its right end and shows that the
    // drawing fills the width.
    o->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(t, 200.0f / 4));  // 4 units wide
    Image img(shoot("wide.png"));
    ASSERT_TRUE(img.ok());
    EXPECT_TRUE(near(img.at(540, 960), 0, 255, 0)) << "rasterised for the frame that drew it";
    EXPECT_TRUE(near(img.at(540 + 150, 960), 0, 255, 0));
    EXPECT_EQ(t->width(), 200);
}

// Headless, SVG bytes decoded on a worker (a streamed atlas) also wait for their first draw,
// at the size decoding them now gives; bytes that cannot be decoded fail as they always did.
TEST_F(RenderTest, HeadlessSvgBytesDecodedOnAWorkerWaitForTheirFirstDraw) {
    const auto dir = render_test::tempDir();
    std::ifstream in(render_test::writeSvg(dir / "wide.svg", 40, 20, "#00ff00"), std::ios::binary);
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Arrived {
        std::unique_ptr<Texture> texture;
        std::string error;
        // Needed beside the texture, because a null texture is also how a failed decode arrives.
        bool done = false;
    };
    auto decodeLater = [](const std::string& key, const std::string& bytes, int w, int h) {
        // The callback holds its own share of the result. If the wait gives up and this function
        // returns, a late callback still writes to live memory.
        auto arrived = std::make_shared<Arrived>();
        Textures::decodeAsync(key, std::vector<uint8_t>(bytes.begin(), bytes.end()), w, h,
                              [arrived](std::unique_ptr<Texture> t, const std::string& error) {
                                  arrived->texture = std::move(t);
                                  arrived->error = error;
                                  arrived->done = true;
                              });
        EXPECT_TRUE(bktest::pumpUntil([&] { return arrived->done; }));
        return arrived;
    };
    struct Ask { int w, h; };
    for (const Ask a : {Ask{0, 0}, Ask{200, 100}, Ask{81, 41}, Ask{77, 0}}) {
        SCOPED_TRACE(std::to_string(a.w) + "x" + std::to_string(a.h));
        auto waiting = decodeLater("streamed", doc, a.w, a.h);
        ASSERT_TRUE(waiting->texture) << waiting->error;
        Texture* now = Textures::fromMemory("wide@" + std::to_string(a.w) + "x" + std::to_string(a.h), doc.data(),
                                            doc.size(), a.w, a.h);
        EXPECT_EQ(waiting->texture->cpuBytes(), 0u) << "not rasterised before it is drawn";
        EXPECT_EQ(waiting->texture->width(), now->width());
        EXPECT_EQ(waiting->texture->height(), now->height());
    }
    // A failed decode hands over no texture and an error text, unlike Textures::get and
    // fromMemory, which return the checker. Empty input has a reason of its own, separate from
    // text that does not parse.
    for (const std::string& bad : {std::string("<svg this is not XML"), std::string()}) {
        auto failed = decodeLater("downloaded-badge", bad, 32, 32);
        EXPECT_FALSE(failed->texture);
        const std::string expected = bad.empty() ? "Cannot decode image downloaded-badge: no bytes"
                                                 : "Cannot decode image downloaded-badge: not a readable SVG document";
        // Just the start is compared, so the message may go on with further detail.
        EXPECT_EQ(failed->error.substr(0, expected.size()), expected);
    }

    auto streamed = decodeLater("streamed", doc, 200, 100);
    ASSERT_TRUE(streamed->texture);
    makeCamera(Color::black());
    auto* o = GameObject::create("wide");
    // The sprite gets a raw pointer while the result in streamed keeps ownership, so streamed has
    // to outlive the rendering below.
    o->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(streamed->texture.get(), 200.0f / 4));
    Image img(shoot("streamed.png"));
    ASSERT_TRUE(img.ok());
    EXPECT_TRUE(near(img.at(540, 960), 0, 255, 0)) << "rasterised for the frame that drew it";
    EXPECT_TRUE(near(img.at(540 + 150, 960), 0, 255, 0));
    // 200 * 100 * 4 = 80000 bytes stay after the upload. A file image can drop its pixels because
    // its path can be read again; these bytes came from memory and have no file behind them.
    EXPECT_EQ(streamed->texture->cpuBytes(), 200u * 100 * 4) << "kept, as every image decoded from memory";
    EXPECT_FALSE(streamed->texture->isPlaceholder());
}

// ---- camera --------------------------------------------------------------------------------

TEST_F(RenderTest, CameraMapsWorldToTheLogicalScreenAndBack) {
    Camera* cam = makeCamera();
    // The orthographic size is half the visible height: 5 means 10 units over 1920 px, hence 192.
    cam->setOrthographicSize(5);  // 192 px per unit
    cam->transform().setLocalPosition({2, 3, -10});
    EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), 192);
    expectNear(cam->worldToScreenPoint({2, 3, 0}), {540, 960});
    expectNear(cam->worldToScreenPoint({3, 4, 0}), {540 + 192, 960 - 192});
    // The corner is 540 / 192 = 2.8125 units left of the camera and 960 / 192 = 5 units above it,
    // which gives (-0.8125, 8).
    const Vec3 topLeft = cam->screenToWorldPoint({0, 0});
    EXPECT_NEAR(topLeft.x, 2 - 540.0f / 192, 1e-4);
    EXPECT_NEAR(topLeft.y, 3 + 5, 1e-4);
    // Two opposite corners and a point off the pixel grid go to the world and back; an error in
    // either direction that the other does not cancel would move them.
    for (Vec2 p : {Vec2{0, 0}, Vec2{1080, 1920}, Vec2{123.5f, 1500}})
        expectNear(cam->worldToScreenPoint(cam->screenToWorldPoint(p)), p, 1e-3f);
    const Rect r = cam->worldRect();
    EXPECT_NEAR(r.height, 10, 1e-5);
    EXPECT_NEAR(r.width, 10 * 1080.0f / 1920, 1e-5);
}

TEST_F(RenderTest, MainCameraPrefersTheTaggedOne) {
    auto* plain = GameObject::create("plain")->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), plain);
    Camera* tagged = makeCamera();
    EXPECT_EQ(Camera::main(), tagged);
    // A disabled camera is passed over even when it is tagged, so the choice falls back to the
    // untagged one.
    tagged->setEnabled(false);
    EXPECT_EQ(Camera::main(), plain);
}

// ---- sprites and materials -----------------------------------------------------------------

TEST_F(RenderTest, SpriteQuadFollowsPivotTransformAndFlip) {
    Texture* tex = Textures::white();  // 4 × 4
    auto* o = GameObject::create("s");
    auto* sr = o->addComponent<SpriteRenderer>();
    sr->setSprite(Sprite::fromTexture(tex, 4, {0, 0}));  // 1 × 1 unit, pivot bottom-left
    o->transform().setLocalPosition({1, 2, 0});

    // The corners come as top-left, top-right, bottom-right, bottom-left. The fixed indices in
    // this test depend on that order.
    Geometry g = geometryOf(*sr);
    ASSERT_EQ(g.vertices.size(), 4u);
    expectNear(g.vertices[3].position, {540 + 96, 960 - 192});       // bottom-left at the object
    expectNear(g.vertices[1].position, {540 + 192, 960 - 288});      // top-right one unit up-right

    // A flip moves the corners but keeps their indices and texture coordinates. Vertex 1 goes from
    // local (1, 1) to (-1, 1), which is world x = 0 and screen x = 540.
    sr->setFlipX(true);  // mirrored about the pivot: now extends to the left
    g = geometryOf(*sr);
    expectNear(g.vertices[1].position, {540, 960 - 288});
    EXPECT_FLOAT_EQ(g.vertices[1].uv.x, 1) << "the texture's right edge is on the left now";

    sr->setFlipX(false);
    o->transform().setLocalEulerAngles({0, 0, 90});  // turn a quarter left about the pivot
    o->transform().setLocalScale({2, 2, 1});
    g = geometryOf(*sr);
    // Scale comes first, then the turn, then the move: (1, 0) becomes (2, 0), then (0, 2), then
    // (1, 4) in the world, which is 4 * 96 = 384 px above the centre.
    expectNear(g.vertices[2].position, {540 + 96, 960 - 192 - 192});  // local (1, 0) → up 2 units
    sr->setColor(Color(1, 0, 0, 0.5f));
    // Half alpha is 0.5 * 255 = 127.5 and rounds up to 128.
    EXPECT_EQ(geometryOf(*sr).vertices[0].color, (Color32{255, 0, 0, 128}));
    sr->setColor(Color(1, 0, 0, 0));  // faded out: no geometry at all (hidden targets wait like this)
    EXPECT_TRUE(geometryOf(*sr).vertices.empty());
}

TEST_F(RenderTest, TiledMaterialCutsRepeatsAtTheirSeamsAndScrollsWithTheClock) {
    const auto dir = render_test::tempDir();
    Texture* tex = Textures::get(render_test::writePng(dir / "belt.png", 100, 100, {255, 255, 255, 255}));
    auto* sr = GameObject::create("belt")->addComponent<SpriteRenderer>();
    Sprite half = Sprite::fromTexture(tex, 100);
    half.rect = {0, 0, 50, 100};  // the left half of the texture: u in [0, 0.5]
    sr->setSprite(half);
    sr->setSize({1, 3});
    auto belt = std::make_shared<Material>();
    // Three repeats over a height of 3 units make each cell 1 unit, or 96 px, tall.
    belt->mainTextureScale = {1, 3};
    belt->scrollSpeed = {0, 0.25f};
    sr->setMaterial(belt);

    struct Case { int moreFrames; size_t quads; };  // offsets 0, 0.25, 0.5, 0 (4 s)
    // The frame counts add up: 0, 60, 120 and 240 frames are 0, 1, 2 and 4 s. At offset 0 the
    // seams meet the belt's ends and three whole cells suffice. At 0.25 the end cells are cut,
    // 0.75 + 1 + 1 + 0.25, which takes four quads.
    for (const Case c : {Case{0, 3}, Case{60, 4}, Case{60, 4}, Case{120, 3}}) {
        frames(c.moreFrames);
        Geometry g = geometryOf(*sr);
        ASSERT_EQ(g.vertices.size(), c.quads * 4) << "after " << Time::time() << " s";
        float covered = 0;
        for (size_t q = 0; q < c.quads; ++q) {
            const Vertex* v = &g.vertices[q * 4];
            // Vertex 3 is at the bottom and vertex 0 at the top, and screen y grows downwards, so
            // each height is positive. Together they must make 3 * 96 = 288 px; a gap or an
            // overlap between cells would change the sum.
            covered += v[3].position.y - v[0].position.y;  // bottom − top, screen pixels
            for (int k = 0; k < 4; ++k) {
                EXPECT_GE(v[k].uv.x, 0);
                // Repeats have to wrap within the sprite's rect, not the whole texture. A u above
                // 0.5 would show the right half, which is not part of this sprite.
                EXPECT_LE(v[k].uv.x, 0.5f + 1e-6f) << "stays inside the sprite's rect";
                EXPECT_GE(v[k].uv.y, 0);
                EXPECT_LE(v[k].uv.y, 1 + 1e-6f);
            }
        }
        EXPECT_NEAR(covered, 3 * 96, 0.05f) << "the cells cover the whole belt without gaps";
    }
    EXPECT_NEAR(belt->currentOffset().y, 0.0f, 1e-4) << "4 s at a quarter repeat per second wraps to 0";
}

// ---- lines ---------------------------------------------------------------------------------

TEST_F(RenderTest, LineWidthColourAndSpace) {
    auto* o = GameObject::create("line");
    auto* line = o->addComponent<LineRenderer>();
    EXPECT_TRUE(geometryOf(*line).vertices.empty()) << "no points";
    const Vec3 one[] = {{0, 0, 0}};
    line->setPositions(one);
    EXPECT_TRUE(geometryOf(*line).vertices.empty()) << "one point";

    const Vec3 pts[] = {{-1, 0, 0}, {1, 0, 0}};
    line->setPositions(pts);
    line->setStartWidth(0.5f);
    line->setEndWidth(0.25f);
    line->setStartColor(Color(1, 0, 0));
    line->setEndColor(Color(0, 0, 1));
    Geometry g = geometryOf(*line);
    // Each point gives two vertices, one on either side of the line: 0 and 1 at the start, 2 and 3
    // at the end. The quad between them is two triangles, hence six indices.
    ASSERT_EQ(g.vertices.size(), 4u);
    ASSERT_EQ(g.indices.size(), 6u);
    // The distance is taken without its sign, so the test does not fix which side of the line
    // comes first. The widths are 48 px at the start and 24 px at the end.
    EXPECT_NEAR(std::fabs(g.vertices[0].position.y - g.vertices[1].position.y), 0.5f * 96, 0.01f);
    EXPECT_NEAR(std::fabs(g.vertices[2].position.y - g.vertices[3].position.y), 0.25f * 96, 0.01f);
    EXPECT_EQ(g.vertices[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(g.vertices[3].color, (Color32{0, 0, 255, 255}));

    // In world space the points ignore the object's transform, so moving it changes nothing. In
    // local space the same move lifts the line by one unit, 96 px less in screen y.
    o->transform().setLocalPosition({0, 1, 0});
    EXPECT_NEAR(geometryOf(*line).vertices[0].position.y, g.vertices[0].position.y, 1e-3) << "world space";
    line->setUseWorldSpace(false);
    EXPECT_NEAR(geometryOf(*line).vertices[0].position.y, g.vertices[0].position.y - 96, 1e-3) << "local space";
}

TEST_F(RenderTest, LineCornersAreMitredAndDuplicatePointsStayFinite) {
    auto* line = GameObject::create("line")->addComponent<LineRenderer>();
    const Vec3 corner[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    line->setPositions(corner);
    line->setWidth(0.5f);
    Geometry g = geometryOf(*line);
    // Three points give six vertices, so the two segments share the pair at the corner instead of
    // each ending in its own.
    ASSERT_EQ(g.vertices.size(), 6u);
    // Both corner vertices sit on the diagonal, √2 half-widths from the corner point.
    const Vec2 cornerPx{540 + 96, 960};
    // Vertices 2 and 3 belong to the middle point. Half the width is 0.25 * 96 = 24 px, and a
    // right-angled mitre stretches that by √2 to about 33.9 px.
    for (int k : {2, 3})
        EXPECT_NEAR(Vec2::distance(g.vertices[k].position, cornerPx), 0.25f * 96 * std::sqrt(2.0f), 0.1f);

    // A repeated point makes a segment of no length, which has no direction, and normalising it
    // would divide by zero. Repeated points still get their own pair, so six points give 12
    // vertices, and each of them has to be finite.
    const Vec3 repeated[] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}};
    line->setPositions(repeated);
    g = geometryOf(*line);
    ASSERT_EQ(g.vertices.size(), 12u);
    for (const Vertex& v : g.vertices)
        EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    const Vec3 allSame[] = {{2, 2, 0}, {2, 2, 0}};
    line->setPositions(allSame);
    EXPECT_TRUE(geometryOf(*line).vertices.empty()) << "a line of no length draws nothing";
}

// ---- particles -----------------------------------------------------------------------------

namespace {
// Seeding first makes the burst draw the same random numbers each time. Twenty steps of 1/60 s are
// 0.33 s, less than the shortest lifetime of 0.5 s, so all 20 particles are still there to
// compare. The positions are copied out before the object is destroyed.
std::vector<Vec2> runBurst(int seed) {
    Random::initState(seed);
    auto* o = GameObject::create("burst");
    auto* ps = o->addComponent<ParticleSystem>();
    ps->burstCount = 20;
    ps->startSpeed = {1, 4};
    ps->startLifetime = {0.5f, 1.5f};
    ps->gravity = {0, -9.8f};
    ps->play();
    for (int i = 0; i < 20; ++i) ps->simulate(1.0f / 60);
    std::vector<Vec2> out;
    for (int i = 0; i < ps->particleCount(); ++i) out.push_back(ps->particles()[i].position);
    GameObject::destroy(o);
    return out;
}
}  // namespace

TEST_F(RenderTest, ParticlesRepeatExactlyForTheSameSeed) {
    const auto a = runBurst(42);
    const auto b = runBurst(42);
    const auto c = runBurst(43);
    ASSERT_EQ(a.size(), 20u);
    // Compared without a tolerance: the same seed and the same steps must give identical floats.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(RenderTest, ParticleBurstsLifetimesAndPool) {
    auto* ps = GameObject::create("p")->addComponent<ParticleSystem>();
    ps->maxParticles = 30;
    ps->burstCount = 100;
    ps->startLifetime = 0.5f;
    ps->duration_sec = 0.2f;
    // With no starting speed, gravity is the one thing that can move the particles, so a negative
    // y below is its doing.
    ps->startSpeed = 0;
    ps->gravity = {0, -10};
    ps->play();
    // The burst is already out when play returns; no step has been simulated yet.
    EXPECT_EQ(ps->particleCount(), 30) << "the pool caps a burst";
    ps->simulate(0.25f);
    EXPECT_LT(ps->particles()[0].position.y, 0) << "gravity pulls";
    EXPECT_EQ(geometryOf(*ps).vertices.size(), 30u * 4);
    // The total is now 0.25 + 0.3 = 0.55 s, past the 0.5 s lifetime. The 0.2 s duration is over as
    // well, so nothing new appears and the system is no longer alive.
    ps->simulate(0.3f);
    EXPECT_EQ(ps->particleCount(), 0) << "all expired after their lifetime";
    EXPECT_FALSE(ps->isAlive());

    ps->burstCount = 0;
    ps->rateOverTime = 10;
    ps->duration_sec = 1;
    ps->play();
    // Thirty steps of 1/60 s at 10 per second give 5. The 0.5 s lifetime set above still applies,
    // so a longer run would begin to lose particles and the count would no longer be rate times
    // time.
    for (int i = 0; i < 30; ++i) ps->simulate(1.0f / 60);
    EXPECT_EQ(ps->particleCount(), 5) << "10 per second for half a second";
    // With true, the live particles go at once instead of living out their time.
    ps->stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(RenderTest, PlayOnAwakeStartsBeforeTheFirstUpdateWithTheTunedValues) {
    auto* ps = GameObject::create("p")->addComponent<ParticleSystem>();
    // These values are set after the component was added, so the automatic start has to wait until
    // the frame runs; starting inside addComponent would miss the burst of 7.
    ps->playOnAwake = true;
    ps->burstCount = 7;
    frames(1);
    EXPECT_EQ(ps->particleCount(), 7);
}

// ---- draw order and batching ---------------------------------------------------------------

TEST_F(RenderTest, DrawsSortByOrderThenEnableOrderAndBatchByTexture) {
    const auto dir = render_test::tempDir();
    Texture* a = Textures::get(render_test::writePng(dir / "a.png", 8, 8, {255, 0, 0, 255}));
    Texture* b = Textures::get(render_test::writePng(dir / "b.png", 8, 8, {0, 0, 255, 255}));
    struct Item { char texture; int order; };
    struct Case { std::vector<Item> items; int drawCalls; };
    // Sprites are sorted first, then neighbours with the same texture share a call. With equal
    // orders a, b, a stays as it is and needs 3 calls; giving b order 1 makes it a, a, b, and 2
    // are enough. In the last case the order becomes a, b, b, a, so the two a sprites cannot join
    // across b.
    const std::vector<Case> cases = {
        {{{'a', 0}, {'a', 0}, {'a', 0}}, 1},
        {{{'a', 0}, {'b', 0}, {'a', 0}}, 3},
        {{{'a', 0}, {'b', 1}, {'a', 0}}, 2},
        {{{'b', 2}, {'a', 0}, {'a', 1}, {'b', 3}}, 2},
        {{{'b', 0}, {'a', -1}, {'b', 0}, {'a', 1}}, 3},
    };
    makeCamera();
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<GameObject*> made;
        for (const Item& it : cases[i].items) {
            made.push_back(GameObject::create("s"));
            auto* sr = made.back()->addComponent<SpriteRenderer>();
            sr->setSprite(Sprite::fromTexture(it.texture == 'a' ? a : b, 8));
            sr->setSortingOrder(it.order);
        }
        shoot("batch.png");
        EXPECT_EQ(Renderer::lastFrameStats().drawCalls, cases[i].drawCalls) << "case " << i;
        // Drawables count the sprites themselves, however few calls they were merged into.
        EXPECT_EQ(Renderer::lastFrameStats().drawables, static_cast<int>(cases[i].items.size()));
        for (GameObject* o : made) GameObject::destroy(o);
        // A frame runs after the destruction so that these sprites are gone before the next case
        // counts its own.
        frames(1);
    }
}

TEST_F(RenderTest, EqualOrdersDrawInEnableOrderAndDisabledOnesNotAtAll) {
    makeCamera();
    auto make = [](Color c) {
        auto* sr = GameObject::create("s")->addComponent<SpriteRenderer>();
        // Both sprites are one unit wide at the origin, so the centre pixel shows whichever was
        // drawn last.
        sr->setSprite(Sprite::fromTexture(Textures::white(), 4));
        sr->setColor(c);
        return sr;
    };
    SpriteRenderer* red = make(Color(1, 0, 0));
    SpriteRenderer* blue = make(Color(0, 0, 1));
    EXPECT_TRUE(near(Image(shoot("1.png")).at(540, 960), 0, 0, 255)) << "the later one on top";
    blue->setEnabled(false);
    EXPECT_TRUE(near(Image(shoot("2.png")).at(540, 960), 255, 0, 0));
    blue->setEnabled(true);  // re-enabled: now the latest
    // Switching the whole object off and on must count as enabling, just as setEnabled does. Red
    // does it after blue, so red moves to the top although it was created first.
    red->gameObject().setActive(false);
    red->gameObject().setActive(true);
    EXPECT_TRUE(near(Image(shoot("3.png")).at(540, 960), 255, 0, 0)) << "red re-enabled last";
}
